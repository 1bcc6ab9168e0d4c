#pragma once

#include "DesignSystem/DynamicColor.h"

// The neutral colours of surfaces and chart furniture, all desktop colours
// that follow the appearance.
namespace quillmere::Theme {

namespace Surface {
DynamicColor window();      // the window background
DynamicColor card();        // the background of cards and lists
DynamicColor cardBorder();  // the separator colour
DynamicColor track();       // the unfilled part of meters and rings
}  // namespace Surface

namespace Chart {
DynamicColor gridlineColor();     // the separator colour, as Surface::cardBorder
DynamicColor freeSegmentColor();  // the track colour, as Surface::track
}  // namespace Chart

namespace CommandPalette {
DynamicColor selection();     // background of the selected row
DynamicColor selectedText();  // text on the selected row
}  // namespace CommandPalette

}  // namespace quillmere::Theme
