#include "App/MenuBar/Qt/SniStatusItemHost.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QTimer>

#include <algorithm>

#include "App/MenuBar/PopoverPlacement.h"
#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/ShellOverview.h"
#include "App/MenuBar/Qt/SquareValueRenderer.h"
#include "App/MenuBar/Qt/StatusItemDrawing.h"
#include "DesignSystem/Qt/SymbolImages.h"

namespace quillmere {

namespace {

QImage symbolImage(const std::optional<std::string>& symbol, const QColor& ink) {
    if (!symbol) {
        return {};
    }
    const auto image = SymbolImages::load(*symbol, 16);
    if (!image) {
        return {};
    }
    return SymbolImages::tinted(*image, ink);
}

DBusMenuNode nodeOf(const TrayMenuEntry& entry, const QColor& symbolInk) {
    if (entry.kind == TrayMenuEntry::Kind::separator) {
        DBusMenuNode node = DBusMenuNode::separator();
        node.visible = entry.visible;
        return node;
    }
    DBusMenuNode node;
    node.key = QString::fromStdString(entry.id);
    // dbusmenu labels take '_' as a mnemonic mark; doubled it stands for itself.
    node.label = QString::fromStdString(entry.title).replace(QLatin1Char('_'), QStringLiteral("__"));
    node.enabled = entry.enabled;
    node.visible = entry.visible;
    node.checked = entry.checked;
    node.shortcutKey = QString::fromStdString(entry.keyEquivalent);
    node.icon = symbolImage(entry.symbol, symbolInk);
    node.iconDescription = QString::fromStdString(entry.symbolDescription);
    if (entry.kind == TrayMenuEntry::Kind::action) {
        node.action = entry.action;
    }
    for (const TrayMenuEntry& child : entry.children) {
        node.children.push_back(nodeOf(child, symbolInk));
    }
    return node;
}

void fillFrom(QMenu& target, const std::vector<TrayMenuEntry>& entries) {
    for (const TrayMenuEntry& entry : entries) {
        if (entry.kind == TrayMenuEntry::Kind::separator) {
            if (entry.visible) {
                target.addSeparator();
            }
            continue;
        }
        // Plain text: '&' would otherwise mark a mnemonic.
        const QString title = QString::fromStdString(entry.title).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (entry.kind == TrayMenuEntry::Kind::submenu) {
            QMenu* submenu = target.addMenu(title);
            submenu->setEnabled(entry.enabled);
            submenu->menuAction()->setVisible(entry.visible);
            fillFrom(*submenu, entry.children);
            continue;
        }
        QAction* action = target.addAction(title);
        action->setEnabled(entry.enabled);
        action->setVisible(entry.visible);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(*entry.checked);
        }
        if (!entry.keyEquivalent.empty()) {
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(entry.keyEquivalent).toUpper()));
        }
        const QImage icon = symbolImage(entry.symbol, target.palette().color(QPalette::WindowText));
        if (!icon.isNull()) {
            action->setIcon(QIcon(QPixmap::fromImage(icon)));
        }
        if (entry.action) {
            QObject::connect(action, &QAction::triggered, action, [run = entry.action] { run(); },
                             Qt::QueuedConnection);
        }
    }
}

}  // namespace

std::vector<DBusMenuNode> dbusMenuOf(const TrayMenu& menu, const QColor& symbolInk) {
    std::vector<DBusMenuNode> nodes;
    nodes.reserve(menu.entries.size());
    for (const TrayMenuEntry& entry : menu.entries) {
        nodes.push_back(nodeOf(entry, symbolInk));
    }
    return nodes;
}

void fillQMenu(QMenu& target, const TrayMenu& menu) { fillFrom(target, menu.entries); }

