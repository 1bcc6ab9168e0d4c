/*
 * Shows status items as square icons in the system tray, through QSystemTrayIcon. The bar host
 * makes the items and enters each in a shared set of raw pointers, by which a change of panel ink
 * reaches them; an item leaves the set when it is destroyed. An item turns tray activations into
 * clicks for its event sink, fills its context menu from the same sink, and paints with a renderer
 * that setRenderer() must have made first. It holds both the sink and the set weakly, so either
 * may go before it.
 */
#include "App/MenuBar/Qt/TrayIconStatusItemHost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/Qt/SquareValueRenderer.h"

namespace quillmere {

TrayIconStatusItemHost::TrayIconStatusItemHost(const StatusItemIdentity& identity,
                                               PanelInk panelInk)
    : caption_(squareCaption(identity.id)), panelInk_(panelInk) {
    icon_.setToolTip(QString::fromStdString(identity.title));
    // The icon is sender and context at once, so the connection with its captured `this` ends when
    // the member icon_ is destroyed.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                     [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
    // The tray opens this menu on a right click; it is filled just before.
    QObject::connect(&contextMenu_, &QMenu::aboutToShow, &contextMenu_, [this] { rebuildMenu(); });
    icon_.setContextMenu(&contextMenu_);
    icon_.show();
}

TrayIconStatusItemHost::~TrayIconStatusItemHost() {
    icon_.hide();
    // The item belongs to the caller of addItem() and may outlive the bar host; the set is then
    // gone and there is nothing to leave.
    if (auto registry = registry_.lock()) {
        registry->erase(this);
    }
}

void TrayIconStatusItemHost::joinRegistry(std::shared_ptr<Registry> registry) {
    registry->insert(this);
    registry_ = registry;
}

void TrayIconStatusItemHost::setPanelInk(const PanelInk& ink) {
    if (ink == panelInk_) {
        return;
    }
    panelInk_ = ink;
    if (renderer_) {
        renderer_->setPanelInk(ink);
    }
    // Nothing here repaints the icon: the old pixmaps stay until the sink calls draw() again.
    if (auto events = events_.lock()) {
        events->appearanceChanged();
    }
}

void TrayIconStatusItemHost::setRenderer(const RendererSpec& spec, ItemStyle style) {
    renderer_ = std::make_unique<SquareValueRenderer>(spec, style, caption_);
    // setPanelInk() reaches only the renderer that exists at that moment, so a new one must be
    // given the current ink.
    renderer_->setPanelInk(panelInk_);
}

double TrayIconStatusItemHost::rendererWidth() const { return renderer_ ? renderer_->size().width() : 0; }

void TrayIconStatusItemHost::setVisible(bool visible) {
    // After remove() the icon must not come back, and a repeated value must not be announced as a
    // change.
    if (removed_ || visible == visible_) {
        return;
    }
    visible_ = visible;
    icon_.setVisible(visible);
    if (auto events = events_.lock()) {
        events->visibilityChanged(visible);
    }
}

void TrayIconStatusItemHost::draw(const ItemContent& content) {
    if (!renderer_ || removed_) {
        return;
    }
    const ItemImage image = outlined(renderer_->image(content), panelInk_);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image.image));
    icon.addPixmap(QPixmap::fromImage(image.image2x));
    icon_.setIcon(icon);
}

void TrayIconStatusItemHost::setAccessibilityLabel(const std::string& label) {
    icon_.setToolTip(QString::fromStdString(label));
}

void TrayIconStatusItemHost::rebuildMenu() {
    contextMenu_.clear();
    if (auto events = events_.lock()) {
        // Asks the window system for the keys held now; keyboardModifiers() would give the state
        // at the last event Qt received, which may be out of date.
        const bool optionHeld = (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
        fillQMenu(contextMenu_, events->menu(optionHeld));
    }
}

void TrayIconStatusItemHost::showMenu(const TrayMenu& menu) {
    // exec() returns only once the menu has closed, so the popup can live on the stack.
    QMenu popup;
    fillQMenu(popup, menu);
    const QRect at = icon_.geometry();
    popup.exec(at.isEmpty() ? QCursor::pos() : at.bottomLeft());
}

void TrayIconStatusItemHost::activated(QSystemTrayIcon::ActivationReason reason) {
    auto events = events_.lock();
    if (!events) {
        return;
    }
    StatusItemClick click;
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            click.button = StatusItemButton::primary;
            break;
        case QSystemTrayIcon::MiddleClick:
            click.button = StatusItemButton::middle;
            break;
        default:
            return;  // the context menu is the tray's own business
    }
    const QRect at = icon_.geometry();
    if (!at.isEmpty()) {
        // The middle of the bottom edge. QRect's edges are inclusive: an icon at (100, 0) of 24 by
        // 24 gives (111, 23).
        click.anchor = ScreenPoint{at.center().x(), at.bottom()};
    } else {
        const QPoint pointer = QCursor::pos();
        click.anchor = ScreenPoint{pointer.x(), pointer.y()};
    }
    events->clicked(click);
}

// This is final, as removed_ is not cleared again: draw() and setVisible() do nothing from here
// on, and hasButton() turns false.
void TrayIconStatusItemHost::remove() {
    removed_ = true;
    icon_.hide();
}

ItemGeometry TrayIconStatusItemHost::measure() const {
    ItemGeometry geometry;
    const QRect frame = icon_.geometry();
    if (!visible_ || frame.isEmpty()) {
        return geometry;
    }
    geometry.itemFrame = LayoutRect{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())};
    // The icon's centre decides the screen. When it lies on none, screenFrame keeps its default
    // and the item still counts as visible.
    if (const QScreen* screen = QGuiApplication::screenAt(frame.center())) {
        const QRect s = screen->geometry();
        geometry.screenFrame = LayoutRect{double(s.x()), double(s.y()), double(s.width()), double(s.height())};
    }
    geometry.isVisible = true;
    return geometry;
}

std::unique_ptr<StatusItemHost> TrayIconStatusBarHost::addItem(const StatusItemIdentity& identity) {
    auto item = std::make_unique<TrayIconStatusItemHost>(identity, panelInk_);
    item->joinRegistry(items_);
    return item;
}

void TrayIconStatusBarHost::setPanelInk(const PanelInk& ink) {
    panelInk_ = ink;
    // A copy is walked, because setPanelInk() calls out to the items' sinks, which may add or
    // destroy items. If the sink of item A destroys item B, B is still in the copy but no longer
    // in items_, so count() keeps its dangling pointer from being used.
    const TrayIconStatusItemHost::Registry items = *items_;
    for (TrayIconStatusItemHost* item : items) {
        if (items_->count(item) != 0) {
            item->setPanelInk(panelInk_);
        }
    }
}

}  // namespace quillmere
