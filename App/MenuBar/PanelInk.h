#pragma once

#include <optional>
#include <vector>

#include "DesignSystem/Appearance.h"
#include "DesignSystem/Rgba.h"

namespace quillmere {

// What is known of the panel behind the tray's items: every colour it may
// show there, opaque. A gradient gives its stops, a translucent colour the
// colour over black and over white (what lies under it is not known), a
// theme known only as light or dark a range of such panels; nothing known
// gives no colour at all.
struct PanelBackground {
    std::vector<Rgba> colours;

    static PanelBackground unknown() { return {}; }
    // The colour as it may be seen: over black and over white when it is
    // not opaque.
    static PanelBackground of(const Rgba& colour);
    // Any colour of a gradient's stops.
    static PanelBackground ofEach(const std::vector<Rgba>& colours);
    // A light or a dark panel of a theme whose colours cannot be read.
    static PanelBackground light();
    static PanelBackground dark();

    bool isKnown() const { return !colours.empty(); }

    friend bool operator==(const PanelBackground&, const PanelBackground&) = default;
};

// The ink one-colour pictures are drawn in on a panel, and the panel's look
// that status colours are resolved for.
struct PanelInk {
    // The contrast every value must stand at against the panel.
    static constexpr double minimumContrast = 4.5;

    Rgba ink = Rgba::black();
    // An outline around everything drawn, where no single ink stands out on
    // every colour the panel may have: on each colour, either the ink or
    // its outline does.
    std::optional<Rgba> halo;
    Appearance appearance = Appearance::light();

    friend bool operator==(const PanelInk&, const PanelInk&) = default;
};

// Black or white, whichever stands out more against the panel's least
// favourable colour; with an outline of the other when even that stays
// below the minimum contrast (a panel that may be light or dark, or is not
// known at all: then white with a black outline).
PanelInk panelInkFor(const PanelBackground& background);

// The lowest contrast of `ink` against any of the panel's colours; 1 when
// none is known.
double leastContrast(const Rgba& ink, const PanelBackground& background);

}  // namespace quillmere
