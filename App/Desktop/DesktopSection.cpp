/*
 * Holds the raw string, title and symbol of each window page and derives the sidebar layout and
 * digit shortcuts. Lookups index one table by the enum's ordinal, so the rows must follow the
 * declaration order. The shortcuts are flattened from the sidebar groups, so reordering the
 * sidebar moves them too.
 */
#include "App/Desktop/DesktopSection.h"

namespace quillmere {

namespace {

struct SectionRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Indexed by the section's ordinal.
constexpr std::array<SectionRow, 12> sectionRows{{
    {"overview", "Overview", "square.grid.2x2"},
    {"cpu", "CPU", "cpu"},
    {"gpu", "GPU & Neural Engine", "cube.transparent"},
    {"memory", "Memory", "memorychip"},
    {"disk", "Disk", "internaldrive"},
    {"network", "Network", "network"},
    {"sensors", "Sensors", "thermometer.medium"},
    {"battery", "Battery & Power", "battery.100percent"},
    {"processes", "Processes", "list.bullet.rectangle"},
    {"history", "History", "clock.arrow.circlepath"},
    {"insights", "Insights & Alerts", "lightbulb"},
    {"settings", "Settings", "gearshape"},
}};

const SectionRow& rowOf(DesktopSection section) {
    // A section appended to the enum without a row makes at() throw std::out_of_range instead of
    // reading past the table.
    return sectionRows.at(static_cast<std::size_t>(section));
}

}  // namespace

std::string_view rawValue(DesktopSection section) {
    return rowOf(section).raw;
}

std::optional<DesktopSection> desktopSectionFromRawValue(std::string_view raw) {
    for (DesktopSection section : allDesktopSections) {
        if (rowOf(section).raw == raw) {
            return section;
        }
    }
    // Lets a caller ignore an unknown stored name and keep its own default.
    return std::nullopt;
}

std::string_view title(DesktopSection section) {
    return rowOf(section).title;
}

std::string_view symbol(DesktopSection section) {
    return rowOf(section).symbol;
}

std::string_view displayTitle(DesktopSection section, bool hasBattery) {
    if (section == DesktopSection::battery && !hasBattery) {
        return "Power";
    }
    return title(section);
}

const std::vector<SidebarGroup>& sidebarGroups() {
    using enum DesktopSection;
    static const std::vector<SidebarGroup> groups{
        {std::nullopt, {overview}},
        {"Modules", {cpu, gpu, memory, disk, network, sensors, battery}},
        {"Activity", {processes, history, insights}},
        {std::nullopt, {settings}},
    };
    return groups;
}

const std::vector<DesktopSection>& shortcutSections() {
    static const std::vector<DesktopSection> sections = [] {
        std::vector<DesktopSection> all;
        for (const SidebarGroup& group : sidebarGroups()) {
            all.insert(all.end(), group.sections.begin(), group.sections.end());
        }
        // The groups hold 1 + 7 + 3 + 1 = 12 sections. The cut keeps overview, the seven modules
        // and processes; history, insights and settings get no digit.
        if (all.size() > 9) {
            all.resize(9);
        }
        return all;
    }();
    return sections;
}

}  // namespace quillmere
