/*
 * Maps cluster-type texts and JSON strings to core kinds through the same raw-value table; the
 * first route falls back to unknown, the second throws DecodingError.
 */
#include "Providers/CoreKind.h"

#include <string>

#include "Platform/StrictJSON.h"

namespace quillmere {

CoreKind coreKindForClusterType(std::string_view clusterType) {
    // Guards front() against empty text and keeps "PP" from passing as "P".
    if (clusterType.size() != 1) {
        return CoreKind::unknown;
    }
    char c = clusterType.front();
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    // The view covers just the local c, so it must be used before returning.
    return parseCoreKind(std::string_view(&c, 1)).value_or(CoreKind::unknown);
}

void to_json(nlohmann::json& j, CoreKind kind) {
    j = std::string(rawValue(kind));
}

void from_json(const nlohmann::json& j, CoreKind& kind) {
    std::string raw;
    json_coding::fromJSON(j, raw);
    const auto parsed = parseCoreKind(raw);
    if (!parsed) {
        throw DecodingError("unknown core kind \"" + raw + "\"");
    }
    kind = *parsed;
}

}  // namespace quillmere
