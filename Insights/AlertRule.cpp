#include "Insights/AlertRule.h"

#include <cstddef>

#include "Platform/CodingError.h"
#include "Platform/StrictJSON.h"

namespace quillmere {

namespace {

constexpr std::array<std::string_view, 3> kindTexts = {"cpuAbove", "memoryPressure",
                                                       "batteryBelow"};

// One rule as a JSON object of either flavour: the sorted one that the
// coding helpers pass around, or the ordered one that keeps the keys in the
// order a person reading the settings expects.
template <class Object>
Object ruleObject(const AlertRule& rule) {
    Object object = Object::object();
    object["kind"] = std::string(AlertRule::rawValue(rule.kind));
    object["isEnabled"] = rule.isEnabled;
    // A NaN or an infinity cannot be written; the number helper refuses it
    // with EncodingError rather than writing null.
    object["threshold"] = json_coding::number(rule.threshold).get<double>();
    object["duration"] = json_coding::number(rule.duration).get<double>();
    return object;
}

}  // namespace

std::string_view AlertRule::rawValue(Kind kind) {
    return kindTexts[static_cast<std::size_t>(kind)];
}

std::optional<AlertRule::Kind> AlertRule::kindFromRawValue(std::string_view raw) {
    for (Kind kind : allKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

StatusLevel AlertRule::severity() const {
    switch (kind) {
        case Kind::cpuAbove:
            return StatusLevel::high;
        case Kind::memoryPressure:
            return threshold >= 2 ? StatusLevel::critical : StatusLevel::high;
        case Kind::batteryBelow:
            return threshold <= 0.05 ? StatusLevel::critical : StatusLevel::high;
    }
    return StatusLevel::high;
}

std::vector<AlertRule> AlertRule::defaults() {
    return {
        {Kind::cpuAbove, true, 0.9, 300},
        {Kind::memoryPressure, true, 2, 30},
        {Kind::batteryBelow, true, 0.1, 0},
    };
}

void fromJSON(const json_coding::Json& value, AlertRule& rule) {
    json_coding::requireObject(value, "alert rule");
    const auto kindText = json_coding::required<std::string>(value, "kind");
    const auto kind = AlertRule::kindFromRawValue(kindText);
    if (!kind) {
        // The stored text is not echoed: it is whatever the file held.
        throw DecodingError("\"kind\": not an alert rule kind");
    }
    AlertRule decoded;
    decoded.kind = *kind;
    decoded.isEnabled = json_coding::required<bool>(value, "isEnabled");
    decoded.threshold = json_coding::required<double>(value, "threshold");
    decoded.duration = json_coding::required<double>(value, "duration");
    rule = decoded;
}

json_coding::Json toJSON(const AlertRule& rule) {
    return ruleObject<json_coding::Json>(rule);
}

std::string encodeAlertRules(const std::vector<AlertRule>& rules) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& rule : rules) {
        array.push_back(ruleObject<nlohmann::ordered_json>(rule));
    }
    return array.dump();
}

std::vector<AlertRule> decodeAlertRules(std::string_view bytes) {
    std::vector<AlertRule> rules;
    json_coding::fromJSON(json_coding::parse(bytes), rules);
    return rules;
}

}  // namespace quillmere
