/*
 * Ties each desktop page to its raw value, display name and desktop section in one constexpr
 * table. info finds a row by enum value, and parseQuillmerePage finds one by raw value.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "App/Desktop/DesktopSection.h"

namespace quillmere {

// The desktop page an intent opens, by its raw value; "Quillmere Page" to
// the user.
enum class QuillmerePage { overview, cpu, memory, network, processes, history, insights };

struct QuillmerePageInfo {
    QuillmerePage page;
    std::string_view rawValue;
    std::string_view displayName;
    DesktopSection section;
};

inline constexpr std::string_view quillmerePageTypeName = "Quillmere Page";

// The order must match the enum, since info indexes by its value: history is 5 and reads the sixth
// row. Swapped rows would still compile but open the wrong page.
inline constexpr std::array<QuillmerePageInfo, 7> quillmerePages{{
    {QuillmerePage::overview, "overview", "Overview", DesktopSection::overview},
    {QuillmerePage::cpu, "cpu", "CPU", DesktopSection::cpu},
    {QuillmerePage::memory, "memory", "Memory", DesktopSection::memory},
    {QuillmerePage::network, "network", "Network", DesktopSection::network},
    {QuillmerePage::processes, "processes", "Processes", DesktopSection::processes},
    {QuillmerePage::history, "history", "History", DesktopSection::history},
    {QuillmerePage::insights, "insights", "Insights & Alerts", DesktopSection::insights},
}};

constexpr const QuillmerePageInfo& info(QuillmerePage page) {
    return quillmerePages[static_cast<std::size_t>(page)];
}
constexpr std::string_view rawValue(QuillmerePage page) { return info(page).rawValue; }

// Case and blanks count, and display names are not accepted: "insights" gives a page, "Insights &
// Alerts" gives none.
constexpr std::optional<QuillmerePage> parseQuillmerePage(std::string_view raw) {
    for (const auto& entry : quillmerePages) {
        if (entry.rawValue == raw) {
            return entry.page;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
