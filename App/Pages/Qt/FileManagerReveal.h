#pragma once

#include <string>

namespace quillmere {

// Shows a file selected in the user's file manager: asks
// org.freedesktop.FileManager1.ShowItems on the session bus, else opens the
// folder that holds it. False when neither worked.
bool showInFileManager(const std::string& path);

}  // namespace quillmere
