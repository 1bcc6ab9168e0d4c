#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "App/Desktop/DesktopSection.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere {

// The kinds of tile on the overview page. The raw value (the case name) is
// the `module` of a stored tile and the tail of "overview.tile." commands.
enum class DashboardModule {
    cpu,
    memory,
    network,
    battery,
    gpu,
    sensors,
    power,
    insights,
    processes,
    cores,
    disk,
};

inline constexpr std::array<DashboardModule, 11> allDashboardModules{
    DashboardModule::cpu,      DashboardModule::memory,    DashboardModule::network,
    DashboardModule::battery,  DashboardModule::gpu,       DashboardModule::sensors,
    DashboardModule::power,    DashboardModule::insights,  DashboardModule::processes,
    DashboardModule::cores,    DashboardModule::disk};

std::string_view rawValue(DashboardModule module);
// The module whose raw value equals `raw` exactly (case-sensitive).
std::optional<DashboardModule> dashboardModuleFromRawValue(std::string_view raw);

std::string_view title(DashboardModule module);
std::string_view symbol(DashboardModule module);
// The section the tile opens.
DesktopSection section(DashboardModule module);
// The hue of the tile's icon and chart.
Theme::Metric metric(DashboardModule module);

// A module is coded as its raw string alone (one JSON string, not an
// object). Decoding anything but one of the eleven raw strings throws
// DecodingError.
nlohmann::json toJSON(DashboardModule module);
DashboardModule dashboardModuleFromJSON(const nlohmann::json& value);

}  // namespace quillmere
