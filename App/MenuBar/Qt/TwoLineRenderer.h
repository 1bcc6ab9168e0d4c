#pragma once

#include <QFont>

#include <string>
#include <vector>

#include "App/MenuBar/Qt/StatusItemDrawing.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"

namespace quillmere {

// Two stacked lines in the small menu-bar font, value above and secondary
// below, each after its optional prefix ("↑", "↓"), optionally after a
// symbol. With a symbol and no secondary value the value stands alone in the
// larger font.
class TwoLineRenderer final : public StatusItemRenderer {
public:
    explicit TwoLineRenderer(const RendererSpec& spec);

    QSizeF size() const override { return size_; }
    ItemImage image(const ItemContent& content) const override;

    double prefixWidth() const { return prefixWidth_; }
    double glyphWidth() const { return glyphs_.slotWidth; }

    void draw(QPainter& painter, const ItemContent& content, qreal scale) const;

private:
    QSizeF size_;
    QFont font_;
    QFont singleFont_;
    std::vector<std::string> prefixes_;
    double prefixWidth_ = 0;
    StatusItemDrawing::Glyphs glyphs_;
};

}  // namespace quillmere
