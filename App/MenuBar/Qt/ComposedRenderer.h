#pragma once

#include <QFont>

#include "App/MenuBar/Qt/StatusItemDrawing.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/StatusItemLayout.h"

namespace quillmere {

// A graphic on the left (a symbol, a sparkline, a bar or a pie) and the value
// right-aligned after it, in the menu-bar font.
class ComposedRenderer final : public StatusItemRenderer {
public:
    using Graphic = StatusItemLayout::Graphic;

    // `glyph` loads the module's symbol; the other graphics have fixed widths.
    ComposedRenderer(const RendererSpec& spec, Graphic graphic);

    QSizeF size() const override { return size_; }
    ItemImage image(const ItemContent& content) const override;

    Graphic graphic() const { return graphic_; }
    double graphicWidth() const { return graphicWidth_; }
    // The width of the widest value text.
    double textWidth() const { return textWidth_; }

    // Draws the content at the painter's origin, `size()` large.
    void draw(QPainter& painter, const ItemContent& content, qreal scale) const;

private:
    QSizeF size_;
    Graphic graphic_;
    QFont font_;
    double graphicWidth_ = 0;
    double textWidth_ = 0;
    StatusItemDrawing::Glyphs glyphs_;
};

}  // namespace quillmere
