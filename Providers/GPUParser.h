#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "Providers/GPUSample.h"
#include "Providers/IOReportMath.h"
#include "Shims/IOReportChannel.h"
#include "Shims/IOReportDelta.h"
#include "Shims/IOReportSelector.h"

namespace quillmere {

// Turns one delta of the GPU and Neural Engine channels into a GPUSample.
// Pure: the channel layout is parsed once per channel list (see
// IOReportLayoutCache) and each delta is read against it.
struct GPUParser {
    struct Layout {
        // A state channel and the index of one named state in it.
        struct StateChannel {
            std::size_t channel = 0;
            std::optional<std::size_t> state;
            friend bool operator==(const StateChannel&, const StateChannel&) = default;
        };

        std::optional<std::size_t> gpu;  // "GPUPH"
        std::vector<IOReportMath::StateMeaning> gpuStates;
        std::optional<double> maxFrequencyMHz;
        std::optional<StateChannel> thermal;       // "GPU_CLTM" and its "NO_CLTM"
        std::optional<StateChannel> neuralEngine;  // "ANE0" and its "ACT"

        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // The channels the GPU sampler subscribes to, in this order: the GPU
    // group's "GPUPH" and "GPU_CLTM", and the Neural Engine's "ANE0".
    static const std::vector<IOReportSelector>& selectors();

    static Layout layout(const std::vector<IOReportChannel>& channels,
                         std::span<const double> gpuTable);

    // None when the layout has no GPU channel.
    static std::optional<GPUSample> parse(const IOReportDelta& delta, const Layout& layout);
    static std::optional<GPUSample> parse(const IOReportDelta& delta,
                                          std::span<const double> gpuTable);
};

}  // namespace quillmere
