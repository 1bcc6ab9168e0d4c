/*
 * Places a fan's speed within its limits and converts readings to and from JSON, where index and
 * rpm are required and the limits optional.
 */
#include "Providers/FanReading.h"

#include <algorithm>
#include <cmath>

#include "Platform/StrictJSON.h"

namespace quillmere {

std::optional<double> FanReading::fraction() const {
    // Written as a negated less-than so that a NaN limit is rejected too.
    if (!minimumRPM || !maximumRPM || !(*minimumRPM < *maximumRPM)) {
        return std::nullopt;
    }
    const double share = (rpm - *minimumRPM) / (*maximumRPM - *minimumRPM);
    // With limits 1200 and 6000, 2400 rpm gives 0.25. NaN is handled first because clamp would
    // pass it through.
    return std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
}

using json = json_coding::Json;

void to_json(json& j, const FanReading& fan) {
    j = json::object();
    j["index"] = fan.index;
    j["rpm"] = json_coding::number(fan.rpm);
    json_coding::setOptional(j, "minimumRPM", fan.minimumRPM);
    json_coding::setOptional(j, "maximumRPM", fan.maximumRPM);
}

void from_json(const json& j, FanReading& fan) {
    json_coding::requireObject(j, "a fan");
    fan.index = json_coding::required<std::int64_t>(j, "index");
    fan.rpm = json_coding::required<double>(j, "rpm");
    fan.minimumRPM = json_coding::optional<double>(j, "minimumRPM");
    fan.maximumRPM = json_coding::optional<double>(j, "maximumRPM");
}

}  // namespace quillmere
