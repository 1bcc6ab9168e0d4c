#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

#include <memory>
#include <vector>

#include "App/MenuBar/PanelInk.h"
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

    // The panel the images are seen on: template images are drawn in its
    // ink (black unless a host that does not recolour images asks for its
    // panel's), status colours are resolved for its look.
    void setPanelInk(const PanelInk& ink);
    const PanelInk& panelInk() const { return panelInk_; }
    // The colour template images are drawn in.
    const QColor& templateInk() const { return templateInk_; }

private:
    PanelInk panelInk_;
    QColor templateInk_ = Qt::black;
};

// The picture with the panel ink's outline under everything drawn, where the
// ink has one; the same picture otherwise.
ItemImage outlined(const ItemImage& picture, const PanelInk& ink);

// The renderer of a style: a graphic and the value side by side for
// glyph-and-value, sparkline, bar and pie; two stacked lines for two-line.
std::unique_ptr<StatusItemRenderer> makeRenderer(const RendererSpec& spec, ItemStyle style);

}  // namespace quillmere
