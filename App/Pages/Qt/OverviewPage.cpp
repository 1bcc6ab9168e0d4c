/*
 * Lays the visible tiles out on a scrolling grid and keeps them in step with the configuration. A
 * change there reaches sync(), which reuses the tiles that stay, creates and retires the others,
 * refills the grid and starts the glides. A new revision of a session state reaches
 * refreshTiles(), which leaves the order of the grid alone. The Tiles menu only writes to the
 * configuration, so its changes come back through the same observer. The height of the viewport,
 * caught by the event filter, tells the grid how much room its rows have.
 */
#include "App/Pages/Qt/OverviewPage.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/DesktopSession.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "App/Pages/Qt/OverviewTile.h"
#include "App/Pages/Qt/TileGridLayout.h"
#include "App/SharedViews/Qt/FocusRing.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double emptyStateTopInset = 24;
constexpr double emptyStateSymbolSize = 32;
constexpr double toolbarSymbolSize = 14;
// A critically damped spring of 0.2 s settles like an ease-out of that length.
constexpr int glideMilliseconds = 200;

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QIcon symbolIcon(std::string_view name) {
    return SymbolImages::icon(name, toolbarSymbolSize,
                              PopoverText::dynamicColor(PopoverText::Tone::primary));
}

// "No Tiles" under the grid symbol, with where to find the tiles again.
QWidget* makeEmptyState(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyState"));
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, static_cast<int>(emptyStateTopInset), 0, 0);
    stack->setSpacing(static_cast<int>(Theme::Space::s));
    auto* symbol = new QLabel(box);
    const qreal scale = box->devicePixelRatioF();
    if (auto image = SymbolImages::load("square.grid.2x2", emptyStateSymbolSize,
                                        SymbolWeight::regular, scale)) {
        QImage tinted =
            SymbolImages::tinted(*image, PopoverText::color(PopoverText::Tone::secondary));
        // The ratio divides the image's pixels by the scale for layout: at a scale of 2, an image
        // 64 pixels wide takes up 32. If the symbol cannot be loaded, the label stays blank and
        // the two lines of text still explain the state.
        tinted.setDevicePixelRatio(scale);
        symbol->setPixmap(QPixmap::fromImage(tinted));
    }
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("No Tiles"), box);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::Typography::title());
    stack->addWidget(title, 0, Qt::AlignHCenter);
    auto* description = new QLabel(QStringLiteral("Show tiles from the Tiles menu above."), box);
    description->setTextFormat(Qt::PlainText);
    description->setFont(Theme::Typography::body());
    PopoverText::setTone(*description, PopoverText::Tone::secondary);
    stack->addWidget(description, 0, Qt::AlignHCenter);
    box->setAccessibleName(QStringLiteral("No Tiles. Show tiles from the Tiles menu above."));
    return box;
}

// Builds the menu from nothing on each call, so its order and check marks come from the
// configuration as it stands. The actions hold the configuration by reference, so it has to
// outlive the menu.
void fillTilesMenu(QMenu* menu, OverviewConfiguration& configuration) {
    // clear() drops the actions but not the submenus, which are children of
    // the menu: without this every opening would leave a set behind.
    const auto submenus = menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    menu->clear();
    for (QMenu* submenu : submenus) {
        delete submenu;
    }
    // Goes through tiles() rather than visibleTiles(), so a hidden tile keeps a submenu from which
    // it can be shown again.
    for (const TileConfig& tile : configuration.tiles()) {
        // Copied out of the loop, because the lambdas below run long after the reference to the
        // tile is gone.
        const DashboardModule module = tile.module;
        QMenu* submenu = menu->addMenu(text(title(module)));
        QAction* show = submenu->addAction(QStringLiteral("Show"));
        show->setCheckable(true);
        show->setChecked(tile.isVisible);
        // Connected after setChecked(), so that setting the first check mark does not send a
        // toggle back into the configuration.
        QObject::connect(show, &QAction::toggled, menu, [&configuration, module](bool on) {
            configuration.setVisible(module, on);
        });
        submenu->addSection(QStringLiteral("Size"));
        // An action group is exclusive by default, so checking one size unchecks the others.
        auto* group = new QActionGroup(submenu);
        for (TileSize option : OverviewConfiguration::allowedSizes(module)) {
            QAction* choice = submenu->addAction(text(label(option)));
            choice->setCheckable(true);
            choice->setChecked(option == tile.size);
            group->addAction(choice);
            // Listens to triggered, which setChecked() does not emit: marking the current size
            // does not set it a second time.
            QObject::connect(choice, &QAction::triggered, menu, [&configuration, module, option] {
                configuration.setSize(option, module);
            });
        }
    }
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Reset Tiles")), &QAction::triggered, menu,
                     [&configuration] { configuration.resetToDefaults(); });
}

}  // namespace

