#pragma once

#include <memory>
#include <vector>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/GPUAcceleratorSource.h"
#include "Providers/GPUParser.h"
#include "Providers/GPUSample.h"
#include "Providers/IOReportLayoutCache.h"
#include "Providers/IOReportSource.h"

namespace quillmere {

// The sampler of the metric "gpu": GPU and Neural Engine residencies, with
// the accelerator driver's statistics beside them every tick and in their
// place when there are no residencies.
class GPUProvider {
public:
    using Sample = GPUSample;
    static constexpr MetricID id = MetricID::gpu;

    static constexpr const char* unavailableReason =
        "GPU activity is not available on this computer";

    GPUProvider(std::unique_ptr<IOReportSource> source,
                std::unique_ptr<GPUAcceleratorSource> accelerator, std::vector<double> gpuTable);
    // The Linux sources on this machine, primed so that the first tick
    // already yields a delta.
    static GPUProvider live();

    GPUSample sample();
    void rebaseline();

    bool loggedFallback() const { return loggedFallback_; }

private:
    std::unique_ptr<IOReportSource> source_;
    std::unique_ptr<GPUAcceleratorSource> accelerator_;
    std::vector<double> gpuTable_;
    IOReportLayoutCache<GPUParser::Layout> layouts_;
    bool loggedFallback_ = false;
    Signpost signpost_;
};

}  // namespace quillmere
