/*
 * Reduces the battery source's optional presence answer to a bool, counting unknown as absent.
 */
#include "Providers/BatteryPresence.h"

#include "Providers/LinuxBatterySource.h"

namespace quillmere {

bool BatteryPresence::isPresent(const SystemRoot& root) {
    return LinuxBatterySource(root).internalBatteryPresence().value_or(false);
}

}  // namespace quillmere
