/*
 * Converts a power reading to JSON and back under the same three keys, so the two functions have
 * to change together.
 */
#include "Providers/PowerRaw.h"

#include "Platform/StrictJSON.h"

namespace quillmere {

// Deltas decode through their own reader, found by this name.
static void fromJSON(const nlohmann::json& j, IOReportDelta& delta) {
    from_json(j, delta);
}

void to_json(nlohmann::json& j, const PowerRaw& raw) {
    j = nlohmann::json::object();
    j["deltas"] = raw.deltas;
    json_coding::setOptional(j, "systemWatts", raw.systemWatts);
    j["clpcVerified"] = raw.clpcVerified;
}

void from_json(const nlohmann::json& j, PowerRaw& raw) {
    using namespace json_coding;
    requireObject(j, "a power record");
    // Fields are filled in order, so a throw on a later key leaves the earlier ones already
    // overwritten.
    raw.deltas = required<std::vector<IOReportDelta>>(j, "deltas");
    raw.systemWatts = optional<double>(j, "systemWatts");
    raw.clpcVerified = required<bool>(j, "clpcVerified");
}

}  // namespace quillmere
