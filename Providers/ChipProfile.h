#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Providers/Chip.h"
#include "Providers/FrequencyTableKeys.h"
#include "Providers/TemperatureGroup.h"
#include "Shims/SMCKey.h"

namespace quillmere {

// What the program knows about one chip generation (or some of its tiers):
// which SMC temperature keys make up each temperature group, for which tiers
// that list has been checked on real hardware, and where the frequency
// tables are.
struct ChipProfile {
    std::int64_t generation = 0;
    std::optional<std::set<Chip::Tier>> tiers;  // none: every tier of the generation
    std::set<Chip::Tier> verified;
    // Groups without keys are not in the map; lists keep their order.
    std::map<TemperatureGroup, std::vector<SMCKey>> temperatureKeys;
    FrequencyTableKeys frequencyTables;

    bool isVerified(const Chip& chip) const { return verified.contains(chip.tier); }

    friend bool operator==(const ChipProfile&, const ChipProfile&) = default;
};

}  // namespace quillmere
