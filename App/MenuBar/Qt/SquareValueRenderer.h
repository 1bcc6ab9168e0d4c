#pragma once

#include <QFont>

#include <memory>
#include <optional>

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/Models/ItemStyle.h"

namespace quillmere {

// An item drawn into one square the height of the panel, for trays that
// show every item in a square cell. The value styles draw the value text
// itself, as large as the usual values allow (never below 8 px; the widest
// ones are narrowed to fit); two-line items stack their two values, and an
// item with a stacked symbol (sensors) shows its value alone, centred,
// while it has no second one; the sparkline fills the square and the bar
// and pie stand in its middle. A status other than normal adds the badge in its
// colour, as on the wide item, and colours the graphics; value texts keep
// the panel's ink so they stay readable. Main thread only.
class SquareValueRenderer final : public StatusItemRenderer {
public:
    static constexpr double smallestTextSize = 8;

    SquareValueRenderer(const RendererSpec& spec, ItemStyle style);

    QSizeF size() const override { return size_; }
    ItemImage image(const ItemContent& content) const override;

    // The pixel size the value texts are drawn at; 0 for the graphic styles.
    double textSize() const { return textSize_; }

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
    void draw(QPainter& painter, const ItemContent& content, qreal scale) const;

    ItemStyle style_;
    QSizeF size_;
    QFont font_;
    double textSize_ = 0;
    // Two lines only: the font of a value that stands alone, or none when
    // the item has no stacked symbol and a missing line shows the dash.
    std::optional<QFont> singleFont_;
    // Draws the bar and the pie, whose slots are cut out of its picture.
    std::unique_ptr<ComposedRenderer> composed_;
};

}  // namespace quillmere
