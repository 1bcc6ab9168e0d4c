#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// What the SMC says about a key: its value's length in bytes (1 to 32) and
// its four-character type code, such as "flt " or "sp78".
struct SMCKeyInfo {
    int size = 0;
    std::string type;

    friend bool operator==(const SMCKeyInfo&, const SMCKeyInfo&) = default;
};

// JSON: {"size": ..., "type": ...}.
void to_json(nlohmann::json& j, const SMCKeyInfo& info);
void from_json(const nlohmann::json& j, SMCKeyInfo& info);

}  // namespace quillmere
