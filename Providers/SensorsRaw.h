#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// What one sensors read gives: SMC-style keys ("Tp01", "FNum", "F0Ac") with
// their values, and named temperature services with the values read from
// every service of that name. Absent keys and names were not read this time.
struct SensorsRaw {
    std::map<std::string, double, std::less<>> smc;
    std::map<std::string, std::vector<double>, std::less<>> hid;

    friend bool operator==(const SensorsRaw&, const SensorsRaw&) = default;
};

// JSON: {"smc": {key: value}, "hid": {name: [values]}}.
void to_json(nlohmann::json& j, const SensorsRaw& raw);
void from_json(const nlohmann::json& j, SensorsRaw& raw);

}  // namespace quillmere
