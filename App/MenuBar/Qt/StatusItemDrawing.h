#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/PanelInk.h"
#include "App/Models/ItemContent.h"
#include "App/MenuBar/StatusItemLayout.h"
#include "App/Models/LayoutRect.h"

// What the two status-item renderers share: measuring texts, loading the
// symbols once, and painting in the bottom-up coordinates of the item
// arithmetic. Main thread only.
namespace quillmere::StatusItemDrawing {

// A loaded symbol at both densities.
struct Glyph {
    QSizeF size;
    QImage image;    // ratio 1
    QImage image2x;  // ratio 2
};

struct Glyphs {
    std::map<std::string, Glyph> images;  // names that did not load are left out
    double slotWidth = 0;
};

// The symbols at the font's size; the slot fits the widest of them.
Glyphs makeGlyphs(const std::vector<std::string>& names, const QFont& font);

// The width of the widest text in the font, rounded up; 0 for none.
double widestTextWidth(const std::vector<std::string>& texts, const QFont& font);

QString qText(const std::string& text);

// The ink of one image: everything in the panel's ink for a normal status;
// else the value still in the panel's ink (its label colour, readable on
// it) and the rest in the status colour for the panel's look.
struct Ink {
    bool isTemplate = true;
    QColor text;
    QColor graphic;
};
Ink inkFor(StatusLevel status, const PanelInk& panel);

// A transparent image `size` points large at `scale`, drawn by `draw` with an
// antialiasing painter in points.
QImage renderImage(const QSizeF& size, qreal scale, const std::function<void(QPainter&)>& draw);

// The flip from item coordinates (origin bottom-left) into the painter's.
QRectF toQt(const LayoutRect& rect, double imageHeight);
QPointF toQt(const LayoutPoint& point, double imageHeight);

// Draws the glyph centred in the graphic slot, tinted unless the ink is a
// template; returns its box (where the badge goes).
LayoutRect drawGlyph(QPainter& painter, double imageHeight, const Glyph& glyph,
                     const LayoutRect& graphic, const Ink& ink, qreal scale);

// The status dot at the box's top-right corner.
void drawBadge(QPainter& painter, double imageHeight, const LayoutRect& box, const QColor& color);

// The pie style: its circle stroked and its wedge filled in `ink`.
void drawPie(QPainter& painter, double imageHeight, const StatusItemLayout::Pie& pie,
             const QColor& ink);

// Draws a text whose box has its bottom-left corner at `origin`.
void drawText(QPainter& painter, double imageHeight, const QFont& font, const QString& text,
              LayoutPoint origin, const QColor& color);

}  // namespace quillmere::StatusItemDrawing
