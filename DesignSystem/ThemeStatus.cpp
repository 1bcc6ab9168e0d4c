/*
 * Gives a status its symbol, name and colours from one constant table, adjusting the base colour
 * for contrast before it is drawn.
 */
#include "DesignSystem/ThemeStatus.h"

namespace quillmere::Theme {

namespace {

struct StatusFacts {
    std::string_view symbol;
    std::string_view label;
    Rgba SystemColors::*base;
};

// Declared in the order of the levels, so a level's raw value indexes it.
static_assert(rawValue(StatusLevel::critical) == 3);

// status() casts a level's raw value to Status, which indexes these rows, so all three orders must
// match: 2 is high, in orange.
constexpr std::array<StatusFacts, 4> facts{{
    {"checkmark.circle", "Normal", &SystemColors::label},
    {"exclamationmark.circle", "Elevated", &SystemColors::yellow},
    {"exclamationmark.triangle", "High", &SystemColors::orange},
    {"xmark.octagon", "Critical", &SystemColors::red},
}};

const StatusFacts& factsOf(Status status) {
    return facts[static_cast<std::size_t>(status)];
}

}  // namespace

std::string_view symbolName(Status status) {
    return factsOf(status).symbol;
}

std::string_view label(Status status) {
    return factsOf(status).label;
}

DynamicColor nsColor(Status status) {
    return DynamicColor::system(factsOf(status).base);
}

DynamicColor foreground(Status status) {
    return adaptiveColor(nsColor(status), minimumStatusContrast);
}

// Unlike a metric's color, this one is adjusted for contrast.
DynamicColor color(Status status) {
    return foreground(status);
}

}  // namespace quillmere::Theme