SniStatusItemHost::SniStatusItemHost(std::shared_ptr<SniTray> tray,
                                     const StatusItemIdentity& identity,
                                     StatusItemPresentation presentation, PanelInk panelInk)
    : tray_(std::move(tray)),
      item_(std::make_unique<SniStatusItem>(tray_->busAddress(),
                                            QString::fromStdString(identity.id))),
      identity_(identity),
      presentation_(presentation),
      panelInk_(panelInk),
      accessibilityName_(identity.title) {
    item_->setTitle(QString::fromStdString(identity.title));
    item_->setToolTip(QString::fromStdString(identity.title), QString());
    // Only an item beside which the value stands offers a label: a tray that
    // finds one, even empty, may draw it instead of the picture (MATE's).
    item_->setLabelOffered(presentation_ == StatusItemPresentation::iconAndLabel);
    const std::string_view category = trayCategoryName(trayCategoryOf(identity.id));
    item_->setCategory(QString::fromLatin1(category.data(), static_cast<qsizetype>(category.size())));
    item_->onActivate = [this](int x, int y) { click(StatusItemButton::primary, x, y); };
    item_->onSecondaryActivate = [this](int x, int y) { click(StatusItemButton::middle, x, y); };
    item_->onContextMenu = [this](int x, int y) { click(StatusItemButton::secondary, x, y); };
    item_->menu().onAboutToShow = [this] { exportMenu(); };
    // Fresh for the panel that just took the item: the menu may have changed
    // while the item was off the bus, or its owner was not yet set up.
    item_->onRegistration = [this](TrayAnswer answer) {
        tray_->answered(identity_.id, answer);
        if (answer == TrayAnswer::accepted) {
            exportMenu();
            // The tray set the item's Title to register it.
            publishAccessibility();
        }
    };
    item_->onHostRead = [this] { tray_->read(identity_.id); };
    tray_->add(identity_.id, *item_);
    syncSoon();
}

SniStatusItemHost::~SniStatusItemHost() {
    *alive_ = false;
    if (auto registry = registry_.lock()) {
        registry->erase(this);
    }
    tray_->remove(identity_.id);
    // Nothing reaches this host from the item any more; the item itself
    // stays with the tray until it has left the bus.
    item_->onActivate = nullptr;
    item_->onSecondaryActivate = nullptr;
    item_->onContextMenu = nullptr;
    item_->onRegistration = nullptr;
    item_->onHostRead = nullptr;
    item_->menu().onAboutToShow = nullptr;
    tray_->depart(std::move(item_));
}

void SniStatusItemHost::joinRegistry(std::shared_ptr<Registry> registry) {
    registry->insert(this);
    registry_ = registry;
}

void SniStatusItemHost::setPanelInk(const PanelInk& ink) {
    if (ink == panelInk_) {
        return;
    }
    panelInk_ = ink;
    if (wide_) {
        wide_->setPanelInk(ink);
    }
    if (square_) {
        square_->setPanelInk(ink);
    }
    symbolImages_.clear();
    if (auto events = events_.lock()) {
        events->appearanceChanged();
    }
}

void SniStatusItemHost::setPresentation(StatusItemPresentation presentation, const PanelInk& ink) {
    if (presentation == presentation_) {
        setPanelInk(ink);
        return;
    }
    presentation_ = presentation;
    panelInk_ = ink;
    item_->setLabelOffered(presentation_ == StatusItemPresentation::iconAndLabel);
    if (wide_) {
        setRenderer(spec_, style_);
    }
    exportMenu();
    if (auto events = events_.lock()) {
        events->appearanceChanged();
    }
}

void SniStatusItemHost::setShortcutKeyNames(DBusMenuExporter::ShortcutKeyNames names) {
    if (names == item_->menu().shortcutKeyNames()) {
        return;
    }
    item_->menu().setShortcutKeyNames(names);
    exportMenu();
}

void SniStatusItemHost::setCellSide(std::optional<int> side) {
    if (side == cellSide_) {
        return;
    }
    cellSide_ = side;
    if (wide_) {
        setRenderer(spec_, style_);
    }
    if (auto events = events_.lock()) {
        events->appearanceChanged();
    }
}

