#pragma once

#include "Platform/SystemRoot.h"

namespace quillmere {

// Whether the machine has an internal battery at all. The app asks once at
// launch, to decide whether battery items and sections exist. Keeps no
// state; any thread.
struct BatteryPresence {
    // False when there is no internal battery or it says it is not present.
    static bool isPresent(const SystemRoot& root = SystemRoot::live());
};

}  // namespace quillmere
