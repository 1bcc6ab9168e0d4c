#include "App/MenuBar/Qt/SniStatusItemHost.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/SquareValueRenderer.h"
#include "App/MenuBar/Qt/StatusItemDrawing.h"
#include "App/MenuBar/Qt/XfceTrayList.h"
#include "Core/LogSubsystem.h"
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

namespace {

const char* trayHostText(TrayHost host) {
    switch (host) {
        case TrayHost::gnomeShell:
            return "GNOME Shell";
        case TrayHost::xfcePanel:
            return "xfce4-panel";
        case TrayHost::lxqtPanel:
            return "lxqt-panel";
        case TrayHost::plasma:
            return "Plasma";
        case TrayHost::other:
            break;
    }
    return "another tray";
}

const char* behaviourText(const TrayBehaviour& behaviour) {
    if (behaviour.keepsOwnOrder) {
        return "keeps its own saved order, to which each new item of ours is added at its place";
    }
    if (behaviour.sortsByTitle) {
        return "sorts items by category, then title";
    }
    return behaviour.insertion == TrayInsertion::append ? "places new items last"
                                                        : "places new items first";
}

}  // namespace

SniTray::SniTray(QString busAddress, ProgramReader programOf, TrayHost desktopHost)
    : busAddress_(std::move(busAddress)),
      programOf_(programOf ? std::move(programOf) : ProgramReader(&SniTray::programOf)),
      desktopHost_(desktopHost),
      logger_(LogSubsystem::menuBar, "status-bar") {
    clock_.start();
    wake_ = new QTimer(&context_);
    wake_->setSingleShot(true);
    QObject::connect(wake_, &QTimer::timeout, &context_, [this] { step(); });
    static std::atomic<int> counter{0};
    connectionName_ = QStringLiteral("quillmere-sni-tray-%1").arg(counter.fetch_add(1));
    QDBusConnection bus =
        busAddress_.isEmpty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
            : QDBusConnection::connectToBus(busAddress_, connectionName_);
    xfceList_ = std::make_unique<XfceTrayList>(connectionName_);
    if (!bus.isConnected()) {
        // No bus, no tray: the items stay off it.
        return;
    }
    const QString service = QString::fromLatin1(SniStatusItem::watcherService);
    watcher_ =
        new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, &context_);
    QObject::connect(
        watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &context_,
        [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
    // The owner now; a change meanwhile arrives after this answer.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), &context_);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &context_,
                     [this](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QString> reply = *finished;
                         if (owner_.isEmpty() && !reply.isError()) {
                             ownerChanged(reply.value());
                         }
                     });
}

