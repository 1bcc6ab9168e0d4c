#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// The stroke weight of a symbol, matching the weights of the text beside it.
enum class SymbolWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// Our own symbol drawings (DesignSystem/Symbols/<name>.svg), loaded by name.
//
// Every drawing is 16 units high and as wide as the shape needs (a battery
// is wider than a chip); it is drawn in black on a clear background, so an
// image is a template that takes any colour through `tinted`. A name that has
// no drawing loads nothing, and callers leave the symbol out.
//
// Main thread only (it renders with QPainter on images).
class SymbolImages {
public:
    // Whether a drawing of that name exists.
    static bool exists(std::string_view name);

    // Every symbol name, sorted.
    static std::vector<std::string> names();

    // The width of the drawing at a point size, in points: its natural
    // width scaled to a height of `pointSize`. Absent for an unknown name.
    static std::optional<double> width(std::string_view name, double pointSize);

    // The symbol `pointSize` points high, black on clear, at device pixel
    // ratio `scale` (the image's logical size is the symbol's size in points).
    // Absent for an unknown name or a size that is no positive number.
    static std::optional<QImage> load(std::string_view name, double pointSize,
                                      SymbolWeight weight = SymbolWeight::regular,
                                      double scale = 1);

    // `image` with every pixel's colour replaced by `color`, keeping the
    // pixel's coverage (a template tinted to one colour).
    static QImage tinted(const QImage& image, const QColor& color);

    // Draws the symbol in `color`, `target.height()` points high, centred in
    // `target`. Returns false, drawing nothing, for an unknown name.
    static bool paint(QPainter& painter, std::string_view name, const QRectF& target,
                      const QColor& color, SymbolWeight weight = SymbolWeight::regular);

    // An icon of the symbol, `pointSize` points high (smaller where less room
    // is given), in `color` and, when disabled, in `disabled` (`color` when
    // absent). The colours are resolved whenever the icon is drawn, so a
    // button keeps an icon that follows the appearance. A null icon for an
    // unknown name.
    static QIcon icon(std::string_view name, double pointSize, DynamicColor color,
                      std::optional<DynamicColor> disabled = std::nullopt);
};

}  // namespace quillmere