// The widgets are built first, then the observers are added, and sync() comes last, because it
// needs the grid, the empty state and the scroll area to exist. A caller that passes no announce
// function gets the accessibility announcement in its place.
OverviewPage::OverviewPage(std::shared_ptr<DesktopSession> session,
                           std::shared_ptr<OverviewConfiguration> configuration, Announce announce,
                           QWidget* parent)
    : QWidget(parent),
      session_(std::move(session)),
      configuration_(std::move(configuration)),
      announce_(announce ? std::move(announce) : Announce([](const std::string& t) {
          postAccessibilityAnnouncement(t);
      })),
      self_(std::make_shared<OverviewPage*>(this)) {
    setAccessibleName(QStringLiteral("Overview"));
    const Theme::Density density = viewEnvironment(parent).density;
    const int padding = static_cast<int>(Theme::padding(density));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The window has no toolbar of its own: the page's one item sits above
    // the grid, at the trailing edge.
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(padding, padding / 2, padding, 0);
    toolbar->addStretch(1);
    tilesButton_ = new QToolButton(this);
    tilesButton_->setText(QStringLiteral("Tiles"));
    tilesButton_->setIcon(symbolIcon("square.grid.2x2"));
    tilesButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tilesButton_->setToolTip(QStringLiteral("Show, hide, or resize tiles; drag a tile to move it"));
    tilesButton_->setAccessibleName(QStringLiteral("Tiles"));
    tilesButton_->setAccessibleDescription(tilesButton_->toolTip());
    tilesButton_->setPopupMode(QToolButton::InstantPopup);
    tilesButton_->setAutoRaise(true);
    // The button says what it opens; the style's arrow would only crowd it.
    tilesButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(tilesButton_);
    // Filled at every opening, so the menu shows the current tiles without observing the
    // configuration itself.
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu] { fillTilesMenu(menu, *configuration_); });
    tilesButton_->setMenu(menu);
    toolbar->addWidget(tilesButton_);
    page->addLayout(toolbar);

    scroll_ = new QScrollArea(this);
    // A stop of Tab that scrolls the tiles; a screen reader hears the page.
    // A click between the tiles gives it the keyboard, without the ring.
    scroll_->setAccessibleName(accessibleName());
    scroll_->setFocusPolicy(Qt::StrongFocus);
    FocusRing::drawOver(*scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport and may grow taller than it; with the horizontal
    // bar switched off, the page scrolls up and down only.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(0);
    gridHost_ = new QWidget(content);
    grid_ = new TileGridLayout(gridHost_);
    grid_->setCellHeight(Theme::tileCellHeight(density));
    grid_->setGutter(Theme::gutter(density));
    stack->addWidget(gridHost_);
    empty_ = makeEmptyState(content);
    stack->addWidget(empty_);
    // Takes up the height left over, which holds the grid or the empty state at the top.
    stack->addStretch(1);
    scroll_->setWidget(content);
    // The viewport is watched rather than the page, since its height is what remains for the tiles
    // once the toolbar has taken its share.
    scroll_->viewport()->installEventFilter(this);
    page->addWidget(scroll_, 1);

    // The callbacks reach the page through the shared self_ instead of capturing this. The tokens
    // are kept so that the destructor can cancel them.
    tokens_.push_back(configuration_->observers().add(self_, [](OverviewPage*& p) { p->sync(); }));
    const auto redraw = [](OverviewPage*& p) { p->refreshTiles(); };
    tokens_.push_back(session_->cpu->observeRevision(self_, redraw));
    tokens_.push_back(session_->memory->observeRevision(self_, redraw));
    tokens_.push_back(session_->network->observeRevision(self_, redraw));
    tokens_.push_back(session_->battery->observeRevision(self_, redraw));
    tokens_.push_back(session_->processes->observeRevision(self_, redraw));
    tokens_.push_back(session_->gpu->observeRevision(self_, redraw));
    tokens_.push_back(session_->sensors->observeRevision(self_, redraw));
    tokens_.push_back(session_->power->observeRevision(self_, redraw));
    tokens_.push_back(session_->disk->observeRevision(self_, redraw));
    // A session may come without insights. The states above are used without a test, so a session
    // has to provide them.
    if (session_->insights) {
        tokens_.push_back(session_->insights->observeRevision(self_, redraw));
    }
    sync();
}

