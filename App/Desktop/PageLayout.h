#pragma once

#include "DesignSystem/Density.h"

namespace quillmere {

// The arithmetic of the page scaffolding: what a page container publishes to
// the cards below it, when a card has a title row, and how a row of two cards
// is arranged.
namespace PageLayout {

// What a page container tells the views inside it. Before the first
// measurement a page is narrow with a viewport height of 0.
struct PageEnvironment {
    bool isWide = false;
    double viewportHeight = 0;

    friend bool operator==(const PageEnvironment&, const PageEnvironment&) = default;
};

// A page is wide when its content (the viewport less the padding on both
// sides) is at least Theme::Layout::wideContentWidth: 792 points of viewport
// in the comfortable density, 784 in the compact one.
PageEnvironment pageEnvironment(double viewportWidth, double viewportHeight, Theme::Density density);

// A card shows its title row when it has a title or an accessory.
constexpr bool cardHasTitleRow(bool hasTitle, bool hasAccessory) {
    return hasTitle || hasAccessory;
}

enum class CardRowArrangement {
    sideBySideEqualHeights,  // both cards as tall as the taller one
    sideBySide,              // tops aligned, each card its own height
    stacked,                 // leading above trailing
};

constexpr CardRowArrangement cardRowArrangement(bool pageIsWide, bool equalHeights) {
    if (!pageIsWide) {
        return CardRowArrangement::stacked;
    }
    return equalHeights ? CardRowArrangement::sideBySideEqualHeights : CardRowArrangement::sideBySide;
}

// Page header.
inline constexpr double headerSpacing = 12;
inline constexpr double headerIdentitySpacing = 8;
inline constexpr double headerSymbolMinimumWidth = 24;
inline constexpr double headerTitleSpacing = 2;
inline constexpr double headerSpacerMinimum = 12;
// Card title row.
inline constexpr double cardTitleRowSpacing = 12;
// Chart legend.
inline constexpr double legendEntrySpacing = 12;
inline constexpr double legendSwatchSpacing = 4;
inline constexpr double lineSwatchWidth = 16;
inline constexpr double lineSwatchHeight = 4;
inline constexpr double lineSwatchLineWidth = 2.25;

}  // namespace PageLayout

}  // namespace quillmere
