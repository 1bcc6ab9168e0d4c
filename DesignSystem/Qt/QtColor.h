#pragma once

#include <QColor>

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DynamicColor.h"
#include "DesignSystem/Rgba.h"

namespace quillmere {

// The design system's colours as Qt colours, for painters. A dynamic colour
// is resolved for the appearance the app shows now (ApplicationAppearance),
// or for the one given.
QColor toQColor(const Rgba& color);
QColor toQColor(const DynamicColor& color, const Appearance& appearance);
QColor toQColor(const DynamicColor& color);

}  // namespace quillmere
