#pragma once

#include <string>

namespace quillmere {

// What a system call's error number means, in the system's own English
// words ("Permission denied", "Invalid argument"), whatever the user's
// locale; empty for a number the C library does not know.
std::string systemErrorText(int error);

}  // namespace quillmere
