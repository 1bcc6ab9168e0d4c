/*
 * Shows one module as a tile, keeps it in step with the session, and turns clicks, keys, drags and
 * accessibility actions into calls on the session or the configuration. A card holds the content
 * and an overlay above it draws the chevron and the ring. refresh() compares revisions and then
 * refills the content or has rebuild() replace it. Moving, hiding and resizing only change the
 * configuration; the page observes that and answers with setSize(), a new order or the end of the
 * tile.
 */
#include "App/Pages/Qt/OverviewTile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Pages/DashboardChartSpec.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Pages/OverviewTileActions.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/OverviewTileSources.h"
#include "App/Pages/Qt/CoresTileContent.h"
#include "App/Pages/Qt/InsightsTileContent.h"
#include "App/Pages/Qt/ProcessesTileContent.h"
#include "App/Pages/Qt/SmallTileContent.h"
#include "App/Pages/Qt/SummaryTileContent.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/CardBackground.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double focusRingWidth = 3;

// An unknown topology gives nullopt rather than an empty list, so the two stay apart for the
// content.
std::optional<std::vector<CoreKind>> coreKinds(const DesktopSession& session) {
    if (const auto& topology = session.models().silicon.topology) {
        return topology->kinds;
    }
    return std::nullopt;
}

std::optional<InsightsPageState> insightsState(const DesktopSession& session) {
    if (session.insights) {
        return session.insights->value();
    }
    return std::nullopt;
}

// Has to choose the same class for a kind as refillContent() does, since that one casts without a
// check. The summary kind leaves the switch and is built at the end, and so would a kind that has
// no case here.
QWidget* makeContent(DashboardModule module, TileSize size, DesktopSession& session,
                     const ViewEnvironment& environment, QWidget* parent) {
    const int revision = static_cast<int>(OverviewTileSources::revision(module, session));
    switch (OverviewTileContent::kind(module, size)) {
        case OverviewTileContent::Kind::cores:
            return new CoresTileContent(session.cpu->value(), coreKinds(session),
                                        environment.chartPalette, environment.density, parent);
        case OverviewTileContent::Kind::processes:
            return new ProcessesTileContent(session, environment.chartPalette, environment.density,
                                            parent);
        case OverviewTileContent::Kind::insights:
            return new InsightsTileContent(insightsState(session), size, environment.density,
                                           parent);
        case OverviewTileContent::Kind::small:
            return new SmallTileContent(module, OverviewTileSources::summary(module, session),
                                        chartSpec(module, session, false, environment.chartPalette),
                                        revision, environment.chartPalette, parent);
        case OverviewTileContent::Kind::summary:
            break;
    }
    return new SummaryTileContent(module, size, OverviewTileSources::summary(module, session),
                                  chartSpec(module, session, false, environment.chartPalette),
                                  revision, environment.chartPalette, environment.density, parent);
}

// Shows the module's newest state in the content's own widgets; false when
// they cannot show it and the tile needs a new content.
bool refillContent(QWidget& content, DashboardModule module, TileSize size, DesktopSession& session,
                   const ViewEnvironment& environment) {
    const int revision = static_cast<int>(OverviewTileSources::revision(module, session));
    switch (OverviewTileContent::kind(module, size)) {
        case OverviewTileContent::Kind::cores:
            // The casts in this switch hold because the content was built for the same module and
            // size: the module is set in the constructor, and setSize() rebuilds the content as
            // soon as the size changes.
            static_cast<CoresTileContent&>(content).setState(session.cpu->value(),
                                                             coreKinds(session));
            return true;
        case OverviewTileContent::Kind::processes:
            static_cast<ProcessesTileContent&>(content).refill();
            return true;
        case OverviewTileContent::Kind::insights:
            // Cores and processes take whatever state there is and report true. The remaining
            // kinds answer for themselves, and a false makes refresh() rebuild the tile.
            return static_cast<InsightsTileContent&>(content).setState(insightsState(session));
        case OverviewTileContent::Kind::small:
            return static_cast<SmallTileContent&>(content).setContent(
                OverviewTileSources::summary(module, session),
                chartSpec(module, session, false, environment.chartPalette), revision);
        case OverviewTileContent::Kind::summary:
            break;
    }
    return static_cast<SummaryTileContent&>(content).setContent(
        OverviewTileSources::summary(module, session),
        chartSpec(module, session, false, environment.chartPalette), revision);
}

