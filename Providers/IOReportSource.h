#pragma once

#include <optional>

#include "Shims/IOReportDelta.h"

namespace quillmere {

// How the IOReport-shaped samplers (CPU clusters, GPU, power) get their
// counters: one delta per call, or nothing when the call only took the
// baseline. Fails only with MetricError, and never with notReady: each
// sampler decides what a baseline-only call means for its tick.
class IOReportSource {
public:
    virtual ~IOReportSource() = default;
    virtual std::optional<IOReportDelta> sample() = 0;
};

}  // namespace quillmere
