#pragma once

#include <optional>

#include "Insights/ProcessesObservation.h"
#include "Insights/SystemUpdate.h"
#include "Providers/CPUClusterSample.h"
#include "Providers/LinuxProcessSource.h"
#include "Providers/ProcessSample.h"
#include "Providers/SensorsSample.h"

namespace quillmere {

// The readings of the cluster, sensors and process-list feeds as inputs of
// the insights engine. Pure conversions; the other system updates are simple
// enough that the insights controller builds them itself.
struct InsightInputs {
    // A `clusters` update from the performance-class clusters (super and
    // performance cores); absent when the sample has none.
    static std::optional<SystemUpdate> clusters(const CPUClusterSample& sample);

    // A `fans` update with the fastest fan; its maximum is absent without fans.
    static SystemUpdate fans(const SensorsSample& sample);

    // One observation per row, in row order, at `time` (monotonic seconds).
    // Without per-process energy measurements (never on Linux) the rows'
    // watts are no reading, so no observation carries one: 0 W would be a
    // figure the machine does not have.
    static ProcessesObservation processes(const ProcessListing& listing, double time,
                                          bool measuresEnergy = LinuxProcessSource::measuresEnergy);
};

}  // namespace quillmere
