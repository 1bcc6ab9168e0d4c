#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Shims/IOReportDelta.h"

namespace quillmere {

// What the power source delivers per tick.
struct PowerRaw {
    std::vector<IOReportDelta> deltas;  // one per subscription; in practice zero or one
    std::optional<double> systemWatts;  // the machine's power as read
    bool clpcVerified = false;          // whether the driver's counters are verified here

    friend bool operator==(const PowerRaw&, const PowerRaw&) = default;
};

// JSON: keyed by the field names, "systemWatts" left out when absent.
// Decoding throws DecodingError.
void to_json(nlohmann::json& j, const PowerRaw& raw);
void from_json(const nlohmann::json& j, PowerRaw& raw);

}  // namespace quillmere
