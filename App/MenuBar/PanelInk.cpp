/*
 * Reduces a panel that may look several ways to a list of opaque colours, then chooses black or
 * white by the worst contrast over that list. An empty list stands for an unknown panel and scores
 * 1 for either ink, so it runs through the same choice as a panel on which nothing stands out.
 * Results depend on the arguments alone.
 */
#include "App/MenuBar/PanelInk.h"

#include <algorithm>

#include "DesignSystem/ColorContrast.h"

namespace quillmere {

namespace {

// Black at alpha 0.5 gives 0 over black and 0.5 over white; the result is opaque whatever alpha
// `behind` has.
Rgba over(const Rgba& colour, const Rgba& behind) {
    const double a = std::clamp(colour.alpha, 0.0, 1.0);
    return Rgba{colour.red * a + behind.red * (1 - a), colour.green * a + behind.green * (1 - a),
                colour.blue * a + behind.blue * (1 - a), 1};
}

}  // namespace

PanelBackground PanelBackground::of(const Rgba& colour) {
    if (!colour.isFinite()) {
        return unknown();
    }
    if (colour.alpha >= 1) {
        return {{over(colour, Rgba::black())}};
    }
    return {{over(colour, Rgba::black()), over(colour, Rgba::white())}};
}

PanelBackground PanelBackground::ofEach(const std::vector<Rgba>& colours) {
    PanelBackground background;
    for (const Rgba& colour : colours) {
        const PanelBackground one = of(colour);
        background.colours.insert(background.colours.end(), one.colours.begin(), one.colours.end());
    }
    return background;
}

// Light themes' panels run from white to a mid grey, dark ones' from black
// to a dark grey.
PanelBackground PanelBackground::light() {
    return {{Rgba::fromHex(0xFFFFFF), Rgba::fromHex(0xB8B8B8)}};
}

PanelBackground PanelBackground::dark() {
    return {{Rgba::fromHex(0x000000), Rgba::fromHex(0x4A4A4A)}};
}

double leastContrast(const Rgba& ink, const PanelBackground& background) {
    if (!background.isKnown()) {
        return 1;
    }
    // No WCAG contrast ratio exceeds 21, so the minimum can start there.
    double least = 21;
    for (const Rgba& colour : background.colours) {
        least = std::min(least, contrastRatio(ink, colour));
    }
    return least;
}

PanelInk panelInkFor(const PanelBackground& background) {
    const double onBlack = leastContrast(Rgba::black(), background);
    const double onWhite = leastContrast(Rgba::white(), background);
    // On a tie (nothing known) the light value with a dark outline.
    const bool white = onWhite >= onBlack;
    PanelInk ink;
    ink.ink = white ? Rgba::white() : Rgba::black();
    ink.appearance = white ? Appearance::dark() : Appearance::light();
    // The larger value belongs to the chosen ink, so the outline appears only when that ink misses
    // 4.5 on some colour.
    if (std::max(onBlack, onWhite) < PanelInk::minimumContrast) {
        ink.halo = white ? Rgba::black() : Rgba::white();
    }
    return ink;
}

}  // namespace quillmere
