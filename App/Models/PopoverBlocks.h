#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/StatusLevel.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere {

// The decisions of the popovers' building blocks, apart from the widgets:
// texts, which parts show, and how stat blocks and lists are cut into rows.
namespace PopoverBlocks {

// The rows of a stat-block grid: consecutive runs of max(columns, 1) items,
// as [start, count) pairs; the last run may be shorter.
struct Run {
    std::size_t start;
    std::size_t count;

    friend bool operator==(const Run&, const Run&) = default;
};
std::vector<Run> statBlockRows(std::size_t itemCount, int columns);

// How many blank rows keep a list at `placeholderRows` rows.
std::size_t placeholderRowCount(std::size_t rowCount, int placeholderRows);

// A status badge's text: the given text, else the level's name.
std::string statusBadgeText(StatusLevel status, const std::optional<std::string>& text);

// The badge's symbol: none for normal, else the level's warning symbol.
std::optional<std::string_view> statusBadgeSymbol(StatusLevel status);

// The header symbol of a module's popover.
std::string_view headerSymbol(Theme::Metric metric);

// The footer button and its tooltip.
inline constexpr std::string_view openInWindowTitle = "Open in Window";
inline constexpr std::string_view openInWindowHelp = "Open in Window (Ctrl+O)";
inline constexpr std::string_view openInWindowSymbol = "arrow.up.forward.app";

// The symbol of a list row without an icon.
std::string_view processIconSymbol(bool isRemainder);

}  // namespace PopoverBlocks

}  // namespace quillmere