void SniStatusItemHost::setEvents(std::weak_ptr<Events> events) {
    events_ = std::move(events);
    exportMenu();
}

void SniStatusItemHost::setRenderer(const RendererSpec& spec, ItemStyle style) {
    spec_ = spec;
    style_ = style;
    wide_ = makeRenderer(spec, style);
    wide_->setPanelInk(panelInk_);
    square_.reset();
    graphicWidth_ = 0;
    symbol_.reset();
    symbolImages_.clear();
    if (auto* composed = dynamic_cast<ComposedRenderer*>(wide_.get())) {
        graphicWidth_ = SquareValueRenderer::graphicSlotWithBadge(*composed);
    } else if (presentation_ == StatusItemPresentation::iconAndLabel && !spec.symbols.empty()) {
        // Two lines without a graphic of their own: beside the label the
        // module's symbol says what the values are.
        const ItemImage probe = SquareValueRenderer::symbolImage(spec.symbols.front(), StatusLevel::normal, panelInk_);
        if (!probe.image.isNull()) {
            symbol_ = spec.symbols.front();
            graphicWidth_ = probe.image.width();
        }
    }
    const bool needsSquare = presentation_ == StatusItemPresentation::squareValue ||
                             (presentation_ == StatusItemPresentation::iconAndLabel && graphicWidth_ <= 0);
    if (needsSquare) {
        // Square cells come in several sizes: each tray takes the nearest,
        // unless it says which it draws.
        const bool cellKnown = presentation_ == StatusItemPresentation::squareValue && cellSide_;
        const std::vector<double> otherSides =
            presentation_ == StatusItemPresentation::squareValue && !cellKnown
                ? std::vector<double>(SquareValueRenderer::otherTraySides.begin(),
                                      SquareValueRenderer::otherTraySides.end())
                : std::vector<double>{};
        square_ = std::make_unique<SquareValueRenderer>(
            spec, style, squareCaption(identity_.id),
            cellKnown ? *cellSide_ : SquareValueRenderer::defaultSide, otherSides);
        square_->setPanelInk(panelInk_);
    }
    item_->setLabel(QString(), presentation_ == StatusItemPresentation::iconAndLabel
                                   ? QString::fromStdString(itemLabelGuide(spec, style))
                                   : QString());
}

double SniStatusItemHost::rendererWidth() const {
    if (square_) {
        return square_->size().width();
    }
    if (!wide_) {
        return 0;
    }
    return presentation_ == StatusItemPresentation::iconAndLabel ? graphicWidth_ : wide_->size().width();
}

ItemImage SniStatusItemHost::pictureOf(const ItemContent& content) const {
    if (square_) {
        return square_->image(content);
    }
    if (symbol_) {
        // The symbol changes only with the status: drawn once for each.
        auto found = symbolImages_.find(content.status);
        if (found == symbolImages_.end()) {
            found = symbolImages_.emplace(content.status,
                                          SquareValueRenderer::symbolImage(*symbol_, content.status, panelInk_)).first;
        }
        return found->second;
    }
    const ItemImage wide = wide_->image(content);
    if (presentation_ == StatusItemPresentation::iconAndLabel) {
        return SquareValueRenderer::leftPart(wide, graphicWidth_);
    }
    return wide;
}

void SniStatusItemHost::draw(const ItemContent& content) {
    if (!wide_ || removed_) {
        return;
    }
    item_->setImage(outlined(pictureOf(content), panelInk_));
    if (presentation_ == StatusItemPresentation::iconAndLabel) {
        item_->setLabel(QString::fromStdString(itemLabel(content, spec_, style_)),
                        QString::fromStdString(itemLabelGuide(spec_, style_)));
    }
}

void SniStatusItemHost::setAccessibilityLabel(const std::string& label) {
    accessibilityLabel_ = label;
    publishAccessibility();
}

