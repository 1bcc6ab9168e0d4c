/*
 * Answers small layout and wording questions for popover widgets from the arguments alone, keeping
 * no state and taking status texts and symbols from Theme.
 */
#include "App/Models/PopoverBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/DisplayValue.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere::PopoverBlocks {

std::vector<Run> statBlockRows(std::size_t itemCount, int columns) {
    // At least one column keeps the step above zero, so the loop ends. Seven items in three
    // columns give {0, 3}, {3, 3} and {6, 1}; no items give no rows.
    const std::size_t n = static_cast<std::size_t>(std::max(columns, 1));
    std::vector<Run> rows;
    for (std::size_t start = 0; start < itemCount; start += n) {
        rows.push_back({start, std::min(n, itemCount - start)});
    }
    return rows;
}

std::size_t placeholderRowCount(std::size_t rowCount, int placeholderRows) {
    // Negative counts are raised to 0 before the cast, which would turn -1 into a huge unsigned
    // number.
    const auto wanted = static_cast<std::size_t>(std::max(placeholderRows, 0));
    // Compared before subtracting, since unsigned subtraction would wrap when there are more rows
    // than wanted.
    return wanted > rowCount ? wanted - rowCount : 0;
}

std::string statusBadgeText(StatusLevel status, const std::optional<std::string>& text) {
    if (text) {
        return *text;
    }
    return std::string(Theme::label(Theme::status(status)));
}

std::optional<std::string_view> statusBadgeSymbol(StatusLevel status) {
    if (status == StatusLevel::normal) {
        return std::nullopt;
    }
    return Theme::symbolName(Theme::status(status));
}

std::string_view headerSymbol(Theme::Metric metric) {
    return Theme::symbolName(metric);
}

std::string_view processIconSymbol(bool isRemainder) {
    return isRemainder ? "lock" : "gearshape";
}

}  // namespace quillmere::PopoverBlocks
