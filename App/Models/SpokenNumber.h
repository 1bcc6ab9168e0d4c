#pragma once

#include <optional>
#include <string>

namespace quillmere {

// A number as spoken labels write it: rounded half away from zero, whole,
// without grouping ("42", "-3"). A value that is not finite, or too large to
// be a count of anything shown, has no whole number; its text is the
// placeholder "–".
std::optional<long long> wholeNumber(double value);
std::string wholeNumberText(double value);

}  // namespace quillmere