// What is drawn over the tile's content: the chevron while hovered, the
// accent ring while focused or targeted by a drag. Never takes input.
class TileOverlay final : public QWidget {
public:
    explicit TileOverlay(OverviewTile* tile) : QWidget(tile), tile_(tile) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (tile_->isHovering()) {
            const QFont& caption = Theme::Typography::caption();
            // The chevron is as large as the caption text. A font sized in points reports a pixel
            // size of -1, and then the caption size of the theme is used.
            const double side =
                caption.pixelSize() > 0 ? caption.pixelSize() : Theme::Typography::Size::caption;
            const double inset = Theme::Space::s;
            // Measured from the right edge: on a tile 200 wide, with an inset of 8 and a side of
            // 11, the square begins at x = 200 - 8 - 11 = 181 and y = 8.
            const QRectF target(width() - inset - side, inset, side, side);
            SymbolImages::paint(painter, "chevron.right", target,
                                PopoverText::color(PopoverText::Tone::tertiary),
                                SymbolWeight::semibold);
        }
        if (tile_->hasFocus() || tile_->isDropTargeted()) {
            // A pen paints half its width on each side of the path. For a ring 3 wide the path
            // lies 1.5 inside the tile, so the stroke ends flush with the edge instead of being
            // cut off. The radius shrinks by the same 1.5, which gives the outer edge of the
            // stroke the tile's own radius.
            const double half = focusRingWidth / 2;
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half),
                                Theme::Radius::tile - half, Theme::Radius::tile - half);
            painter.setPen(QPen(palette().color(QPalette::Highlight), focusRingWidth));
            painter.drawPath(ring);
        }
    }

private:
    OverviewTile* tile_;
};

// The tile to a screen reader: one button whose name is everything it
// shows, whose hint is the page it opens, and whose actions include the
// moves that are possible now.
class OverviewTileAccessible final : public AccessibleElement::CombinedAccessible {
public:
    explicit OverviewTileAccessible(OverviewTile* tile)
        : CombinedAccessible(tile, QAccessible::Button), tile_(tile) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return tile_->spokenName();
        }
        if (t == QAccessible::Description || t == QAccessible::Help) {
            return tile_->accessibleHint();
        }
        return CombinedAccessible::text(t);
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (tile_->canMove(-1)) {
            names << moveEarlier();
        }
        if (tile_->canMove(1)) {
            names << moveLater();
        }
        return names;
    }

    // Asks again whether the move is possible, because a screen reader may act on a list of names
    // it read before the tile reached the end of the grid. A name that matches nothing does
    // nothing.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            tile_->open();
        } else if (name == moveEarlier() && tile_->canMove(-1)) {
            tile_->moveBy(-1);
        } else if (name == moveLater() && tile_->canMove(1)) {
            tile_->moveBy(1);
        }
    }

    // The action list, doAction() and the context menu share these two names, so a new wording
    // stays the same in all three.
    static QString moveEarlier() { return QStringLiteral("Move Earlier"); }
    static QString moveLater() { return QStringLiteral("Move Later"); }

private:
    OverviewTile* tile_;
};

QAccessibleInterface* tileAccessibleFactory(const QString& className, QObject* object) {
    // Compared with the class name from the meta-object, namespace included. After a rename of
    // either, this text has to follow, or tiles fall back to another accessible interface.
    // Returning null leaves the object to the other factories.
    if (className == QLatin1String("quillmere::OverviewTile") && object->isWidgetType()) {
        return new OverviewTileAccessible(static_cast<OverviewTile*>(object));
    }
    return nullptr;
}

}  // namespace

OverviewTile::OverviewTile(DashboardModule module, TileSize size, DesktopSession& session,
                           OverviewConfiguration& configuration, Announce announce, QWidget* parent)
    : QWidget(parent),
      module_(module),
      size_(size),
      session_(session),
      configuration_(configuration),
      announce_(std::move(announce)) {
    // Factories are registered for the whole application, so the static local installs this one
    // with the first tile and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(tileAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QString::fromUtf8(rawValue(module).data()));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleDescription(accessibleHint());
    // Everything drawn on the tile is read as the tile's name.
    AccessibleElement::combineParts(*this);
    card_ = new CardBackground(Theme::Radius::tile, this);
    auto* padding = new QVBoxLayout(card_);
    const int inset = static_cast<int>(Theme::padding(viewEnvironment(parent).density));
    padding->setContentsMargins(inset, inset, inset, inset);
    // Created after the card, because a later sibling is stacked above an earlier one. rebuild()
    // uses both the card and the overlay and therefore has to come last.
    overlay_ = new TileOverlay(this);
    rebuild();
}

