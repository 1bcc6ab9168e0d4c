#pragma once

#include <string>
#include <vector>

#include "Insights/Culprit.h"

namespace quillmere {

// A finding told in plain sentences: what is unusual, why, and whom to blame.
struct Explanation {
    std::string headline;
    std::vector<std::string> details;
    std::vector<Culprit> culprits;

    friend bool operator==(const Explanation&, const Explanation&) = default;
};

}  // namespace quillmere
