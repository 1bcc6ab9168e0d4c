/*
 * Reads a chip's generation and tier out of its brand text and converts chips to and from JSON.
 * One walk over the words settles both: the first word that parses as a generation is kept, and
 * the last word of all decides the tier. Text that fits neither rule still gives a chip, with no
 * generation and the base tier.
 */
#include "Providers/Chip.h"

#include <vector>

#include "Platform/DecimalText.h"
#include "Platform/StrictJSON.h"
#include "Platform/SystemRoot.h"
#include "Providers/LinuxChipSource.h"

namespace quillmere {

namespace {

// "M2" gives 2, "M-1" gives -1; "Mac", "M2X", "m2" and "M" give nothing.
std::optional<std::int64_t> generationOf(std::string_view word) {
    // The capital M is required here, whereas tierOf ignores case.
    if (word.size() < 2 || word.front() != 'M') {
        return std::nullopt;
    }
    return DecimalText::parseSigned(word.substr(1));
}

// Folds ASCII letters only, so "Pro" and "PRO" both match and the locale plays no part. Any other
// word means base.
Chip::Tier tierOf(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "pro") {
        return Chip::Tier::pro;
    }
    if (lower == "max") {
        return Chip::Tier::max;
    }
    if (lower == "ultra") {
        return Chip::Tier::ultra;
    }
    return Chip::Tier::base;
}

}  // namespace

Chip Chip::fromBrandString(std::string_view brandString) {
    Chip chip{std::string(brandString), std::nullopt, Tier::base};
    // Words are split at the space character only; runs of spaces make no
    // empty words.
    std::string_view last;
    for (std::string_view rest = brandString; !rest.empty();) {
        const std::size_t space = rest.find(' ');
        // Without a further space, find gives npos and substr takes all that remains; the next
        // line then empties rest and ends the loop.
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        if (word.empty()) {
            continue;
        }
        // A failed word leaves generation empty, so the next one is tried. In "Apple M1", "Apple"
        // gives nothing and "M1" gives 1; "M1" is also the last word, hence tier base.
        if (!chip.generation) {
            chip.generation = generationOf(word);
        }
        last = word;
    }
    if (!last.empty()) {
        chip.tier = tierOf(last);
    }
    return chip;
}

const Chip& Chip::current() {
    static const Chip chip = fromBrandString(LinuxChipSource::brandString(SystemRoot::live()));
    return chip;
}

void to_json(nlohmann::json& j, Chip::Tier tier) {
    j = std::string(rawValue(tier));
}

void from_json(const nlohmann::json& j, Chip::Tier& tier) {
    std::string raw;
    json_coding::fromJSON(j, raw);
    const auto parsed = parseChipTier(raw);
    if (!parsed) {
        throw DecodingError("unknown chip tier \"" + raw + "\"");
    }
    // Assigned only after the text has parsed, so a failure leaves the caller's value as it was.
    tier = *parsed;
}

// Found by the shared readers when a chip's tier is read.
static void fromJSON(const nlohmann::json& j, Chip::Tier& tier) {
    from_json(j, tier);
}

void to_json(nlohmann::json& j, const Chip& chip) {
    j = nlohmann::json::object();
    j["name"] = chip.name;
    if (chip.generation) {
        j["generation"] = *chip.generation;
    }
    to_json(j["tier"], chip.tier);
}

void from_json(const nlohmann::json& j, Chip& chip) {
    json_coding::requireObject(j, "chip");
    chip.name = json_coding::required<std::string>(j, "name");
    chip.generation = json_coding::optional<std::int64_t>(j, "generation");
    chip.tier = json_coding::required<Chip::Tier>(j, "tier");
}

}  // namespace quillmere