OverviewTile::~OverviewTile() = default;

QString OverviewTile::accessibleHint() const {
    return QString::fromStdString(
        OverviewTileActions::accessibilityHint(module_, session_.hasBattery()));
}

// The page calls this for each tile it keeps, so an unchanged size has to leave the content alone.
// Another size can mean another kind of content, hence a rebuild instead of a refill.
void OverviewTile::setSize(TileSize size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    rebuild();
}

// The page calls this when any state it observes changes. Comparing the revision for this module
// keeps a new network reading, say, from refilling a tile that does not read it.
void OverviewTile::refresh() {
    const std::int64_t revision = OverviewTileSources::revision(module_, session_);
    if (revision == builtRevision_) {
        return;
    }
    builtRevision_ = revision;
    // A new reading refills the content's widgets; a new shape (an alert
    // begins, a module becomes unavailable) takes a new content.
    if (!refillContent(*content_, module_, size_, session_, viewEnvironment(parentWidget()))) {
        rebuild();
        return;
    }
    // Done again after a refill, in case it has created widgets that would take the keyboard.
    keepFocusOnTile();
    name_.set(content_->accessibleName());
}

void OverviewTile::keepFocusOnTile() {
    // Everything under the tile reads as the tile itself, rows that open a
    // process included: the keyboard stops on the tile only.
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
}

// Replaces the content as a whole. The revision is noted here too, so the next refresh() does not
// repeat the work. When the constructor calls this there is no earlier content to take out of the
// layout.
void OverviewTile::rebuild() {
    const ViewEnvironment environment = viewEnvironment(parentWidget());
    builtRevision_ = OverviewTileSources::revision(module_, session_);
    QWidget* next = makeContent(module_, size_, session_, environment, card_);
    card_->layout()->addWidget(next);
    if (content_) {
        card_->layout()->removeWidget(content_);
        delete content_;
    }
    content_ = next;
    keepFocusOnTile();
    name_.set(content_->accessibleName());
    overlay_->raise();
}

void OverviewTile::open() {
    session_.setSelection(section(module_));
}

// A move is possible while the configuration has a neighbour at that offset, -1 for earlier and 1
// for later. The keys, the context menu and the accessibility actions all ask here.
bool OverviewTile::canMove(int offset) const {
    return configuration_.neighbour(module_, offset).has_value();
}

// The shift is passed to announcedMove() as a callback, and the words for the screen reader come
// back as its result. Without a result, or without an announce function, nothing is said.
void OverviewTile::moveBy(int offset) {
    const auto text = OverviewTileActions::announcedMove(configuration_, module_, [&] {
        OverviewTileActions::shift(configuration_, module_, offset);
    });
    if (text && announce_) {
        announce_(*text);
    }
}

// The page answers this change by retiring the tile. It uses deleteLater(), so the tile is still
// there when the call returns to a menu or key handler of its own.
void OverviewTile::hideTile() {
    configuration_.hide(module_);
}

// The size of the tile is not set here: the page hears of the change and calls setSize().
void OverviewTile::resizeTile(TileSize size) {
    configuration_.setSize(size, module_);
}

// The menu may have another parent and outlive the tile. The connections name the tile as their
// context, so they end with it. Which moves are enabled is settled when the menu is built.
QMenu* OverviewTile::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QString openTitle =
        QString::fromStdString(OverviewTileActions::openTitle(module_, session_.hasBattery()));
    QObject::connect(menu->addAction(openTitle), &QAction::triggered, this, [this] { open(); });
    QMenu* sizes = menu->addMenu(QStringLiteral("Size"));
    auto* group = new QActionGroup(sizes);
    for (TileSize option : OverviewConfiguration::allowedSizes(module_)) {
        QAction* action = sizes->addAction(QString::fromUtf8(label(option).data()));
        action->setCheckable(true);
        action->setChecked(option == size_);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, this, [this, option] { resizeTile(option); });
    }
    menu->addSeparator();
    QAction* earlier = menu->addAction(OverviewTileAccessible::moveEarlier());
    earlier->setEnabled(canMove(-1));
    QObject::connect(earlier, &QAction::triggered, this, [this] { moveBy(-1); });
    QAction* later = menu->addAction(OverviewTileAccessible::moveLater());
    later->setEnabled(canMove(1));
    QObject::connect(later, &QAction::triggered, this, [this] { moveBy(1); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Hide Tile")), &QAction::triggered, this,
                     [this] { hideTile(); });
    return menu;
}

void OverviewTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    overlay_->update();
}

void OverviewTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    overlay_->update();
}

// A press only arms the tile. Letting go over it opens the page, while moving far enough starts a
// drag instead.
void OverviewTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void OverviewTile::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both axes: from (20, 20) to (26, 25) is 6 + 5 = 11, enough for a
    // start distance of 10. A smaller movement still counts as a click.
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Disarmed before the drag starts, so that a release after it does not open the page as
        // well.
        pressed_ = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void OverviewTile::mouseReleaseEvent(QMouseEvent* event) {
    // Sliding off the tile before letting go cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OverviewTile::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        open();
        event->accept();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const auto mods = event->modifiers();
        // Both modifiers have to be held. On macOS, Qt by default reports Command as the control
        // modifier and Option as the alt modifier.
        if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) {
            const int offset = key == Qt::Key_Left ? -1 : 1;
            if (canMove(offset)) {
                moveBy(offset);
            }
            // Accepted even when there is no neighbour to move past, so that the shortcut does not
            // travel on to the scroll area and scroll the page.
            event->accept();
            return;
        }
    }
    // The base class ignores keys it has no use for, plain arrows among them, and Qt then offers
    // them to the parents, where the scroll area can use them.
    QWidget::keyPressEvent(event);
}

void OverviewTile::contextMenuEvent(QContextMenuEvent* event) {
    // Not the tile's child: "Hide Tile" ends the tile while the menu is
    // still finishing its own click.
    QMenu* menu = makeContextMenu(window());
    // popup() returns at once while the menu stays open, so the menu cannot live on the stack and
    // deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void OverviewTile::startDrag() {
    const ViewEnvironment environment = viewEnvironment(this);
    // The preview: the module's label on a small card.
    CardBackground preview(Theme::Radius::tile);
    auto* row = new QHBoxLayout(&preview);
    const int inset = static_cast<int>(Theme::padding(environment.density));
    row->setContentsMargins(inset, inset, inset, inset);
    row->addWidget(new ModuleLabel(std::string(title(module_)), std::string(symbol(module_)),
                                   Theme::hue(environment.chartPalette, quillmere::metric(module_)),
                                   &preview));
    preview.adjustSize();
    // Sized in device pixels: a preview of 120 by 40 at a scale of 2 needs 240 by 80. The ratio
    // set next makes it draw at 120 by 40 again, but sharp.
    QPixmap image(preview.size() * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap has undefined contents. Clearing it keeps the corners outside the rounded card
    // transparent, and rendering without the window background flag leaves them so.
    image.fill(Qt::transparent);
    preview.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    auto* data = new QMimeData;
    // The raw value of the module is the whole payload. The tile it is dropped on passes it to
    // drop() together with its own module.
    data->setText(QString::fromUtf8(rawValue(module_).data()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(inset, inset));
    // The receiving tile changes the configuration in its dropEvent(), so the result of the drag
    // is not needed here.
    drag->exec(Qt::MoveAction);
}

void OverviewTile::setDropTargeted(bool targeted) {
    if (dropTargeted_ != targeted) {
        dropTargeted_ = targeted;
        overlay_->update();
    }
}

void OverviewTile::dragEnterEvent(QDragEnterEvent* event) {
    // Text is all that can be asked for at this point; whether it stands for a move is decided
    // when it is dropped.
    if (event->mimeData()->hasText()) {
        setDropTargeted(true);
        event->acceptProposedAction();
    }
}

void OverviewTile::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void OverviewTile::dropEvent(QDropEvent* event) {
    // A drop arrives in place of a leave event, so the ring has to be taken away here as well.
    setDropTargeted(false);
    const std::string payload = event->mimeData()->text().toStdString();
    const auto announcement = OverviewTileActions::drop(configuration_, module_, payload);
    // The result has three meanings: nullopt refuses the drop, an empty text accepts it in
    // silence, and other text is also announced.
    if (!announcement) {
        event->ignore();
        return;
    }
    if (!announcement->empty() && announce_) {
        announce_(*announcement);
    }
    event->acceptProposedAction();
}

QString OverviewTile::spokenName() const {
    return name_.current();
}

void OverviewTile::focusInEvent(QFocusEvent* event) {
    name_.tellOnFocus(*this);
    QWidget::focusInEvent(event);
    overlay_->update();
}

void OverviewTile::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    overlay_->update();
}

// The card and the overlay are in no layout of the tile, so both are stretched over it by hand.
void OverviewTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    card_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

}  // namespace quillmere
