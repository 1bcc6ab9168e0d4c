/*
 * Holds the table of chip profiles and finds the row for a generation and tier. The helpers turn
 * key texts into SMCKey lists and assemble the rows, which happens once, when profiles() is first
 * called. Lookups then scan that table and hand out pointers into it.
 */
#include "Providers/ChipMap.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace quillmere {

namespace {

using Tier = Chip::Tier;
using Group = TemperatureGroup;
using KeyTexts = std::initializer_list<std::string_view>;

// Key texts to keys; a text that is no valid key is left out of its list.
std::vector<SMCKey> keys(KeyTexts texts) {
    std::vector<SMCKey> result;
    for (const std::string_view text : texts) {
        if (const auto key = SMCKey::parse(text)) {
            result.push_back(*key);
        }
    }
    return result;
}

// A group not named in the arguments gets no map entry: the generation 5 row, for instance, lists
// no efficiency keys. The verified set is only recorded here and has no influence on the lookup.
ChipProfile profile(std::int64_t generation, std::optional<std::set<Tier>> tiers,
                    std::set<Tier> verified,
                    std::initializer_list<std::pair<Group, KeyTexts>> groups,
                    const FrequencyTableKeys& tables) {
    // The values follow the field order of ChipProfile; the empty braces are temperatureKeys,
    // filled by the loop below.
    ChipProfile result{generation, std::move(tiers), std::move(verified), {}, tables};
    for (const auto& [group, texts] : groups) {
        result.temperatureKeys[group] = keys(texts);
    }
    return result;
}

// A key text has no fixed group across generations: "Tp09" is an efficiency key in generation 1, a
// performance key in 2 and 4, and a super-core key in 6. Generation 4 has two rows because the
// first two GPU keys differ between base and pro or max.
std::vector<ChipProfile> builtInProfiles() {
    // No set at all admits every tier; an empty set would admit none.
    const auto all = std::nullopt;
    return {
        profile(1, all, {},
                {{Group::cpuPerformance,
                  {"Tp01", "Tp05", "Tp0D", "Tp0H", "Tp0L", "Tp0P", "Tp0X", "Tp0b"}},
                 {Group::cpuEfficiency, {"Tp09", "Tp0T"}},
                 {Group::gpu, {"Tg05", "Tg0D", "Tg0L", "Tg0T"}},
                 {Group::memory, {"Tm02", "Tm06", "Tm08", "Tm09"}}},
                FrequencyTableKeys::hertz()),
        profile(2, all, {Tier::max},
                {{Group::cpuPerformance,
                  {"Tp01", "Tp05", "Tp09", "Tp0D", "Tp0X", "Tp0b", "Tp0f", "Tp0j"}},
                 {Group::cpuEfficiency, {"Tp1h", "Tp1t", "Tp1p", "Tp1l"}},
                 {Group::gpu, {"Tg0f", "Tg0j"}}},
                FrequencyTableKeys::hertz()),
        profile(3, all, {},
                {{Group::cpuPerformance,
                  {"Tf04", "Tf09", "Tf0A", "Tf0B", "Tf0D", "Tf0E", "Tf44", "Tf49", "Tf4A", "Tf4B",
                   "Tf4D", "Tf4E"}},
                 {Group::cpuEfficiency, {"Te05", "Te0L", "Te0P", "Te0S"}},
                 {Group::gpu, {"Tf14", "Tf18", "Tf19", "Tf1A", "Tf24", "Tf28", "Tf29", "Tf2A"}}},
                FrequencyTableKeys::hertz()),
        profile(4, std::set<Tier>{Tier::base}, {},
                {{Group::cpuPerformance,
                  {"Tp01", "Tp05", "Tp09", "Tp0D", "Tp0V", "Tp0Y", "Tp0b", "Tp0e"}},
                 {Group::cpuEfficiency, {"Te05", "Te0S", "Te09", "Te0H"}},
                 {Group::gpu, {"Tg0G", "Tg0H", "Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k"}},
                 {Group::memory, {"Tm0p", "Tm1p", "Tm2p"}}},
                FrequencyTableKeys::kilohertz()),
        profile(4, std::set<Tier>{Tier::pro, Tier::max}, {},
                {{Group::cpuPerformance,
                  {"Tp01", "Tp05", "Tp09", "Tp0D", "Tp0V", "Tp0Y", "Tp0b", "Tp0e"}},
                 {Group::cpuEfficiency, {"Te05", "Te0S", "Te09", "Te0H"}},
                 {Group::gpu, {"Tg1U", "Tg1k", "Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k"}},
                 {Group::memory, {"Tm0p", "Tm1p", "Tm2p"}}},
                FrequencyTableKeys::kilohertz()),
        profile(5, all, {},
                {{Group::cpuSuper, {"Tp00", "Tp04", "Tp08", "Tp0C", "Tp0G", "Tp0K"}},
                 {Group::cpuPerformance,
                  {"Tp0O", "Tp0R", "Tp0U", "Tp0X", "Tp0a", "Tp0d", "Tp0g", "Tp0j", "Tp0m", "Tp0p",
                   "Tp0u", "Tp0y"}},
                 {Group::gpu, {"Tg0U", "Tg0X", "Tg0d", "Tg0g", "Tg0j", "Tg1Y", "Tg1c", "Tg1g"}}},
                FrequencyTableKeys::gpuOnly()),
        profile(6, all, {},
                {{Group::cpuSuper, {"Tp0j", "Tp0g", "Tp09", "Tp07"}},
                 {Group::cpuPerformance,
                  {"Tp0m", "Tp0L", "Tp0I", "Tp0d", "Tp0E", "Tp0G", "Tp0b", "Tp05"}},
                 {Group::cpuEfficiency, {"Te07", "Te08", "Te09", "Te0c", "Te0h", "Te0i"}},
                 {Group::gpu,
                  {"Tg1e", "Tg0d", "Tg0c", "Tg0b", "Tg1c", "Tg1d", "Tg07", "Tg1f", "Tg09", "Tg0a",
                   "Tg1g", "Tg1h"}}},
                FrequencyTableKeys::gpuOnly()),
    };
}

}  // namespace

const std::vector<ChipProfile>& ChipMap::profiles() {
    // Lookups return pointers to elements of this vector, so it must not grow or be rebuilt after
    // first use.
    static const std::vector<ChipProfile> table = builtInProfiles();
    return table;
}

// Generation 4 with tier pro passes over the base row and returns the second one. With tier ultra
// neither row admits it and no general row exists, so the result is null. Generation 2 has a
// single general row, which serves all its tiers.
const ChipProfile* ChipMap::profile(std::optional<std::int64_t> generation, Chip::Tier tier) {
    if (!generation) {
        return nullptr;
    }
    // Kept aside instead of returned at once, so a tier-specific row later in the table can still
    // win.
    const ChipProfile* general = nullptr;
    for (const ChipProfile& candidate : profiles()) {
        if (candidate.generation != *generation) {
            continue;
        }
        if (candidate.tiers) {
            // Nothing outranks a tier-specific match, so the scan can stop. If two rows admitted
            // the same tier, the earlier would be chosen.
            if (candidate.tiers->contains(tier)) {
                return &candidate;
            }
        } else if (general == nullptr) {
            // The null test above makes the first general row of a generation the one that counts.
            general = &candidate;
        }
    }
    return general;
}

const ChipProfile* ChipMap::profile(const Chip& chip) {
    return profile(chip.generation, chip.tier);
}

}  // namespace quillmere
