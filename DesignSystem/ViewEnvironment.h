#pragma once

#include <optional>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"

namespace quillmere {

// What the desktop window hands down to every view it contains: the user's
// density and chart palette, an override of the desktop's reduce-
// transparency setting for the window chrome, and whether the desktop asks
// for reduced motion (changes then happen at once, without animation). A view
// outside any window that sets them reads the defaults below.
struct ViewEnvironment {
    Theme::Density density = Theme::Density::comfortable;
    Theme::ChartPalette chartPalette = Theme::ChartPalette::standard;
    std::optional<bool> reduceTransparencyOverride;
    bool reduceMotion = false;

    friend bool operator==(const ViewEnvironment&, const ViewEnvironment&) = default;
};

}  // namespace quillmere
