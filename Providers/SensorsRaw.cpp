/*
 * Converts one sensors record to and from JSON. Encoding writes both keys even when a map is
 * empty, and decoding relies on that by rejecting a record that lacks either.
 */
#include "Providers/SensorsRaw.h"

#include "Platform/StrictJSON.h"

namespace quillmere {

using json = json_coding::Json;

void to_json(json& j, const SensorsRaw& raw) {
    json smc = json::object();
    for (const auto& [key, value] : raw.smc) {
        smc[key] = json_coding::number(value);
    }
    json hid = json::object();
    for (const auto& [name, values] : raw.hid) {
        hid[name] = json_coding::toJSON(values);
    }
    j = json::object();
    j["smc"] = std::move(smc);
    j["hid"] = std::move(hid);
}

void from_json(const json& j, SensorsRaw& raw) {
    json_coding::requireObject(j, "a sensors record");
    // Filled apart from raw, so a throw part way through leaves the caller's record as it was.
    SensorsRaw out;
    const json* smc = json_coding::member(j, "smc");
    const json* hid = json_coding::member(j, "hid");
    if (smc == nullptr || hid == nullptr) {
        // With both keys absent, only "smc" is named, since it is tested first.
        throw DecodingError(smc == nullptr ? "missing key \"smc\"" : "missing key \"hid\"");
    }
    json_coding::requireObject(*smc, "the SMC values");
    json_coding::requireObject(*hid, "the HID values");
    for (const auto& [key, value] : smc->items()) {
        json_coding::fromJSON(value, out.smc[key]);
    }
    for (const auto& [name, values] : hid->items()) {
        json_coding::fromJSON(values, out.hid[name]);
    }
    raw = std::move(out);
}

}  // namespace quillmere
