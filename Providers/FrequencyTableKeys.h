#pragma once

#include <optional>
#include <string>

namespace quillmere {

// Where a chip's frequency tables live among its power manager's properties,
// and in which unit the CPU tables count (the GPU table always holds hertz).
struct FrequencyTableKeys {
    std::optional<std::string> efficiency;
    std::optional<std::string> performance;
    std::string gpu;
    bool cpuUnitIsHz = false;

    static const FrequencyTableKeys& hertz();
    static const FrequencyTableKeys& kilohertz();
    // Also the keys of a chip without a profile.
    static const FrequencyTableKeys& gpuOnly();

    friend bool operator==(const FrequencyTableKeys&, const FrequencyTableKeys&) = default;
};

}  // namespace quillmere
