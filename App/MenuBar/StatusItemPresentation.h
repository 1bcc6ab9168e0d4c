#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/RendererSpec.h"
#include "App/MenuBar/TrayHost.h"

namespace quillmere {

// How much of an item's drawing a tray can show. Most trays draw every item
// in a square cell and squeeze a wide picture until its text cannot be read,
// and only GNOME's extension draws a text label beside the picture.
enum class StatusItemPresentation {
    // The whole wide picture: graphic and value side by side.
    wide,
    // The graphic alone as the picture, the value as the item's label.
    iconAndLabel,
    // One square picture that holds the value itself (the value text, two
    // stacked values, or the graphic of the graphic styles).
    squareValue,
};

// The presentation that suits the tray: GNOME Shell's draws labels, every
// other tray gets square pictures (also the desktops that name GNOME after
// their own name but draw their own tray, such as Budgie).
StatusItemPresentation presentationForTray(TrayHost host);

// The label beside an item's picture: the value, or for two lines both
// values, each after its line prefix.
std::string itemLabel(const ItemContent& content, const RendererSpec& spec, ItemStyle style);

// The longest label the item can show, so the tray can keep the item's
// width as the value changes.
std::string itemLabelGuide(const RendererSpec& spec, ItemStyle style);

// A value short enough for a square cell, at most four characters for every
// kind a status item shows: "42%", "61°", "8.9M" or "512B" (bytes or bytes
// per second, whole below a kilobyte), "12W", "3.2G" (GHz), "5.2k" (rpm).
// Durations, words and the placeholder stay as they are.
std::string squareValueText(const DisplayValue& value);

}  // namespace quillmere
