#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/StatusLevel.h"

namespace quillmere {

// One condition the user can switch on and tune: CPU load above a level,
// memory pressure at or above a level, battery charge below a level while on
// battery. Stored as JSON in the settings.
struct AlertRule {
    enum class Kind { cpuAbove, memoryPressure, batteryBelow };

    static constexpr std::array<Kind, 3> allKinds = {Kind::cpuAbove, Kind::memoryPressure,
                                                     Kind::batteryBelow};
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);

    Kind kind = Kind::cpuAbove;
    bool isEnabled = true;
    // In the kind's unit: a load or charge fraction, or a pressure level
    // (0 normal, 1 warning, 2 critical).
    double threshold = 0;
    // Seconds the condition must hold before the alert begins; 0 is at once.
    double duration = 0;

    Kind id() const { return kind; }
    // From kind and threshold only.
    StatusLevel severity() const;

    // CPU above 0.9 for 300 s, memory pressure 2 for 30 s, battery below 0.1
    // at once, all on.
    static std::vector<AlertRule> defaults();

    friend bool operator==(const AlertRule&, const AlertRule&) = default;
};

// The JSON form of one rule: "kind", "isEnabled", "threshold", "duration",
// all required. An unknown kind or a missing key fails to decode.
void fromJSON(const nlohmann::json& value, AlertRule& rule);
nlohmann::json toJSON(const AlertRule& rule);

// The stored list of rules: a JSON array of rule objects. Decoding fails as
// a whole (DecodingError) when any element does.
std::string encodeAlertRules(const std::vector<AlertRule>& rules);
std::vector<AlertRule> decodeAlertRules(std::string_view bytes);

}  // namespace quillmere