void SniStatusItemHost::setAccessibilityName(const std::string& name) {
    accessibilityName_ = name;
    publishAccessibility();
}

void SniStatusItemHost::publishAccessibility() {
    // The tool tip is what most trays read out and show; GNOME's names the
    // item by its picture's description, or by its Title when it has none.
    // Beside a label GNOME's extension builds the picture again whenever the
    // description changes, and reads the tool tip again on every change
    // without showing it: there the item has no description, the tool tip
    // names it, and the Title, which the shell reads only to name the item,
    // says it all ("CPU 52 percent"), which a screen reader then hears.
    const QString title = QString::fromStdString(identity_.title);
    if (presentation_ == StatusItemPresentation::iconAndLabel) {
        item_->setToolTip(title, QString::fromStdString(accessibilityName_));
        item_->setAccessibleDescription(QString());
        item_->setTitle(accessibilityLabel_.empty() ? title
                                                    : QString::fromStdString(accessibilityLabel_));
        return;
    }
    item_->setToolTip(title, QString::fromStdString(accessibilityLabel_));
    item_->setAccessibleDescription(QString::fromStdString(accessibilityLabel_));
}

bool SniStatusItemHost::isShown() const {
    return visible_ && !removed_ && tray_->shows(identity_.id);
}

void SniStatusItemHost::checkShown() {
    const bool shown = isShown();
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (auto events = events_.lock()) {
        events->shownChanged();
    }
}

void SniStatusItemHost::setPopoverShown(bool shown) {
    // The tray shows the tool tip under the pointer, which rests on the item
    // the popover opened from, or on another of ours: over the popover's top.
    tray_->setPopoverShown(identity_.id, shown);
}

void SniStatusItemHost::setVisible(bool visible) {
    if (removed_ || visible == visible_) {
        return;
    }
    visible_ = visible;
    shown_ = isShown();
    // It leaves the bus next turn: the placeholder its controller now draws
    // would reach the tray only to be asked for after the item left.
    item_->setLeaving(!visible);
    syncSoon();
    if (auto events = events_.lock()) {
        events->visibilityChanged(visible);
    }
}

void SniStatusItemHost::syncSoon() {
    QTimer::singleShot(0, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            tray_->setShown(identity_.id, visible_ && !removed_);
        }
    });
}

void SniStatusItemHost::click(StatusItemButton button, int x, int y) {
    StatusItemClick click;
    click.button = button;
    // Trays that do not know where the item is send 0,0; others a point that
    // is not always on the screen (their TrayHostProfile says).
    std::optional<PopoverAnchor> point;
    if (x != 0 || y != 0) {
        point = PopoverAnchor{static_cast<double>(x), static_cast<double>(y)};
    }
    std::optional<PopoverAnchor> pointer;
    if (const std::optional<ScreenPoint> at = tray_->pointer()) {
        pointer = PopoverAnchor{static_cast<double>(at->x), static_cast<double>(at->y)};
    }
    const TrayHostProfile& profile = trayHostProfile(tray_->host().value_or(TrayHost::other));
    if (const std::optional<PopoverAnchor> place =
            PopoverPlacement::clickPlace(profile.activatePoint, point, pointer)) {
        click.anchor = ScreenPoint{static_cast<int>(place->x), static_cast<int>(place->y)};
    }
    lastAnchor_ = click.anchor;
    auto deliver = [events = events_, click] {
        if (auto live = events.lock()) {
            live->clicked(click);
        }
    };
    if (profile.leavesOverviewFirst) {
        tray_->overview().leaveThen(std::move(deliver));
    } else {
        deliver();
    }
}

