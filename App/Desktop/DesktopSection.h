#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere {

// The places the desktop window can show: sidebar rows, window titles, menu
// and palette targets and the stored selection. The raw value (the case name)
// is what user defaults and command identifiers hold.
enum class DesktopSection {
    overview,
    cpu,
    gpu,
    memory,
    disk,
    network,
    sensors,
    battery,
    processes,
    history,
    insights,
    settings,
};

inline constexpr std::array<DesktopSection, 12> allDesktopSections{
    DesktopSection::overview, DesktopSection::cpu,       DesktopSection::gpu,
    DesktopSection::memory,   DesktopSection::disk,      DesktopSection::network,
    DesktopSection::sensors,  DesktopSection::battery,   DesktopSection::processes,
    DesktopSection::history,  DesktopSection::insights,  DesktopSection::settings};

std::string_view rawValue(DesktopSection section);
// The section whose raw value equals `raw` exactly (case-sensitive).
std::optional<DesktopSection> desktopSectionFromRawValue(std::string_view raw);

// "Battery & Power" for the battery section whatever the machine has; the
// places that name the section to the user go through displayTitle.
std::string_view title(DesktopSection section);
std::string_view symbol(DesktopSection section);

// The title shown in the window title, the sidebar row, the palette's page
// command and the overview tiles' hints: the battery section reads "Power"
// on a machine without a battery.
std::string_view displayTitle(DesktopSection section, bool hasBattery);

// One group of sidebar rows; the first and the last have no title.
struct SidebarGroup {
    std::optional<std::string_view> title;
    std::vector<DesktopSection> sections;

    bool operator==(const SidebarGroup&) const = default;
};

// Built once, read-only: overview; "Modules"; "Activity"; settings.
const std::vector<SidebarGroup>& sidebarGroups();

// The sections of the sidebar groups in order, cut to nine: position n (1 to
// 9) is the section reached with Ctrl and the digit n.
const std::vector<DesktopSection>& shortcutSections();

}  // namespace quillmere
