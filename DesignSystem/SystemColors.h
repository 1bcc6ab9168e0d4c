#pragma once

#include "DesignSystem/Appearance.h"
#include "DesignSystem/Rgba.h"

namespace quillmere {

// The desktop's named colours, one table per appearance. Linux desktops
// publish no such set, so these are our own, close to what users of a
// polished desktop expect: saturated hues for data, neutral greys for
// surfaces, and label colours as black or white at falling opacity.
// The same table becomes the application palette, so plain widgets follow
// dark mode too.
struct SystemColors {
    Rgba blue;
    Rgba indigo;
    Rgba purple;
    Rgba teal;
    Rgba green;
    Rgba brown;
    Rgba cyan;
    Rgba yellow;
    Rgba orange;
    Rgba red;

    Rgba windowBackground;
    Rgba controlBackground;  // cards, lists, fields
    Rgba label;
    Rgba secondaryLabel;
    Rgba tertiaryLabel;
    Rgba quaternaryLabel;  // tracks and empty segments
    Rgba separator;        // hairlines, gridlines, card borders
    Rgba selectedContentBackground;
    Rgba alternateSelectedControlText;  // text on selectedContentBackground

    // The table for an appearance. With increased contrast the greys that
    // carry structure (secondary labels, separators, tracks) get stronger;
    // the hues stay as they are and are adjusted where they are used.
    static SystemColors of(const Appearance& appearance);
};

}  // namespace quillmere
