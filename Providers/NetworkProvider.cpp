/*
 * Produces network rates by feeding successive source reads through a pair of snapshots into the
 * calculator.
 */
#include "Providers/NetworkProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/LinuxInterfaceSource.h"
#include "Providers/NetworkCalculator.h"

namespace quillmere {

NetworkProvider::NetworkProvider(std::unique_ptr<NetworkSource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "network") {
    // Takes the baseline at construction so the first sample can already give rates. If this read
    // fails with a MetricError, the first successful sample read becomes the baseline and reports
    // not ready.
    snapshots_.prime([&](NetworkSnapshot& snapshot) { source_->read(snapshot); });
}

NetworkProvider NetworkProvider::live() {
    return NetworkProvider(
        std::make_unique<LinuxInterfaceSource>(SystemRoot{}, LinuxInterfaceSource::kernelLinks()));
}

NetworkRates NetworkProvider::sample() {
    return signpost_.interval("network.sample", [&] {
        return snapshots_.advance([&](NetworkSnapshot& snapshot) { source_->read(snapshot); },
                                  &NetworkCalculator::rates);
    });
}

}  // namespace quillmere
