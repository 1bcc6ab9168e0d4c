/*
 * Runs the source's read and the calculator's arithmetic back to back inside one signpost interval
 * for each sample. The provider owns its source and dereferences it unchecked, so it must be built
 * with a non-null one.
 */
#include "Providers/BatteryProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MonotonicClock.h"
#include "Providers/BatteryCalculator.h"
#include "Providers/LinuxBatterySource.h"

namespace quillmere {

BatteryProvider::BatteryProvider(std::unique_ptr<BatterySource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "battery") {}

BatteryProvider BatteryProvider::live() {
    return BatteryProvider(
        std::make_unique<LinuxBatterySource>(SystemRoot::live(), MonotonicClock::now));
}

BatteryStatus BatteryProvider::sample() {
    return signpost_.interval("battery.sample",
                              [&] { return BatteryCalculator::status(source_->read()); });
}

}  // namespace quillmere
