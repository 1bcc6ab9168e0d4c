#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

#include <memory>
#include <vector>

#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/RendererSpec.h"

namespace quillmere {

// One status-item image at both pixel densities. A template image is drawn in
// one ink only (the renderer's template ink), so a host may recolour it for
// its panel; an image with a status colour is drawn as it should be seen.
struct ItemImage {
    QImage image;    // device pixel ratio 1
    QImage image2x;  // device pixel ratio 2, the same logical size
    // The picture drawn anew for other cell sizes (ratio 1), for trays that
    // take the size nearest their cell; none from most renderers.
    std::vector<QImage> otherSizes;
    bool isTemplate = true;
};

// Turns an item's content into the image a status item shows. The size is
// fixed when the renderer is made, from the widest texts and every symbol its
// spec lists, so an item keeps its length whatever value it shows; a new
// style means a new renderer. Main thread only.
class StatusItemRenderer {
public:
    virtual ~StatusItemRenderer() = default;

    // The size of every image, in points.
    virtual QSizeF size() const = 0;

    // A new image of the content.
    virtual ItemImage image(const ItemContent& content) const = 0;

    // The colour template images are drawn in: black, unless a host that does
    // not recolour images asks for its panel's ink.
    void setTemplateInk(const QColor& ink) { templateInk_ = ink; }
    const QColor& templateInk() const { return templateInk_; }

private:
    QColor templateInk_ = Qt::black;
};

// The renderer of a style: a graphic and the value side by side for
// glyph-and-value, sparkline, bar and pie; two stacked lines for two-line.
std::unique_ptr<StatusItemRenderer> makeRenderer(const RendererSpec& spec, ItemStyle style);

}  // namespace quillmere
