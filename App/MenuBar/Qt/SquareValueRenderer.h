#pragma once

#include <QFont>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/StatusItemLayout.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/SparklineLevels.h"

namespace quillmere {

// An item drawn into one square cell, for trays that show every item in a
// square. What the cell shows depends on its side (squareCellContent): the
// item's symbol alone in a small cell; else a short caption ("CPU") over the
// value, drawn as large as the cell allows with its unit smaller beside it,
// or over the style's graphic (sparkline, bar, pie); two-line items with
// both values stack them, each after its line's mark. A status other than
// normal adds the badge in its colour and colours the symbol and graphics;
// texts keep the panel's ink so they stay readable. Main thread only.
class SquareValueRenderer final : public StatusItemRenderer {
public:
    static constexpr double smallestTextSize = 7;
    // The cell the panels we know give an item by default.
    static constexpr double defaultSide = statusBarThickness;

    // The other cells trays give, drawn for trays that take the picture
    // nearest their cell's size.
    static constexpr std::array<double, 3> otherTraySides{16, 24, 32};

    // `caption` names the item over its value (squareCaption); `side` is the
    // cell's side in pixels. Each of `otherSides` adds a picture drawn for a
    // cell of that side to every image (ItemImage::otherSizes).
    SquareValueRenderer(const RendererSpec& spec, ItemStyle style, std::string caption,
                        double side = defaultSide, const std::vector<double>& otherSides = {});

    QSizeF size() const override { return {side_, side_}; }
    ItemImage image(const ItemContent& content) const override;

    // The pixel sizes of the value's number, of a stacked line's number and
    // of the caption; 0 where the cell draws none.
    double textSize() const { return valueSize_; }
    double lineTextSize() const { return lineSize_; }
    double captionSize() const { return captionSize_; }

    // What the cell shows of this content.
    SquareCellContent contentFor(const ItemContent& content) const;

    // The left `width` points of a wide picture at both densities: the
    // graphic slot of a composed item, with its badge.
    static ItemImage leftPart(const ItemImage& wide, double width);
    // A symbol alone in its slot (and the badge), in the status colour when
    // the status is not normal; empty images when the symbol does not load.
    static ItemImage symbolImage(const std::string& name, StatusLevel status,
                                 const PanelInk& panelInk);

    // How wide the graphic slot of a composed item is with its badge, which
    // reaches a point past the slot.
    static double graphicSlotWithBadge(const ComposedRenderer& renderer);

private:
    void draw(QPainter& painter, const ItemContent& content) const;
    // The number and its smaller unit, centred in `area` (bottom-up), after
    // the mark when there is one.
    void drawValue(QPainter& painter, const std::string& text, const LayoutRect& area,
                   double numberSize, const std::string& mark) const;
    void drawCaption(QPainter& painter, bool badged) const;
    void drawGraphic(QPainter& painter, const ItemContent& content, const LayoutRect& area,
                     const QColor& ink) const;
    // False when no symbol of the item loads.
    bool drawSymbol(QPainter& painter, const ItemContent& content, const QColor& ink) const;

    RendererSpec spec_;
    ItemStyle style_;
    std::string caption_;
    double side_;
    StatusItemLayout::SquareCell cell_;
    QFont font_;  // the family and weight of every text; sized when drawn
    double valueSize_ = 0;
    double lineSize_ = 0;
    double markSize_ = 0;
    double captionSize_ = 0;
    std::vector<std::unique_ptr<SquareValueRenderer>> otherSides_;
};

}  // namespace quillmere
