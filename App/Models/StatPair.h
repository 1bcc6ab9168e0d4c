#pragma once

#include <string>

namespace quillmere {

// One labelled figure of a popover's stat block ("Cycles", "412").
struct StatPair {
    std::string label;
    std::string value;

    friend bool operator==(const StatPair&, const StatPair&) = default;
};

}  // namespace quillmere
