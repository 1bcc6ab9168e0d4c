#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Providers/Chip.h"
#include "Providers/ChipProfile.h"

namespace quillmere {

// The built-in chip profiles and the lookup of a chip's profile.
struct ChipMap {
    // The seven profiles, built once on first use (safe from any thread) and
    // never changed.
    static const std::vector<ChipProfile>& profiles();

    // The profile of a chip: among the profiles of its generation that admit
    // its tier, a tier-specific one wins over a general one. Nothing for a
    // chip without a generation or a generation we have no profile for. The
    // profile lives as long as the program.
    static const ChipProfile* profile(const Chip& chip);
    static const ChipProfile* profile(std::optional<std::int64_t> generation, Chip::Tier tier);
};

}  // namespace quillmere