void SniStatusItemHost::exportMenu() {
    auto events = events_.lock();
    // An item that is leaving tells its tray nothing more; shown again, it
    // exports the menu once the tray has taken it.
    if (!events || !visible_ || removed_) {
        return;
    }
    const bool optionHeld = (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    item_->menu().setMenu(dbusMenuOf(events->menu(optionHeld), ink));
}

void SniStatusItemHost::menuChanged() { exportMenu(); }

void SniStatusItemHost::showMenu(const TrayMenu& menu) {
    // The tray shows its copy on a right click; we get here when it asks us
    // to (ContextMenu) or through the "Show Menu" action, and show our own.
    item_->menu().setMenu(dbusMenuOf(menu, QGuiApplication::palette().color(QPalette::WindowText)));
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    QMenu popup;
    fillQMenu(popup, menu);
    const QPoint at = lastAnchor_ ? QPoint(lastAnchor_->x, lastAnchor_->y) : QCursor::pos();
    popup.exec(at);
}

void SniStatusItemHost::remove() {
    removed_ = true;
    shown_ = false;
    item_->setLeaving(true);
    tray_->setShown(identity_.id, false);
}

SniStatusBarHost::SniStatusBarHost(QString busAddress, StatusItemPresentation presentation,
                                   PanelInk panelInk, TrayWatcherProcess::Reader processOf,
                                   TrayHost desktopHost, std::shared_ptr<CurrentTrayHost> current)
    : tray_(std::make_shared<SniTray>(std::move(busAddress), std::move(processOf), desktopHost,
                                      current)),
      presentation_(presentation),
      panelInk_(panelInk) {
    // The items hear when the tray takes them in or lets them go.
    tray_->onShowingChanged = [items = std::weak_ptr<SniStatusItemHost::Registry>(items_)] {
        const auto live = items.lock();
        if (!live) {
            return;
        }
        const SniStatusItemHost::Registry copy = *live;
        for (SniStatusItemHost* item : copy) {
            if (live->count(item) != 0) {
                item->checkShown();
            }
        }
    };
    if (current) {
        following_ = current->observe(
            WeakObserver{alive_, [this, weak = std::weak_ptr<CurrentTrayHost>(current)] {
                             if (const auto live = weak.lock()) {
                                 serve(live->get());
                             }
                         }});
    }
}

std::unique_ptr<StatusItemHost> SniStatusBarHost::addItem(const StatusItemIdentity& identity) {
    auto item = std::make_unique<SniStatusItemHost>(tray_, identity, presentation_, panelInk_);
    item->setShortcutKeyNames(shortcutKeyNames_);
    item->setCellSide(cellSide_);
    item->joinRegistry(items_);
    return item;
}

template <class Tell>
void SniStatusBarHost::tellItems(const Tell& tell) {
    // Each item is looked up again before it is told.
    const SniStatusItemHost::Registry items = *items_;
    for (SniStatusItemHost* item : items) {
        if (items_->count(item) != 0) {
            tell(*item);
        }
    }
}

void SniStatusBarHost::setShortcutKeyNames(DBusMenuExporter::ShortcutKeyNames names) {
    shortcutKeyNames_ = names;
    tellItems([names](SniStatusItemHost& item) { item.setShortcutKeyNames(names); });
}

void SniStatusBarHost::setPanelInk(const PanelInk& ink) {
    panelInk_ = ink;
    tellItems([&ink](SniStatusItemHost& item) { item.setPanelInk(ink); });
}

void SniStatusBarHost::setTrayCellSide(std::optional<int> side) {
    cellSide_ = side;
    tellItems([side](SniStatusItemHost& item) { item.setCellSide(side); });
}

void SniStatusBarHost::setDarkAppearance(bool) {
    // The menus' symbols follow the app's look; the pictures keep the panel's ink.
    tellItems([](SniStatusItemHost& item) { item.menuChanged(); });
}

void SniStatusBarHost::serve(TrayHost host) {
    const TrayHostProfile& profile = trayHostProfile(host);
    presentation_ = profile.presentation;
    tellItems([this](SniStatusItemHost& item) { item.setPresentation(presentation_, panelInk_); });
    setShortcutKeyNames(profile.keyNames);
}

}  // namespace quillmere
