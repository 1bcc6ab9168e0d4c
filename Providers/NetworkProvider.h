/*
 * Declares a sampler that owns its source and keeps the earlier snapshot each rate needs.
 */
#pragma once

#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/NetworkRates.h"
#include "Providers/NetworkSnapshot.h"
#include "Providers/NetworkSource.h"
#include "Providers/PairedReadings.h"

namespace quillmere {

// The sampler of the metric "network": rates between two reads.
class NetworkProvider {
public:
    using Sample = NetworkRates;
    static constexpr MetricID id = MetricID::network;

    explicit NetworkProvider(std::unique_ptr<NetworkSource> source);
    static NetworkProvider live();

    NetworkRates sample();

private:
    std::unique_ptr<NetworkSource> source_;
    // Holds the baseline between calls, so each sample covers the time since the last successful
    // read.
    PairedReadings<NetworkSnapshot> snapshots_;
    Signpost signpost_;
};

}  // namespace quillmere