// Ends the subscriptions while the page is still whole: the tiles are child widgets and are
// deleted later, by the base class, so a callback must not be able to reach them after this point.
OverviewPage::~OverviewPage() {
    for (auto& token : tokens_) {
        token.cancel();
    }
    self_.reset();
}

std::vector<OverviewTile*> OverviewPage::tiles() const {
    return tiles_;
}

// Returns null for a module without a visible tile. sync() relies on that to choose between
// keeping a widget and creating one.
OverviewTile* OverviewPage::tile(DashboardModule module) const {
    const auto it = std::find_if(tiles_.begin(), tiles_.end(),
                                 [module](OverviewTile* t) { return t->module() == module; });
    return it == tiles_.end() ? nullptr : *it;
}

// A snapshot: unlike the button's own menu, this one is filled once and does not follow later
// changes.
QMenu* OverviewPage::makeTilesMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    fillTilesMenu(menu, *configuration_);
    return menu;
}

void OverviewPage::stopAnimations() {
    for (const auto& animation : animations_) {
        // A glide deletes itself when it ends, so a pointer in the list may have become null.
        if (animation && animation->state() == QAbstractAnimation::Running) {
            // Land where the glide was going; the next layout pass takes over.
            auto* target = static_cast<QWidget*>(animation->targetObject());
            const QRect end = animation->endValue().toRect();
            // stop() leaves the tile where the last frame put it. With the cubic ease-out, a glide
            // from x = 0 to x = 300 stopped after 100 of its 200 ms has covered 1 - 0.5³ = 0.875
            // of the way and stands near 262; setting the end geometry takes it to 300.
            animation->stop();
            if (target) {
                target->setGeometry(end);
            }
        }
    }
    animations_.clear();
}

bool OverviewPage::animatesTiles() const {
    return animatesTiles_ && !viewEnvironment(this).reduceMotion;
}

int OverviewPage::runningAnimations() const {
    int running = 0;
    // Glides that have ended stay in the list until the next stopAnimations(), so its size would
    // count too many.
    for (const auto& animation : animations_) {
        if (animation && animation->state() == QAbstractAnimation::Running) {
            ++running;
        }
    }
    return running;
}

