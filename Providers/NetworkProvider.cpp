#include "Providers/NetworkProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/LinuxInterfaceSource.h"
#include "Providers/NetworkCalculator.h"

namespace quillmere {

NetworkProvider::NetworkProvider(std::unique_ptr<NetworkSource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "network") {
    try {
        source_->read(previous_);
        primed_ = true;
    } catch (const MetricError&) {
    }
}

NetworkProvider NetworkProvider::live() {
    return NetworkProvider(std::make_unique<LinuxInterfaceSource>());
}

NetworkRates NetworkProvider::sample() {
    return signpost_.interval("network.sample", [&] {
        if (!primed_) {
            source_->read(previous_);
            primed_ = true;
            throw MetricError::notReady();
        }
        source_->read(current_);
        struct Swap {
            NetworkSnapshot& a;
            NetworkSnapshot& b;
            ~Swap() { std::swap(a, b); }
        } swapAfter{previous_, current_};
        return NetworkCalculator::rates(previous_, current_);
    });
}

}  // namespace quillmere
