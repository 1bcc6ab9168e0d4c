#pragma once

#include <string>
#include <vector>

namespace quillmere {

// What one accessibility element says when it stands for several texts (a
// tile, a row, a header): the texts in order, each followed by one pause. A
// text that ends in its own punctuation ("… less power.") is followed by a
// space alone, so a screen reader never meets two marks in a row
// ("power., 04:41"); any other is followed by ", ". Empty and blank texts are
// left out, and each text loses the blanks around it.
std::string joinSpoken(const std::vector<std::string>& parts);

}  // namespace quillmere
