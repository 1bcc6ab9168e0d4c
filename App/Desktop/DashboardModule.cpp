/*
 * Maps each kind of overview tile to its raw string, title, symbol, target page and metric through
 * one constant table, and converts the kind to and from JSON. The accessors index the table by the
 * enum's ordinal, so the rows must keep the enum's declaration order. Decoding goes the other way:
 * the JSON string is searched among the raw strings, and a miss becomes a DecodingError.
 */
#include "App/Desktop/DashboardModule.h"

#include <string>
#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"

namespace quillmere {

namespace {

// A page does not lead back to one tile: battery and power both open the battery section, cpu and
// cores both open cpu.
struct ModuleRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    DesktopSection section;  // the page the tile opens
    Theme::Metric metric;
};

// Indexed by the module's ordinal.
constexpr std::array<ModuleRow, 11> moduleRows{{
    {"cpu", "CPU", "cpu", DesktopSection::cpu, Theme::Metric::cpu},
    {"memory", "Memory", "memorychip", DesktopSection::memory, Theme::Metric::memory},
    {"network", "Network", "network", DesktopSection::network, Theme::Metric::network},
    {"battery", "Battery", "battery.100percent", DesktopSection::battery, Theme::Metric::power},
    {"gpu", "GPU", "cube.transparent", DesktopSection::gpu, Theme::Metric::gpu},
    {"sensors", "Sensors", "thermometer.medium", DesktopSection::sensors, Theme::Metric::sensors},
    {"power", "Power", "battery.100percent", DesktopSection::battery, Theme::Metric::power},
    {"insights", "Insights", "lightbulb", DesktopSection::insights, Theme::Metric::cpu},
    {"processes", "Top Processes", "list.bullet.rectangle", DesktopSection::processes,
     Theme::Metric::cpu},
    {"cores", "Cores", "square.split.bottomrightquarter", DesktopSection::cpu, Theme::Metric::cpu},
    {"disk", "Disk", "internaldrive", DesktopSection::disk, Theme::Metric::disk},
}};

// Relies on the enumerators having no explicit values: cpu is 0 and disk is 10, the last row.
std::size_t ordinal(DashboardModule module) {
    return static_cast<std::size_t>(module);
}

}  // namespace

std::string_view rawValue(DashboardModule module) {
    return moduleRows.at(ordinal(module)).raw;
}

std::optional<DashboardModule> dashboardModuleFromRawValue(std::string_view raw) {
    // Walks allDashboardModules, not the table, so a module missing from that array is never found
    // even if it has a row.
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
    return moduleRows.at(ordinal(module)).section;
}

Theme::Metric metric(DashboardModule module) {
    return moduleRows.at(ordinal(module)).metric;
}

nlohmann::json toJSON(DashboardModule module) {
    return std::string(rawValue(module));
}

DashboardModule dashboardModuleFromJSON(const nlohmann::json& value) {
    // Checked first because get_ref on another JSON type throws the library's own type_error
    // instead of DecodingError.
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
