#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// The chip the app runs on, as its brand text tells it: the whole text, the
// generation number of its first "M<number>" word and the tier named by its
// last word ("Apple M2 Max" is generation 2, tier max). The chip profiles and
// frequency tables are chosen by it.
struct Chip {
    enum class Tier { base, pro, max, ultra };

    static constexpr std::array<Tier, 4> allTiers = {Tier::base, Tier::pro, Tier::max, Tier::ultra};

    std::string name;
    std::optional<std::int64_t> generation;
    Tier tier = Tier::base;

    // Any brand text; never fails (see the .cpp for the rules).
    static Chip fromBrandString(std::string_view brandString);

    // The running machine's chip, read once per process on first use (safe
    // from any thread). An unreadable brand text is the empty text.
    static const Chip& current();

    friend bool operator==(const Chip&, const Chip&) = default;
};

constexpr std::string_view rawValue(Chip::Tier tier) {
    constexpr std::array<std::string_view, 4> raw = {"base", "pro", "max", "ultra"};
    return raw[static_cast<std::size_t>(tier)];
}

constexpr std::optional<Chip::Tier> parseChipTier(std::string_view raw) {
    for (const Chip::Tier tier : Chip::allTiers) {
        if (rawValue(tier) == raw) {
            return tier;
        }
    }
    return std::nullopt;
}

// JSON: {"name": ..., "generation": ..., "tier": "max"}, "generation" left
// out when absent. Decoding throws DecodingError.
void to_json(nlohmann::json& j, Chip::Tier tier);
void from_json(const nlohmann::json& j, Chip::Tier& tier);
void to_json(nlohmann::json& j, const Chip& chip);
void from_json(const nlohmann::json& j, Chip& chip);

}  // namespace quillmere

template <>
struct std::hash<quillmere::Chip::Tier> {
    std::size_t operator()(quillmere::Chip::Tier tier) const noexcept {
        return static_cast<std::size_t>(tier);
    }
};
