#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/SystemRoot.h"

namespace quillmere {

// The brand text the chip is parsed from.
//
//   brand text      Linux
//   x86             /proc/cpuinfo: the first "model name" line's value
//   Apple silicon   arm64 has no "model name"; the devicetree's root
//                   "compatible" list names the SoC ("apple,t8103"), which
//                   the table below turns into the brand text ("Apple M1")
//   anything else   "" (no generation, tier base, so no chip profile)
//
// Read errors of either file are the same as an absent file; the text is
// repaired to valid UTF-8.
struct LinuxChipSource {
    static std::string brandString(const SystemRoot& root);

    // The brand text of an Apple SoC code as the devicetree writes it
    // ("apple,t6001" gives "Apple M1 Max"); nothing for any other entry.
    static std::optional<std::string_view> socBrand(std::string_view compatible);
};

}  // namespace quillmere