SniTray::~SniTray() {
    delete watcher_;
    xfceList_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

std::string SniTray::programOf(quint32 pid) {
    const QString process = QStringLiteral("/proc/%1/").arg(pid);
    QString program = QFileInfo(process + QStringLiteral("exe")).symLinkTarget();
    // An executable replaced on disk since it started.
    program.remove(QStringLiteral(" (deleted)"));
    if (program.isEmpty()) {
        QFile comm(process + QStringLiteral("comm"));
        if (comm.open(QIODevice::ReadOnly)) {
            program = QString::fromUtf8(comm.readAll()).trimmed();
        }
    }
    return program.toStdString();
}

void SniTray::add(const std::string& id, SniStatusItem& item) {
    items_[id] = &item;
    titles_[id] = item.title();
    order_.add(id);
}

void SniTray::remove(const std::string& id) {
    setShown(id, false);
    order_.remove(id);
    items_.erase(id);
    titles_.erase(id);
    placings_.erase(id);
}

void SniTray::setShown(const std::string& id, bool shown) {
    order_.setShown(id, shown);
    if (!shown) {
        if (auto found = items_.find(id); found != items_.end()) {
            found->second->setVisible(false);
        }
    }
    stepSoon();
}

void SniTray::answered(const std::string& id, TrayAnswer answer) {
    order_.answered(id, answer, now());
    stepSoon();
}

void SniTray::read(const std::string& id) {
    order_.read(id);
    stepSoon();
}

Duration SniTray::now() const {
    return Duration(clock_.nsecsElapsed());
}

void SniTray::ownerChanged(const QString& owner) {
    if (owner == owner_) {
        return;
    }
    owner_ = owner;
    host_.reset();
    order_.trayVanished();
    wake_->stop();
    if (owner.isEmpty()) {
        logger_.info("The tray watcher went away");
        return;
    }
    // Which program serves the watcher tells the tray's side.
    QDBusConnection bus(connectionName_);
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << owner;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), &context_);
    QObject::connect(
        pending, &QDBusPendingCallWatcher::finished, &context_,
        [this, owner](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (owner != owner_) {
                return;  // taken over again meanwhile
            }
            const QDBusPendingReply<quint32> reply = *finished;
            const std::string program = reply.isError() ? std::string() : programOf_(reply.value());
            const std::optional<TrayHost> known = trayHostOfProgram(program);
            host_ = known.value_or(desktopHost_);
            const TrayBehaviour behaviour = trayBehaviourOf(*host_);
            logger_.info("The tray watcher is served by {} ({}{}), which {}",
                         program.empty() ? "an unknown program" : program, trayHostText(*host_),
                         known ? "" : ", as the desktop says", behaviourText(behaviour));
            order_.trayAppeared(behaviour);
            stepSoon();
        });
}

void SniTray::stepSoon() {
    if (stepQueued_) {
        return;
    }
    stepQueued_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { step(); }, Qt::QueuedConnection);
}

void SniTray::step() {
    stepQueued_ = false;
    while (const std::optional<std::string> id = order_.next(now())) {
        const auto found = items_.find(*id);
        if (found == items_.end()) {
            order_.answered(*id, TrayAnswer::refused, now());
            continue;
        }
        SniStatusItem& item = *found->second;
        // Set before the item is on the bus: the tray reads it once.
        item.setTitle(QString::fromStdString(
            trayTitle(*order_.behaviour(), titles_[*id].toStdString())));
        if (host_ == TrayHost::xfcePanel) {
            // Into the tray's saved list at its place first, where the panel
            // will show it; then on the tray.
            std::vector<std::string> ranked;
            for (const std::string& other : order_.ranked()) {
                if (const auto known = items_.find(other); known != items_.end()) {
                    ranked.push_back(known->second->id().toStdString());
                }
            }
            const unsigned placing = ++placings_[*id];
            xfceList_->place(item.id().toStdString(), ranked,
                             [this, id = *id, placing] { registerPlaced(id, placing); });
            continue;
        }
        registerItem(*id);
    }
    if (const std::optional<Duration> wakeAt = order_.wakeAt()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*wakeAt - now());
        wake_->start(
            static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count() + 1, 0)));
    } else {
        wake_->stop();
    }
}

void SniTray::registerPlaced(const std::string& id, unsigned placing) {
    // Hidden, removed or given to another tray meanwhile: that registration
    // is off.
    const std::vector<std::string> waiting = order_.outstanding();
    if (placings_[id] != placing || items_.count(id) == 0 ||
        std::find(waiting.begin(), waiting.end(), id) == waiting.end()) {
        return;
    }
    registerItem(id);
    stepSoon();
}

void SniTray::registerItem(const std::string& id) {
    if (!items_.at(id)->registerAnew()) {
        order_.answered(id, TrayAnswer::refused, now());
    }
    // Otherwise the answer comes through answered(), the host's reading
    // through read().
}

SniStatusItemHost::SniStatusItemHost(std::shared_ptr<SniTray> tray,
                                     const StatusItemIdentity& identity,
                                     StatusItemPresentation presentation, QColor panelInk)
    : tray_(std::move(tray)),
      item_(std::make_unique<SniStatusItem>(tray_->busAddress(),
                                            QString::fromStdString(identity.id))),
      identity_(identity),
      presentation_(presentation),
      panelInk_(std::move(panelInk)),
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
        }
    };
    item_->onHostRead = [this] { tray_->read(identity_.id); };
    tray_->add(identity_.id, *item_);
    syncSoon();
}

