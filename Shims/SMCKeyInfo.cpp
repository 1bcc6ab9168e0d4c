/*
 * Maps key information to and from a JSON object with a size and a type.
 */
#include "Shims/SMCKeyInfo.h"

#include "Platform/StrictJSON.h"

namespace quillmere {

void to_json(nlohmann::json& j, const SMCKeyInfo& info) {
    // Starting from a fresh object drops whatever j held before.
    j = nlohmann::json::object();
    j["size"] = info.size;
    j["type"] = info.type;
}

void from_json(const nlohmann::json& j, SMCKeyInfo& info) {
    using namespace json_coding;
    requireObject(j, "SMC key information");
    info.size = required<int>(j, "size");
    info.type = required<std::string>(j, "type");
}

}  // namespace quillmere
