#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/SystemRoot.h"
#include "Providers/IOReportSource.h"
#include "Providers/SysfsReader.h"
#include "Shims/IOReportDelta.h"

namespace quillmere {

// GPU and Neural Engine residencies from the kernel's idle-time counters,
// in the channels the GPU parser reads.
//
//   channel (group / subgroup)      states      Linux
//   "GPUPH" (GPU Stats /            IDLE, ON    i915: cardN/gt/gt0/rc6_residency_ms
//    GPU Performance States)                    (older kernels: cardN/power/
//                                               rc6_residency_ms); xe: cardN/
//                                               device/tile0/gt0/gtidle/
//                                               idle_residency_ms. IDLE = the
//                                               counter's growth in ns, at most
//                                               the interval; ON = the rest
//   "ANE0" (SoC Stats /             ACT, IDLE   intel_vpu: /sys/class/accel/
//    Cluster Power States)                      accelN/device/npu_busy_time_us;
//                                               ACT = its growth in ns, at most
//                                               the interval; IDLE = the rest
//
// ON is the time the render engine was powered (out of RC6), which is what
// "active" means here; the drivers publish no residency per frequency, so
// ON has no frequency and the GPU's average frequency stays unknown
// (gt_act_freq_mhz is an instant reading, not an average). Only the render
// tile's GT (gt0) is read. amdgpu has no such counter: its card gives no
// channel here and is read by the accelerator source instead.
//
// An idle counter that does not move over an interval is no reading: the
// sample is unavailable as not updating, never 100 % active, whatever the
// Neural Engine's counter did (with no GPU channel there is no GPU sample to
// carry it). That is a reason of its own: the counter is there, so "no
// driver reports here" would be false.
//
// The first sample only takes the baseline. A counter that cannot be read
// leaves its channel out of that delta and needs one more read to count
// again; a counter that went back (a driver reload) is taken as restarted.
// A GPU counter's baseline is the whole sample's: a delta without it would
// read as a machine without one.
class LinuxGPUResidencySource final : public IOReportSource {
public:
    using Clock = std::function<std::uint64_t()>;

    static constexpr const char* unavailableReason =
        "GPU activity is not available on this computer";
    static constexpr const char* notUpdatingReason =
        "GPU activity counters are not updating on this computer";

    explicit LinuxGPUResidencySource(SystemRoot root = {}, SysfsReader reader = {},
                                     Clock clock = {});

    // A delta over the time since the previous call, or none when this call
    // only took a baseline; throws MetricError::unavailable when there is no
    // counter at all or none could be read, and with `notUpdatingReason` when
    // the GPU's idle counter stood still.
    std::optional<IOReportDelta> sample() override;

    bool hasGPU() const { return gpu_.has_value(); }
    bool hasNeuralEngine() const { return neuralEngine_.has_value(); }

private:
    struct Counter {
        std::string path;
        std::uint64_t nanosecondsPerUnit;
        std::optional<std::uint64_t> previous;
        // This read's growth in ns, when there is one.
        std::optional<std::uint64_t> growth;
    };

    void read(Counter& counter, bool& readAny);

    SysfsReader reader_;
    Clock clock_;
    std::optional<Counter> gpu_;
    std::optional<Counter> neuralEngine_;
    std::optional<std::uint64_t> previousTime_;
    IOReportChannel gpuChannel_, neuralEngineChannel_;
};

}  // namespace quillmere
