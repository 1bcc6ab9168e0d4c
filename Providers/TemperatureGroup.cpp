/*
 * Codes a temperature group in JSON as its raw text.
 */
#include "Providers/TemperatureGroup.h"

#include <string>

#include "Platform/StrictJSON.h"

namespace quillmere {

void to_json(nlohmann::json& j, TemperatureGroup group) {
    j = std::string(rawValue(group));
}

void from_json(const nlohmann::json& j, TemperatureGroup& group) {
    std::string raw;
    json_coding::fromJSON(j, raw);
    const auto parsed = parseTemperatureGroup(raw);
    if (!parsed) {
        throw DecodingError("unknown temperature group \"" + raw + "\"");
    }
    // Reached only for a known text, so a failed decode leaves group unchanged.
    group = *parsed;
}

}  // namespace quillmere
