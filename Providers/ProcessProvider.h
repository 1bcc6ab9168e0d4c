#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/EndedProcessesMinute.h"
#include "Providers/PairedReadings.h"
#include "Providers/ProcessListDemand.h"
#include "Providers/ProcessSample.h"
#include "Providers/ProcessSource.h"
#include "Providers/ProcessTable.h"

namespace quillmere {

// The sampler of the metric "processes": top lists every tick, the full
// listing while it is claimed. Both say how many processes ended in the
// minute before the reading, whichever of them was asked for. Tables are
// refilled in place and swapped; names are read once per process life and
// cached.
class ProcessProvider {
public:
    using Sample = ProcessSample;
    static constexpr MetricID id = MetricID::processes;
    static constexpr int topLimit = 5;

    ProcessProvider(std::unique_ptr<ProcessSource> source, std::unique_ptr<ProcessNameSource> names,
                    std::shared_ptr<ProcessListDemand> demand);
    static ProcessProvider live();

    ProcessSample sample();
    void rebaseline();

    std::string resolveName(std::int32_t pid, std::uint64_t start);
    std::size_t cachedNameCount() const { return nameCache_.size(); }

private:
    struct CachedName {
        std::uint64_t start = 0;
        std::string name;
    };

    std::unique_ptr<ProcessSource> source_;
    std::unique_ptr<ProcessNameSource> names_;
    std::shared_ptr<ProcessListDemand> demand_;
    PairedReadings<ProcessTable> tables_;
    std::unordered_map<std::int32_t, CachedName> nameCache_;
    int samplesSincePrune_ = 0;
    // Every pair of readings counts, for the top lists and the listing alike.
    EndedProcessesMinute endedMinute_;
    Signpost signpost_;
};

}  // namespace quillmere
