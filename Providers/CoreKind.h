#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// The type of a CPU core, and of a CPU cluster. Every list by kind follows
// the order of `CoreKinds::allCases`.
enum class CoreKind { superCore, performance, efficiency, unknown };

struct CoreKinds {
    static constexpr std::array<CoreKind, 4> allCases = {CoreKind::superCore, CoreKind::performance,
                                                         CoreKind::efficiency, CoreKind::unknown};
    static constexpr std::array<std::string_view, 4> rawValues = {"S", "P", "E", "?"};
    static constexpr std::array<std::string_view, 4> titles = {"Super", "Performance", "Efficiency",
                                                               "Other"};
};

constexpr std::string_view rawValue(CoreKind kind) {
    return CoreKinds::rawValues[static_cast<std::size_t>(kind)];
}

constexpr std::string_view title(CoreKind kind) {
    return CoreKinds::titles[static_cast<std::size_t>(kind)];
}

constexpr std::optional<CoreKind> parseCoreKind(std::string_view raw) {
    for (std::size_t i = 0; i < CoreKinds::rawValues.size(); ++i) {
        if (CoreKinds::rawValues[i] == raw) {
            return CoreKinds::allCases[i];
        }
    }
    return std::nullopt;
}

// The kind of a cluster-type text: its upper-cased form compared with the
// raw values; anything else (the empty text included) is unknown.
CoreKind coreKindForClusterType(std::string_view clusterType);

void to_json(nlohmann::json& j, CoreKind kind);
void from_json(const nlohmann::json& j, CoreKind& kind);

}  // namespace quillmere