// Running glides land first, so that the places noted as starting points are settled ones. Those
// places are read before the grid is refilled. The list stays empty when motion is off, when the
// page is not visible or when there were no tiles, and then the method ends without starting a
// glide.
void OverviewPage::sync() {
    stopAnimations();
    std::vector<std::pair<OverviewTile*, QRect>> before;
    if (animatesTiles() && isVisible()) {
        for (OverviewTile* t : tiles_) {
            before.emplace_back(t, t->geometry());
        }
    }
    // Tiles that stay keep their widget, so a moved tile keeps its focus.
    std::vector<OverviewTile*> next;
    // With tiles A, B, C on the page and a configuration of C, A, D, this loop takes over the
    // widgets of C and A, creates one for D, and leaves B for the loop over the old tiles to
    // retire.
    for (const TileConfig& config : configuration_->visibleTiles()) {
        OverviewTile* existing = tile(config.module);
        if (existing) {
            existing->setSize(config.size);
            next.push_back(existing);
        } else {
            next.push_back(new OverviewTile(config.module, config.size, *session_, *configuration_,
                                            announce_, gridHost_));
        }
    }
    // takeAt() hands over the layout item and not its widget, so deleting the item leaves the tile
    // alive, ready to be added again in its new order.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item;
    }
    for (OverviewTile* old : tiles_) {
        if (std::find(next.begin(), next.end(), old) == next.end()) {
            // The change may come from the tile's own menu or key handler:
            // the tile goes once that call has returned.
            old->hide();
            old->deleteLater();
        }
    }
    // From here on tile() and refreshTiles() see the new set. A retired tile still exists until
    // the event loop deletes it, but is no longer reached through the list.
    tiles_ = std::move(next);
    for (OverviewTile* t : tiles_) {
        grid_->addWidget(t, span(t->size()));
        t->show();
    }
    // Tab goes through the tiles in grid order.
    for (std::size_t i = 1; i < tiles_.size(); ++i) {
        // One call links one pair, so four tiles take three calls; with one tile or none the loop
        // does not run.
        setTabOrder(tiles_[i - 1], tiles_[i]);
    }
    const bool empty = tiles_.empty();
    gridHost_->setVisible(!empty);
    empty_->setVisible(empty);
    grid_->invalidate();
    if (before.empty()) {
        return;
    }
    // Place everything now, then let the tiles that stayed glide from where
    // they were; new tiles simply appear.
    scroll_->widget()->layout()->activate();
    // Comes after the layout of the content, which gives the grid's host its size; the grid then
    // places the tiles within it.
    grid_->activate();
    for (const auto& [t, from] : before) {
        // The noted places include tiles retired above. Those are hidden and waiting to be
        // deleted, so they get no glide.
        if (std::find(tiles_.begin(), tiles_.end(), t) == tiles_.end()) {
            continue;
        }
        const QRect to = t->geometry();
        if (to == from) {
            continue;
        }
        auto* glide = new QPropertyAnimation(t, "geometry", this);
        glide->setDuration(glideMilliseconds);
        glide->setEasingCurve(QEasingCurve::OutCubic);
        glide->setStartValue(from);
        glide->setEndValue(to);
        // The layout has already moved the tile to its new place, so it goes back to the old one
        // before the glide begins.
        t->setGeometry(from);
        // The animation deletes itself at its end, which is why the list holds guarded pointers.
        glide->start(QAbstractAnimation::DeleteWhenStopped);
        animations_.emplace_back(glide);
    }
}

void OverviewPage::refreshTiles() {
    for (OverviewTile* t : tiles_) {
        t->refresh();
    }
}

// The padding above and below the grid is not available to its rows: a viewport 600 high with a
// padding of 20 leaves 560. Until a first resize has been seen there is no height to go by, and
// the grid is told so with nullopt.
void OverviewPage::updateAvailableHeight() {
    const Theme::Density density = viewEnvironment(this).density;
    if (viewportHeight_) {
        grid_->setAvailableHeight(*viewportHeight_ - 2 * Theme::padding(density));
    } else {
        grid_->setAvailableHeight(std::nullopt);
    }
}

bool OverviewPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        const double height = scroll_->viewport()->height();
        // A glide toward an old layout would end in the wrong place.
        stopAnimations();
        // A resize that changes only the width keeps the available height, so the grid is not
        // given a new one.
        if (!viewportHeight_ || *viewportHeight_ != height) {
            viewportHeight_ = height;
            updateAvailableHeight();
        }
    }
    // The filter only looks on: the base class returns false, so the resize still reaches the
    // scroll area.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillmere
