#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/TrayHost.h"
#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/RendererSpec.h"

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

// The label beside an item's picture: the value, or for two lines both
// values, each after its line prefix.
std::string itemLabel(const ItemContent& content, const RendererSpec& spec, ItemStyle style);

// The longest label the item can show, so the tray can keep the item's
// width as the value changes.
std::string itemLabelGuide(const RendererSpec& spec, ItemStyle style);

// A value short enough for a square cell, at most four characters before
// its unit for every kind a status item shows: "42%", "61°", "8.9M" or
// "512B" (bytes or bytes per second, whole below a kilobyte), "12W", "3.2G"
// (GHz), "5.2krpm" or "840rpm" (a fan). Durations, words and the
// placeholder stay as they are.
std::string squareValueText(const DisplayValue& value);

// What a square cell of `side` pixels shows of an item, so that a person
// tells the items apart at a glance on every panel.
enum class SquareCellContent {
    // The item's symbol alone: the cell is too small for a name and a value.
    symbol,
    // A short caption ("CPU") over the value, or over the style's graphic.
    captioned,
    // The caption over two stacked values, each after its line's mark
    // ("↑", "↓"): the two-line style while it has both values.
    twoLines,
};

// The smallest side, in pixels, whose cell holds a caption and a value a
// person can still read; smaller cells show the symbol.
inline constexpr double smallestCaptionedSide = 20;

SquareCellContent squareCellContent(double side, ItemStyle style, bool hasSecondLine);

// The caption over an item's value in a square cell, by the item's
// identifier: "CPU", "MEM", "NET", "BAT", "TEMP"; empty for an item with no
// caption of its own (the compact item names its two lines).
std::string squareCaption(std::string_view itemId);

// Every caption a square cell may show, so all items share one caption size.
const std::vector<std::string>& squareCaptions();

// The mark before a line of two stacked values in a square cell: the line's
// prefix when it is one character ("↑"), else its first letter ("CPU" ->
// "C"); empty without a prefix.
std::string squareLineMark(const RendererSpec& spec, std::size_t line);

// A square value cut into its number and the unit after it, which a cell
// draws smaller: "97%" -> "97" and "%", "8.9M" -> "8.9" and "M", "61°" ->
// "61" and "°". A text without a digit ("–") is all number.
struct SquareValueParts {
    std::string number;
    std::string unit;

    friend bool operator==(const SquareValueParts&, const SquareValueParts&) = default;
};
SquareValueParts squareValueParts(const std::string& text);

}  // namespace quillmere