SniStatusItemHost::~SniStatusItemHost() {
    *alive_ = false;
    tray_->remove(identity_.id);
    if (auto registry = registry_.lock()) {
        registry->erase(this);
    }
}

void SniStatusItemHost::joinRegistry(std::shared_ptr<Registry> registry) {
    registry->insert(this);
    registry_ = registry;
}

void SniStatusItemHost::setPanelInk(const QColor& ink) {
    if (ink == panelInk_) {
        return;
    }
    panelInk_ = ink;
    if (wide_) {
        wide_->setTemplateInk(ink);
    }
    if (square_) {
        square_->setTemplateInk(ink);
    }
    symbolImages_.clear();
    // The menu's symbols follow the application palette, which the
    // appearance change has just replaced.
    exportMenu();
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
    wide_->setTemplateInk(panelInk_);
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
        square_ = std::make_unique<SquareValueRenderer>(spec, style);
        square_->setTemplateInk(panelInk_);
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
    item_->setImage(pictureOf(content));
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
    // item by its picture's description. Beside a label, the value is the
    // label's text, shown and read there, and both name the item: GNOME's
    // extension builds the picture again whenever the description changes,
    // and reads the tool tip again on every change without showing it, so a
    // value in either would cost the shell that work on every reading.
    const std::string& said = presentation_ == StatusItemPresentation::iconAndLabel
                                  ? accessibilityName_
                                  : accessibilityLabel_;
    item_->setToolTip(QString::fromStdString(identity_.title), QString::fromStdString(said));
    item_->setAccessibleDescription(QString::fromStdString(said));
}

void SniStatusItemHost::setVisible(bool visible) {
    if (removed_ || visible == visible_) {
        return;
    }
    visible_ = visible;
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
    // Trays that do not know where the item is send 0,0.
    if (x != 0 || y != 0) {
        click.anchor = ScreenPoint{x, y};
    }
    lastAnchor_ = click.anchor;
    if (auto events = events_.lock()) {
        events->clicked(click);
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
    item_->setLeaving(true);
    tray_->setShown(identity_.id, false);
}

SniStatusBarHost::SniStatusBarHost(QString busAddress, StatusItemPresentation presentation,
                                   QColor panelInk, SniTray::ProgramReader programOf,
                                   TrayHost desktopHost)
    : tray_(std::make_shared<SniTray>(std::move(busAddress), std::move(programOf), desktopHost)),
      presentation_(presentation),
      panelInk_(std::move(panelInk)) {}

std::unique_ptr<StatusItemHost> SniStatusBarHost::addItem(const StatusItemIdentity& identity) {
    auto item = std::make_unique<SniStatusItemHost>(tray_, identity, presentation_, panelInk_);
    item->item().menu().setShortcutKeyNames(shortcutKeyNames_);
    item->joinRegistry(items_);
    return item;
}

void SniStatusBarHost::setDarkAppearance(bool dark) {
    panelInk_ = panelInkFor(presentation_, dark);
    // Copied, and each item looked up again before it is told: a redraw
    // may end up removing items.
    const SniStatusItemHost::Registry items = *items_;
    for (SniStatusItemHost* item : items) {
        if (items_->count(item) != 0) {
            item->setPanelInk(panelInk_);
        }
    }
}

QColor SniStatusBarHost::panelInkFor(StatusItemPresentation presentation, bool darkAppearance) {
    // GNOME's top bar is dark whatever the scheme; other panels follow it.
    if (presentation == StatusItemPresentation::iconAndLabel || darkAppearance) {
        return Qt::white;
    }
    return Qt::black;
}

}  // namespace quillmere
