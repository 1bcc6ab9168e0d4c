#pragma once

#include <vector>

namespace quillmere {

// The sample of the metric "cpu": shares of all processor time, 0 to 1.
struct CPULoad {
    float total = 0;   // busy share
    float user = 0;    // user code, nice time included
    float system = 0;  // system code
    std::vector<float> perCore;

    friend bool operator==(const CPULoad&, const CPULoad&) = default;
};

}  // namespace quillmere
