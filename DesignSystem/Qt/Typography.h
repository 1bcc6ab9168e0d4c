#pragma once

#include <QFont>
#include <QString>

// The named fonts of the design system. One point is one logical pixel, so
// sizes are pixel sizes.
//
// Fonts with monospaced digits use DejaVu Sans, whose digits all have the
// same advance, so values that change keep their width (Qt cannot switch a
// font's tabular figures on). The others use the desktop's general font.
namespace quillmere::Theme::Typography {

// The family of every font with monospaced digits.
QString monospacedDigitFamily();

// Made once, on first use, then shared (a QApplication must exist).
const QFont& display();      // 40, light, monospaced digits
const QFont& displayUnit();  // 20, regular
const QFont& hero();         // large title (26), light, monospaced digits
const QFont& heroUnit();     // title 3 (15), regular
const QFont& title();        // title 3 (15), semibold
const QFont& headline();     // 13, semibold
const QFont& body();         // 13
const QFont& caption();      // 10

// Made anew on every call.
QFont menuBarValue();    // the menu-bar size (13), regular, monospaced digits
QFont menuBarStacked();  // 9, medium, monospaced digits, whatever the menu-bar size
QFont chartLabel();      // the small size (11), regular, monospaced digits

// The sizes of the desktop's text styles that the fonts above are made from.
namespace Size {
inline constexpr int largeTitle = 26;
inline constexpr int title3 = 15;
inline constexpr int headline = 13;
inline constexpr int body = 13;
inline constexpr int caption = 10;
inline constexpr int menuBar = 13;
inline constexpr int small = 11;
}  // namespace Size

}  // namespace quillmere::Theme::Typography

namespace quillmere::Theme::CommandPalette {
// The general font at the title-3 size, made anew on every call.
QFont fieldFont();
}  // namespace quillmere::Theme::CommandPalette
