#pragma once

#include <optional>

#include "Providers/GPUAcceleratorStatistics.h"

namespace quillmere {

// One tick of the GPU and Neural Engine. Fractions are 0...1 of the interval
// since the previous tick.
struct GPUSample {
    // Residency-weighted average frequency of the active states whose
    // frequency is known.
    std::optional<double> frequencyMHz;
    std::optional<double> maxFrequencyMHz;  // the largest entry of the frequency table
    std::optional<double> activeResidency;
    std::optional<double> thermalLimitedFraction;
    std::optional<double> neuralEngineActive;
    std::optional<GPUAcceleratorStatistics> accelerator;

    // A sample made only of the accelerator's statistics.
    static GPUSample fromAccelerator(GPUAcceleratorStatistics statistics) {
        GPUSample s;
        s.accelerator = statistics;
        return s;
    }

    // How busy the GPU was: the residency when known, else the driver's figure.
    std::optional<double> utilization() const {
        if (activeResidency) {
            return activeResidency;
        }
        return accelerator ? accelerator->deviceUtilization : std::nullopt;
    }

    friend bool operator==(const GPUSample&, const GPUSample&) = default;
};

}  // namespace quillmere
