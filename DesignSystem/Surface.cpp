/*
 * Ties each neutral colour role to a member of SystemColors. The member is passed by pointer, not
 * by value, so no colour is fixed here and roles that share a member, such as card borders and
 * gridlines, change together.
 */
#include "DesignSystem/Surface.h"

namespace quillmere::Theme {

DynamicColor Surface::window() {
    return DynamicColor::system(&SystemColors::windowBackground);
}

DynamicColor Surface::card() {
    return DynamicColor::system(&SystemColors::controlBackground);
}

DynamicColor Surface::cardBorder() {
    return DynamicColor::system(&SystemColors::separator);
}

DynamicColor Surface::track() {
    return DynamicColor::system(&SystemColors::quaternaryLabel);
}

DynamicColor Chart::gridlineColor() {
    return DynamicColor::system(&SystemColors::separator);
}

DynamicColor Chart::freeSegmentColor() {
    return DynamicColor::system(&SystemColors::quaternaryLabel);
}

DynamicColor CommandPalette::selection() {
    return DynamicColor::system(&SystemColors::selectedContentBackground);
}

// Meant to be read on selection, so the two members need to contrast in each appearance.
DynamicColor CommandPalette::selectedText() {
    return DynamicColor::system(&SystemColors::alternateSelectedControlText);
}

}  // namespace quillmere::Theme
