#pragma once

#include <optional>

namespace quillmere {

// Power in watts at one moment; any part may be unknown.
struct PowerObservation {
    std::optional<double> cpu;
    std::optional<double> gpu;
    std::optional<double> neuralEngine;
    std::optional<double> system;

    // The system's figure when there is one (also 0), else the sum of the
    // known parts; absent when nothing is known.
    std::optional<double> total() const {
        if (system) {
            return system;
        }
        if (!cpu && !gpu && !neuralEngine) {
            return std::nullopt;
        }
        return cpu.value_or(0) + gpu.value_or(0) + neuralEngine.value_or(0);
    }

    friend bool operator==(const PowerObservation&, const PowerObservation&) = default;
};

}  // namespace quillmere
