/*
 * Draws one tray item centred on a rounded plate in a chosen style. The constructor calls setStyle
 * to make the renderer, which sizeHint and paintEvent then use without a null check. A changed
 * style replaces the renderer and asks for a new layout and a repaint, a changed opacity for a
 * repaint alone.
 */
#include "App/Shell/Qt/MenuBarStylePreview.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "App/MenuBar/Qt/SquareValueRenderer.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/Shell/MenuBarStyleSample.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Surface.h"

namespace quillmere {

MenuBarStylePreview::MenuBarStylePreview(MenuBarModule module, ItemStyle style, QWidget* parent,
                                         StatusItemPresentation presentation)
    : QWidget(parent), module_(module), style_(style), presentation_(presentation) {
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setStyle(style);
}

// Defaulted here because the header only forward-declares StatusItemRenderer, and unique_ptr needs
// the full type to delete it.
MenuBarStylePreview::~MenuBarStylePreview() = default;

void MenuBarStylePreview::setStyle(ItemStyle style) {
    // The constructor has already stored this same style, so the null renderer_ is what lets its
    // first call through.
    if (renderer_ && style == style_) {
        return;
    }
    style_ = style;
    if (presentation_ == StatusItemPresentation::squareValue) {
        renderer_ = std::make_unique<SquareValueRenderer>(rendererSpec(module_), style_,
                                                          squareCaption(rawValue(module_)));
    } else {
        renderer_ = makeRenderer(rendererSpec(module_), style_);
    }
    updateGeometry();
    update();
}

void MenuBarStylePreview::setOpacity(double opacity) {
    if (opacity != opacity_) {
        opacity_ = opacity;
        update();
    }
}

QSize MenuBarStylePreview::sizeHint() const {
    const QSizeF item = renderer_->size();
    // Rounded up so the item fits whole: a width of 40.2 gives 41 + 2 * 8 = 57.
    return {static_cast<int>(std::ceil(item.width())) + 2 * horizontalPadding,
            static_cast<int>(std::ceil(item.height())) + 2 * verticalPadding};
}

void MenuBarStylePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the plate is filled, so plate and item dim together.
    p.setOpacity(opacity_);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), plateRadius, plateRadius);
    p.fillPath(plate, toQColor(Theme::Surface::track()));

    const ItemImage drawn = renderer_->image(MenuBarStyleSample::sampleContent(module_));
    // A ratio of exactly 1.5 still takes the 1x image; 2 takes image2x.
    const bool sharp = devicePixelRatioF() > 1.5;
    QImage image = sharp ? drawn.image2x : drawn.image;
    // A template image takes the text colour, as the tray would tint it.
    if (drawn.isTemplate) {
        image = SymbolImages::tinted(image, PopoverText::color(PopoverText::Tone::primary));
        image.setDevicePixelRatio(sharp ? 2 : 1);
    }
    const QSizeF size = renderer_->size();
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    p.drawImage(QRectF(origin, size), image);
}

}  // namespace quillmere
