#pragma once

#include <QPalette>

#include "DesignSystem/DynamicColor.h"

class QWidget;

// Palette roles of single widgets that follow the appearance. A view that
// gives a widget a colour of its own (a secondary label, a divider) names
// the dynamic colour here rather than setting one resolved colour: a
// resolved colour set on a widget outlives the appearance it was resolved
// for, so a switch between light and dark would leave the open views in
// the old colours until they are built again. Every appearance the app
// applies resolves these roles anew (ApplicationAppearance::apply).
//
// Main thread only.
namespace quillmere::DynamicPalette {

// Sets `role` of the widget's own palette, in every colour group, to `color` resolved for the app's
// appearance now, and again after every change. A later call for the same role replaces the colour.
void setColor(QWidget& widget, QPalette::ColorRole role, DynamicColor color);

// Resolves the roles of every widget that has some for the app's
// appearance now.
void refreshAll();

}  // namespace quillmere::DynamicPalette
