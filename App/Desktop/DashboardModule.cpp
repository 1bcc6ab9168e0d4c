#include "App/Desktop/DashboardModule.h"

#include <cstdint>
#include <string>
#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"

namespace quillmere {

namespace {

struct ModuleRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Indexed by the module's ordinal.
constexpr std::array<ModuleRow, 11> moduleRows{{
    {"cpu", "CPU", "cpu"},
    {"memory", "Memory", "memorychip"},
    {"network", "Network", "network"},
    {"battery", "Battery", "battery.100percent"},
    {"gpu", "GPU", "cube.transparent"},
    {"sensors", "Sensors", "thermometer.medium"},
    {"power", "Power", "battery.100percent"},
    {"insights", "Insights", "lightbulb"},
    {"processes", "Top Processes", "list.bullet.rectangle"},
    {"cores", "Cores", "square.split.bottomrightquarter"},
    {"disk", "Disk", "internaldrive"},
}};

// One byte per module, in module order: a DesktopSection ordinal and a
// Theme::Metric ordinal.
constexpr std::array<std::uint8_t, 11> sectionTable{1, 3, 5, 7, 2, 6, 7, 10, 8, 1, 4};
constexpr std::array<std::uint8_t, 11> metricTable{0, 2, 3, 4, 1, 5, 4, 0, 0, 0, 6};

std::size_t ordinal(DashboardModule module) {
    return static_cast<std::size_t>(module);
}

}  // namespace

std::string_view rawValue(DashboardModule module) {
    return moduleRows.at(ordinal(module)).raw;
}

std::optional<DashboardModule> dashboardModuleFromRawValue(std::string_view raw) {
    for (DashboardModule module : allDashboardModules) {
        if (rawValue(module) == raw) {
            return module;
        }
    }
    return std::nullopt;
}

std::string_view title(DashboardModule module) {
    return moduleRows.at(ordinal(module)).title;
}

std::string_view symbol(DashboardModule module) {
    return moduleRows.at(ordinal(module)).symbol;
}

DesktopSection section(DashboardModule module) {
    return static_cast<DesktopSection>(sectionTable.at(ordinal(module)));
}

Theme::Metric metric(DashboardModule module) {
    return static_cast<Theme::Metric>(metricTable.at(ordinal(module)));
}

nlohmann::json toJSON(DashboardModule module) {
    return std::string(rawValue(module));
}

DashboardModule dashboardModuleFromJSON(const nlohmann::json& value) {
    if (!value.is_string()) {
        throw DecodingError("overview module: expected a string");
    }
    const auto& raw = value.get_ref<const std::string&>();
    if (auto module = dashboardModuleFromRawValue(raw)) {
        return *module;
    }
    throw DecodingError("overview module: unknown value \"" + raw + "\"");
}

}  // namespace quillmere
