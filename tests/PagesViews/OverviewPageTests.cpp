/*
 * Drives the overview page offscreen with real Qt events and checks what a user would see, hear or
 * change. A test makes a fixture, feeds it if figures matter, and wraps it in Shown, which builds
 * the page in a sized host and lets it settle. Input goes to a tile or a menu, and the result is
 * read back from the configuration, the session, the recorded announcements, the widget geometry
 * or rendered pixels. Configuration changes can be read at once, while tiles and layout need
 * settle() first. The appearance belongs to the whole application, so tests that switch it put
 * light back at the end.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Pages/Qt/CoresTileContent.h"
#include "App/Pages/Qt/OverviewTile.h"
#include "App/Pages/Qt/SmallTileContent.h"
#include "App/Pages/Qt/TileGridLayout.h"
#include "App/Pages/Qt/TileHeader.h"
#include "App/Pages/Qt/TileTextLines.h"
#include "App/Pages/TileGrid.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/StatBlock.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/SystemColors.h"
#include "tests/PagesViews/OverviewPageFixture.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using M = DashboardModule;
using fixtures::OverviewFixture;

// The page inside a host of a given size, shown offscreen and laid out.
struct Shown {
    // Held by reference, so the fixture has to be declared before Shown and outlive it.
    OverviewFixture& f;
    QWidget host;
    // The page is owned here and is also a child of the host. It must go first, which takes it off
    // the host's list of children; otherwise both would delete it. Declaring it after the host
    // gives the same order as the destructor.
    std::unique_ptr<OverviewPage> page;

    Shown(OverviewFixture& fixture, int width, int height,
          Theme::Density density = Theme::Density::comfortable)
        : f(fixture) {
        ViewEnvironment environment;
        environment.density = density;
        // Set before the page is made, so the page is built under the requested density instead of
        // being switched to it later.
        setViewEnvironment(host, environment);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        page = f.makePage(&host);
        layout->addWidget(page.get());
        host.resize(width, height);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        settle();
    }
    ~Shown() { page.reset(); }
    void settle() {
        // Handling one event can post others, such as a layout request after a tile is added, so
        // several rounds are run. processEvents alone leaves deferred deletions waiting when no
        // event loop is running, hence the separate call after the loop.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
        // Tiles that went are deleted once their own calls have returned.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads the order from the page's own tiles, so comparing it with visible() shows whether the
    // page has followed the configuration.
    std::vector<M> order() const {
        std::vector<M> out;
        for (OverviewTile* tile : page->tiles()) {
            out.push_back(tile->module());
        }
        return out;
    }
    OverviewTile* tile(M module) const { return page->tile(module); }
};

std::vector<M> visible(const OverviewConfiguration& configuration) {
    return configuration.visibleModules();
}

// MARK: Layout

TEST(OverviewPageTests, AtThreeWidthsTheTilesSitWhereTheGridPutsThem) {
    struct Case {
        const char* name;
        int width;
        int columns;
    };
    const Case cases[] = {
        {"narrow window, two columns", 420, 2},
        {"the usual window, five columns", 900, 5},
        {"a wide screen, six columns", 1300, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverviewFixture f;
        f.feedLaptop();
        Shown shown(f, c.width, 800);
        TileGridLayout* grid = shown.page->grid();
        const QRect area = grid->geometry();
        // The column count is worked out from the width the grid was really given, not from the
        // host's width, because the page may keep some of it for margins.
        EXPECT_EQ(TileGrid::columnCount(area.width(), grid->gutter()), c.columns);

        // The spans are rebuilt from the configuration and laid out again by the plain grid
        // calculation, which gives positions to hold the real widgets against.
        std::vector<Theme::Tile::Span> spans;
        for (const TileConfig& tile : f.configuration->visibleTiles()) {
            spans.push_back(span(tile.size));
        }
        EXPECT_EQ(shown.order(), visible(*f.configuration));
        const auto expected =
            TileGrid::layout(spans, area.width(), grid->cellHeight(), grid->gutter(), std::nullopt);
        const auto tiles = shown.page->tiles();
        // Stops here on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(tiles.size(), expected.frames.size());
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            SCOPED_TRACE(std::string(rawValue(tiles[i]->module())));
            const QRect frame = tiles[i]->geometry();
            // Columns come from the grid; rows may be stretched, never shrunk.
            EXPECT_NEAR(frame.x() - area.x(), expected.frames[i].x, 1.0);
            // Frames are computed in fractions while widgets sit on whole pixels, so a difference
            // of up to one pixel passes.
            EXPECT_NEAR(frame.width(), expected.frames[i].width, 1.0);
            EXPECT_GE(frame.height() + 1, expected.frames[i].height);
            EXPECT_LE(frame.right(), area.right() + 1);
            // Compares the tile with those before it, which covers each pair once.
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(frame.intersects(tiles[j]->geometry()))
                    << rawValue(tiles[j]->module()) << " overlaps";
            }
        }
    }
}

TEST(OverviewPageTests, RowsStretchTowardTheViewportButNoFurtherThanTheCap) {
    OverviewFixture f;
    // Two small tiles only: one row that could grow far.
    for (const TileConfig& tile : OverviewConfiguration::defaultTiles(true)) {
        // Hidden before the page is built, so the first layout already has a single row.
        if (tile.module != M::power && tile.module != M::gpu) {
            f.configuration->hide(tile.module);
        }
    }
    Shown tall(f, 900, 900);
    // The cap is 1.6 times the nominal height: 96 * 1.6 = 153.6, cut to 153 whole pixels. The host
    // is 900 high, so the row would be far taller if it filled the space.
    EXPECT_EQ(tall.tile(M::power)->height(), static_cast<int>(96 * 1.6));

    OverviewFixture g;
    Shown low(g, 900, 300);
    // Many rows in a low window: nominal height, and the page scrolls.
    EXPECT_EQ(low.tile(M::power)->height(), 96);
    EXPECT_TRUE(low.page->scrollArea()->verticalScrollBar()->isVisible());
}

TEST(OverviewPageTests, WithEveryTileHiddenTheEmptyStateShowsAndTheMenuStillListsThem) {
    OverviewFixture f;
    Shown shown(f, 900, 600);
    EXPECT_FALSE(shown.page->emptyState()->isVisible());
    // A copy taken before the loop, because each pass hides a tile and so changes the visible
    // list.
    const auto modules = visible(*f.configuration);
    for (M module : modules) {
        // Through the tile's own menu, which outlives the tile it hides.
        QPointer<OverviewTile> tile = shown.tile(module);
        // The page is the menu's parent, not the tile, so hiding the tile does not take the menu
        // away while its action is still running. The pointer frees the menu at the end of the
        // pass, before the page goes.
        std::unique_ptr<QMenu> menu(tile->makeContextMenu(shown.page.get()));
        ASSERT_EQ(menu->actions().last()->text(), "Hide Tile");
        menu->actions().last()->trigger();
        shown.settle();
        // settle() has carried out the deferred deletion, so the guarded pointer is null. A tile
        // that was merely hidden would still be found here.
        EXPECT_TRUE(tile.isNull());
    }
    EXPECT_TRUE(shown.page->tiles().empty());
    EXPECT_TRUE(shown.page->emptyState()->isVisible());
    // The Tiles menu is the page's own button above the grid: the window has
    // no toolbar.
    EXPECT_EQ(shown.page->emptyState()->accessibleName(),
              "No Tiles. Show tiles from the Tiles menu above.");

    std::unique_ptr<QMenu> menu(shown.page->makeTilesMenu(nullptr));
    QStringList titles;
    for (QAction* action : menu->actions()) {
        // Entries with a submenu are the modules; separators and the reset entry have none and are
        // skipped.
        if (QMenu* sub = action->menu()) {
            titles << action->text();
            EXPECT_EQ(sub->actions().first()->text(), "Show");
            EXPECT_FALSE(sub->actions().first()->isChecked());
        }
    }
    // Eleven names although ten tiles were visible: the disk tile is hidden by default and is
    // listed all the same, since this menu is the way to bring it in.
    EXPECT_EQ(titles, (QStringList{"CPU", "Memory", "Insights", "Network", "Power", "GPU",
                                   "Sensors", "Battery", "Top Processes", "Cores", "Disk"}));
    EXPECT_EQ(menu->actions().last()->text(), "Reset Tiles");
    menu->actions().last()->trigger();
    // Compares the full list of tiles, hidden ones included, so order, size and visibility must
    // all be back at their defaults.
    EXPECT_EQ(f.configuration->tiles(), OverviewConfiguration::defaultTiles(true));
    shown.settle();
    EXPECT_FALSE(shown.page->emptyState()->isVisible());
    EXPECT_EQ(shown.order(), visible(*f.configuration));
}

// The strongest contrast against `surface` among the pixels of `area`.
double strongestContrast(const QImage& image, const QRect& area, const QColor& surface) {
    const auto rgba = [](const QColor& c) { return Rgba{c.redF(), c.greenF(), c.blueF(), 1}; };
    // 1 is the lowest ratio there is, for two equal colours. An area that lies outside the image,
    // or holds nothing but the surface colour, therefore returns 1 and fails a check for readable
    // text.
    double best = 1;
    const QRect inside = area.intersected(image.rect());
    // bottom() and right() of a QRect name the last pixel inside it, so the loops include them.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, contrastRatio(rgba(image.pixelColor(x, y)), rgba(surface)));
        }
    }
    return best;
}

TEST(OverviewPageTests, TheTilesButtonFollowsASwitchOfTheAppearance) {
    for (const bool toDark : {true, false}) {
        SCOPED_TRACE(toDark ? "light to dark" : "dark to light");
        const Appearance from = toDark ? Appearance::light() : Appearance::dark();
        const Appearance to = toDark ? Appearance::dark() : Appearance::light();
        // Applied before the page exists, so the page is made in one appearance and has to follow
        // the switch to the other. A page made after the switch would pass without following
        // anything.
        ApplicationAppearance::apply(from);
        OverviewFixture f;
        Shown shown(f, 900, 600);
        ApplicationAppearance::apply(to);
        shown.settle();
        // The page leaves its header to the window's colour.
        const QColor window = toQColor(SystemColors::of(to).windowBackground);
        // The window colour is handed to the renderer as the background, and the contrast below is
        // measured against that same colour.
        const QImage image = testing::renderWidget(shown.host, 1.0, window);
        testing::saveScreenshot(
            image, toDark ? "Pages/overview-switched-to-dark" : "Pages/overview-switched-to-light");
        QToolButton* tiles = shown.page->tilesButton();
        const QRect button(tiles->mapTo(&shown.host, QPoint(0, 0)), tiles->size());
        // Its text and symbol, each on its own half: readable on the window.
        const QRect symbol(button.topLeft(), QSize(button.height(), button.height()));
        // The square at the left end is taken as the symbol and the rest as the text. A button 90
        // wide and 28 high gives a symbol of 28 by 28 and a text area 62 wide. Measuring them
        // apart keeps a readable symbol from hiding an unreadable text.
        const QRect text = button.adjusted(button.height(), 0, 0, 0);
        EXPECT_GE(strongestContrast(image, symbol, window), 4.5);
        EXPECT_GE(strongestContrast(image, text, window), 4.5);
    }
    // Appearance is shared by the process, so later tests would otherwise start in the one used
    // last.
    ApplicationAppearance::apply(Appearance::light());
}

TEST(OverviewPageTests, TheTilesMenuKeepsOneSubmenuPerTileHoweverOftenItOpens) {
    OverviewFixture f;
    Shown shown(f, 900, 600);
    QMenu* menu = shown.page->tilesButton()->menu();
    ASSERT_NE(menu, nullptr);
    for (int opening = 0; opening < 5; ++opening) {
        // Emits the signal a menu sends before it opens, without putting a popup on screen. Doing
        // it five times shows whether refilling the menu leaves earlier submenus behind.
        QMetaObject::invokeMethod(menu, "aboutToShow");
    }
    const auto submenus = menu->findChildren<QMenu*>();
    // findChildren also finds submenus that no longer belong to an entry, so leftovers raise this
    // number. The count below covers the entries themselves; both have to equal the number of
    // tiles.
    EXPECT_EQ(submenus.size(), static_cast<qsizetype>(f.configuration->tiles().size()));
    int listed = 0;
    for (QAction* action : menu->actions()) {
        listed += action->menu() ? 1 : 0;
    }
    EXPECT_EQ(listed, static_cast<int>(f.configuration->tiles().size()));
}

TEST(OverviewPageTests, TheTilesMenuOffersEachModuleItsOwnSizes) {
    struct Case {
        M module;
        QStringList sizes;
    };
    OverviewFixture f;
    Shown shown(f, 900, 600);
    std::unique_ptr<QMenu> menu(shown.page->makeTilesMenu(nullptr));
    const Case cases[] = {
        {M::processes, {"Medium", "Large"}},
        {M::cores, {"Small", "Medium"}},
        {M::cpu, {"Small", "Medium", "Large"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)));
        QMenu* sub = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->text() == QString::fromUtf8(title(c.module).data())) {
                sub = action->menu();
            }
        }
        ASSERT_NE(sub, nullptr);
        QStringList sizes;
        for (QAction* action : sub->actions()) {
            // The "Show" entry can be checked as well, so it is left out by name and the sizes
            // remain.
            if (action->isCheckable() && action->text() != "Show") {
                sizes << action->text();
            }
        }
        EXPECT_EQ(sizes, c.sizes);
    }
    // Choosing a size resizes the tile in place.
    for (QAction* action : menu->actions()) {
        if (action->text() == "CPU") {
            for (QAction* option : action->menu()->actions()) {
                if (option->text() == "Small") {
                    option->trigger();
                }
            }
        }
    }
    shown.settle();
    // size() of a tile is its TileSize and hides the pixel size a QWidget has under that name. Use
    // geometry(), width() or height() when pixels are meant.
    EXPECT_EQ(shown.tile(M::cpu)->size(), TileSize::small);
    // The small size has a content widget of its own kind, so the tile must have changed its
    // content and not just its span.
    EXPECT_NE(qobject_cast<SmallTileContent*>(shown.tile(M::cpu)->content()), nullptr);
}

// MARK: Moving tiles

TEST(OverviewPageTests, DraggingATileCarriesItsModule) {
    OverviewFixture f;
    Shown shown(f, 900, 700);
    OverviewTile* cpu = shown.tile(M::cpu);
    QTest::mousePress(cpu, Qt::LeftButton, {}, QPoint(40, 40));
    // A press becomes a drag once the pointer has moved at least the start distance; five pixels
    // more put it clearly beyond. With a distance of 10 the pointer ends at x = 55.
    QTest::mouseMove(cpu, QPoint(40 + QApplication::startDragDistance() + 5, 40));
    // A QDrag is a child of the object it was created with, which lets the test find it on the
    // tile and read what it carries.
    auto* drag = cpu->findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    // The payload is the module's raw name in lower case, not the title on the tile. The drop
    // tests below send the same form.
    EXPECT_EQ(drag->mimeData()->text(), "cpu");
    EXPECT_FALSE(drag->pixmap().isNull());
    QTest::mouseRelease(cpu, Qt::LeftButton, {}, QPoint(60, 40));
    // A drag is no click: the page did not open.
    EXPECT_EQ(f.session->selection(), DesktopSection::overview);
}

TEST(OverviewPageTests, DroppingCPUOnNetworkMovesItAfterNetworkAndSaysWhere) {
    for (bool hasBattery : {true, false}) {
        SCOPED_TRACE(hasBattery);
        OverviewFixture f(hasBattery);
        Shown shown(f, 900, 700);
        OverviewTile* cpu = shown.tile(M::cpu);
        OverviewTile* network = shown.tile(M::network);

        QMimeData data;
        data.setText("cpu");
        // The events are made by hand and sent straight to the target tile. This tests its
        // handlers without a system drag, which would need a real pointer.
        QDragEnterEvent enter(network->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(network, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(network->isDropTargeted());
        QDropEvent drop(QPointF(network->rect().center()), Qt::MoveAction, &data, Qt::LeftButton,
                        {});
        QApplication::sendEvent(network, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The highlight has to be cleared by the drop itself, as no leave event is sent here.
        EXPECT_FALSE(network->isDropTargeted());
        shown.settle();

        const auto order = shown.order();
        // Guards the range below, which takes four items from the front.
        ASSERT_GE(order.size(), 4u);
        // CPU started first, with memory, insights and network after it. Dropped on a tile further
        // on, it lands behind that tile, and the three it passed move one place forward: positions
        // 1 to 4 become memory, insights, network, CPU.
        EXPECT_EQ((std::vector<M>(order.begin(), order.begin() + 4)),
                  (std::vector<M>{M::memory, M::insights, M::network, M::cpu}));
        // The pointer was taken before the move. Being equal afterwards shows that the widget was
        // kept, and with it state such as focus.
        EXPECT_EQ(shown.tile(M::cpu), cpu) << "the tile itself moved";
        // The count covers visible tiles: ten with a battery, nine without. The hidden disk tile
        // is not counted.
        const std::string count = hasBattery ? "10" : "9";
        EXPECT_EQ(f.announcements, std::vector<std::string>{"CPU moved to position 4 of " + count});
    }
}

TEST(OverviewPageTests, DropsThatNameNoOtherTileAreRefused) {
    // The drop goes to the memory tile, so "memory" names the tile itself. "Memory" is the title
    // instead of the raw name, "cpu memory" is more than one name, and "42" is no module.
    for (const char* payload : {"memory", "Memory", "cpu memory", "", "42"}) {
        SCOPED_TRACE(payload);
        OverviewFixture f;
        Shown shown(f, 900, 700);
        const auto before = f.configuration->tiles();
        QMimeData data;
        data.setText(payload);
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(shown.tile(M::memory), &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(f.configuration->tiles(), before);
        EXPECT_TRUE(f.announcements.empty());
        // Nothing may be stored either; a refused drop that saved the unchanged layout would pass
        // the checks above and fail here.
        EXPECT_FALSE(f.defaults->storedValue(OverviewConfiguration::storageKey).has_value());
    }
}

// Sees the key presses that reach a widget, so a test can tell whether a
// tile kept a key or passed it on to its parent.
class KeySpy final : public QObject {
public:
    // Qt removes a filter when the filtering object is destroyed, so a spy that lives on the stack
    // leaves nothing behind on the widget.
    explicit KeySpy(QWidget* watched) { watched->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            ++presses;
        }
        // Returning false lets the event go on, so watching does not change what the parent does
        // with the key.
        return false;
    }
};

// Sends a key to a tile and says whether the tile kept it.
bool press(QWidget* tile, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Qt offers a key press to the parent when the widget it was sent to ignores it. The spy sits
    // on the parent, so zero presses there mean the tile accepted the key. The tile must have a
    // parent widget.
    KeySpy parent(tile->parentWidget());
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(tile, &event);
    return parent.presses == 0;
}

TEST(OverviewPageTests, CtrlAltArrowsMoveTheFocusedTileAmongTheVisibleOnes) {
    OverviewFixture f;
    Shown shown(f, 900, 700);
    OverviewTile* memory = shown.tile(M::memory);
    // Focus is given first because the test goes on to check that it survives the move.
    memory->setFocus();
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

    QTest::keyClick(memory, Qt::Key_Right, ctrlAlt);
    shown.settle();
    // Memory starts at index 1 and moves to index 2. The announcement counts from one, so it says
    // position 3.
    EXPECT_EQ(visible(*f.configuration).at(2), M::memory);
    EXPECT_EQ(shown.order(), visible(*f.configuration));
    EXPECT_EQ(shown.host.focusWidget(), memory) << "the moved tile keeps the focus";
    EXPECT_EQ(f.announcements.back(), "Memory moved to position 3 of 10");

    // Plain arrows are not the tile's; extra modifiers do not get in the way.
    EXPECT_FALSE(press(memory, Qt::Key_Left, Qt::NoModifier));
    // Shift is added on purpose: the move must still happen, and it takes memory back to index 1
    // for the check below.
    EXPECT_TRUE(press(memory, Qt::Key_Left, ctrlAlt | Qt::ShiftModifier));
    EXPECT_EQ(visible(*f.configuration).at(1), M::memory);

    // The first tile cannot go earlier, yet the key is spent.
    OverviewTile* first = shown.page->tiles().front();
    const auto before = f.configuration->tiles();
    const auto heard = f.announcements.size();
    // Accepting the key matters even when nothing moves: if it were passed on, the page around the
    // tile could act on it, by scrolling for example.
    EXPECT_TRUE(press(first, Qt::Key_Left, ctrlAlt));
    EXPECT_EQ(f.configuration->tiles(), before);
    // The number of announcements is compared, because the earlier moves have already left some in
    // the list.
    EXPECT_EQ(f.announcements.size(), heard);
}

TEST(OverviewPageTests, MovedTilesGlideUnlessMotionIsReduced) {
    for (bool animates : {true, false}) {
        SCOPED_TRACE(animates);
        OverviewFixture f;
        Shown shown(f, 900, 700);
        // Set after the page has settled, so it governs the move below and not the first layout.
        shown.page->setAnimatesTiles(animates);
        OverviewTile* cpu = shown.tile(M::cpu);
        const QRect first = cpu->geometry();
        // There is no settle() after this key: running events would let a glide advance, and the
        // next checks need its first moment.
        press(cpu, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(shown.page->runningAnimations() > 0, animates);
        if (animates) {
            EXPECT_EQ(cpu->geometry(), first) << "the glide starts where the tile was";
        }
        // A resize lands every glide at once.
        shown.host.resize(901, 700);
        shown.settle();
        EXPECT_EQ(shown.page->runningAnimations(), 0);
        // Checked in both cases: with or without a glide, the tile must end up in a new place.
        EXPECT_NE(cpu->geometry(), first);
    }
}

TEST(OverviewPageTests, KeyboardMovesSkipHiddenTiles) {
    OverviewFixture f;
    // A, H (hidden), B: cpu, memory hidden, insights.
    f.configuration->hide(M::memory);
    Shown shown(f, 900, 700);
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Moving right goes past the next visible tile, insights, and so past hidden memory as well.
    // From cpu, memory, insights the full list becomes memory, insights, cpu. Had the move counted
    // the hidden tile, the user would have seen nothing change.
    press(shown.tile(M::cpu), Qt::Key_Right, ctrlAlt);
    auto tiles = f.configuration->tiles();
    EXPECT_EQ((std::vector<M>{tiles[0].module, tiles[1].module, tiles[2].module}),
              (std::vector<M>{M::memory, M::insights, M::cpu}));

    OverviewFixture g;
    g.configuration->hide(M::memory);
    Shown again(g, 900, 700);
    // The same start in the other direction: insights goes in front of cpu, the nearest visible
    // tile before it, giving insights, cpu, memory.
    press(again.tile(M::insights), Qt::Key_Left, ctrlAlt);
    tiles = g.configuration->tiles();
    EXPECT_EQ((std::vector<M>{tiles[0].module, tiles[1].module, tiles[2].module}),
              (std::vector<M>{M::insights, M::cpu, M::memory}));
}

// MARK: Opening, menus and accessibility

TEST(OverviewPageTests, AClickOrReturnOpensTheModulesPage) {
    struct Case {
        M module;
        DesktopSection section;
    };
    // Modules and pages do not match one to one: power opens the battery section, and cores shares
    // the CPU section.
    const Case cases[] = {{M::cpu, DesktopSection::cpu},
                          {M::power, DesktopSection::battery},
                          {M::cores, DesktopSection::cpu},
                          {M::processes, DesktopSection::processes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)));
        for (bool click : {true, false}) {
            // Made anew for each way of opening, so a selection left by the click cannot make the
            // Return key pass.
            OverviewFixture f;
            Shown shown(f, 900, 700);
            OverviewTile* tile = shown.tile(c.module);
            if (click) {
                // A point close to the corner, on the tile's edge rather than on its figures.
                QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(6, 6));
            } else {
                EXPECT_TRUE(press(tile, Qt::Key_Return, Qt::NoModifier));
            }
            EXPECT_EQ(f.session->selection(), c.section);
        }
    }
}

TEST(OverviewPageTests, TheContextMenuNamesThePageAndOffersOnlyPossibleMoves) {
    struct Case {
        bool hasBattery;
        M module;
        QString open;
        QString hint;
    };
    // The name of the power page depends on the battery, so the menu entry and the spoken hint
    // must both change with it.
    const Case cases[] = {
        {true, M::power, "Open Battery & Power", "Opens the Battery & Power page"},
        {false, M::power, "Open Power", "Opens the Power page"},
        {true, M::cpu, "Open CPU", "Opens the CPU page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open.toStdString());
        OverviewFixture f(c.hasBattery);
        Shown shown(f, 900, 700);
        OverviewTile* tile = shown.tile(c.module);
        std::unique_ptr<QMenu> menu(tile->makeContextMenu(nullptr));
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QString("-") : action->text());
        }
        // Fixes the order of the whole menu, separators included. The checks further down reach
        // Move Earlier and Move Later as entries 3 and 4, so a new entry before them means
        // changing those numbers.
        EXPECT_EQ(texts, (QStringList{c.open, "Size", "-", "Move Earlier", "Move Later", "-",
                                      "Hide Tile"}));
        EXPECT_EQ(tile->accessibleHint(), c.hint);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(accessible->text(QAccessible::Description), c.hint);
    }

    OverviewFixture f;
    Shown shown(f, 900, 700);
    OverviewTile* first = shown.page->tiles().front();
    std::unique_ptr<QMenu> menu(first->makeContextMenu(nullptr));
    EXPECT_FALSE(menu->actions()[3]->isEnabled()) << "no Move Earlier for the first tile";
    EXPECT_TRUE(menu->actions()[4]->isEnabled());
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(first)->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The menu keeps an impossible move as a disabled entry, while the list of accessible actions
    // leaves it out altogether.
    EXPECT_FALSE(actions->actionNames().contains("Move Earlier"));
    ASSERT_TRUE(actions->actionNames().contains("Move Later"));
    // Runs the move through the interface assistive tools use. It must change the configuration
    // and be announced just as a move by keyboard is.
    actions->doAction("Move Later");
    EXPECT_EQ(visible(*f.configuration).at(1), first->module());
    EXPECT_FALSE(f.announcements.empty());
}

TEST(OverviewPageTests, TilesReadAsWhatTheyShow) {
    OverviewFixture f;
    f.feedLaptop();
    Shown shown(f, 900, 700);
    const QString cpu = shown.tile(M::cpu)->spokenName();
    // The last reading is wave second 119. It is 2.975 periods of 40 seconds in, where the sine is
    // about -0.156, so the load is 0.18 + 0.28 * 0.422 = 0.298, read as 30%. User time is 0.7 of
    // that, 0.209, read as 21%.
    EXPECT_TRUE(cpu.startsWith("CPU, 30%")) << cpu.toStdString();
    EXPECT_TRUE(cpu.contains("User 21%")) << cpu.toStdString();
    const QString battery = shown.tile(M::battery)->spokenName();
    // After 119 seconds of falling by 0.0005 the charge is 0.82 - 0.0595 = 0.7605, which reads as
    // 76%.
    EXPECT_TRUE(battery.startsWith("Battery, 76%")) << battery.toStdString();
    EXPECT_TRUE(shown.tile(M::cores)->spokenName().startsWith("Cores, Busiest "));
    EXPECT_TRUE(shown.tile(M::insights)->spokenName().contains("Nothing Unusual"));
}

TEST(OverviewPageTests, UnavailableModulesShowTheirReasonInPlaceOfTheChart) {
    OverviewFixture f;
    f.feedUnavailable();
    Shown shown(f, 900, 700);
    QWidget* memory = shown.tile(M::memory)->content();
    // The notice must be there and the chart must be gone; one check alone would also accept a
    // tile that shows both or neither.
    EXPECT_NE(memory->findChild<UnavailableNotice*>(), nullptr);
    EXPECT_EQ(memory->findChild<ModuleChart*>(), nullptr);

    // Small tiles have no room for the notice that larger ones use, so the reason goes into their
    // last line of text.
    auto* battery = qobject_cast<SmallTileContent*>(shown.tile(M::battery)->content());
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->chart(), nullptr);
    ASSERT_NE(battery->lastLine(), nullptr);
    EXPECT_EQ(battery->lastLine()->text(), "Battery information is not available on this computer");

    // Each tile says what it shows, the reason included.
    const std::pair<M, const char*> reasons[] = {
        {M::battery, "Battery information is not available on this computer"},
        {M::power, "Power data is not available on this computer"},
        {M::sensors, "Temperature sensors are not available on this computer"},
        {M::memory, "Memory usage is not available on this computer"},
    };
    for (const auto& [module, reason] : reasons) {
        SCOPED_TRACE(std::string(rawValue(module)));
        const QString name = shown.tile(module)->spokenName();
        // Only the end of the name is compared, as the tile's title comes before the reason.
        EXPECT_TRUE(name.endsWith(QString::fromUtf8(reason))) << name.toStdString();
    }
}

// The window at its narrowest leaves the page 720 points less the sidebar:
// three columns of one-cell tiles about 150 points wide.
constexpr int narrowestPageWidth = 720 - static_cast<int>(Theme::Tile::sidebarWidth);

TEST(OverviewPageTests, AtTheNarrowestWindowTheCoresFigureStaysWholeAndApartFromTheTitle) {
    struct Case {
        const char* name;
        int width;
        bool beside;
    };
    const Case cases[] = {
        {"narrowest window", narrowestPageWidth, false},
        {"usual window", 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverviewFixture f(false);  // without a battery the cores tile is small
        f.feedLaptop();
        Shown shown(f, c.width, 720);
        auto* cores = qobject_cast<CoresTileContent*>(shown.tile(M::cores)->content());
        ASSERT_NE(cores, nullptr);
        // Title and figure are both mapped into the content widget, since positions relative to
        // different parents could not be compared.
        const QRect title(cores->title()->mapTo(cores, QPoint()), cores->title()->size());
        const QRect figure(cores->busiest()->mapTo(cores, QPoint()), cores->busiest()->size());
        EXPECT_TRUE(cores->busiest()->text().starts_with("Busiest "));
        // A widget narrower than its size hint cannot show its whole text, so this catches a cut
        // figure that still reports its full text().
        EXPECT_GE(figure.width(), cores->busiest()->sizeHint().width()) << "the figure is cut";
        EXPECT_GE(title.width(), cores->title()->sizeHint().width()) << "the title is cut";
        EXPECT_LE(figure.right(), cores->width() - 1);
        if (c.beside) {
            // right() is the last pixel inside the title, so one is added to get the first free
            // one. A title from 10 with a width of 40 ends at 49, and the gap is counted from 50.
            EXPECT_GE(figure.left(), title.right() + 1 + static_cast<int>(Theme::Space::s));
        } else {
            // On a line of its own, under the title and above the strip.
            EXPECT_EQ(figure.left(), title.left());
            EXPECT_GT(figure.top(), title.bottom());
            EXPECT_LE(figure.bottom(), cores->strip()->geometry().top());
        }
    }
}

TEST(OverviewPageTests, AtTheNarrowestWindowSmallTilesWrapTheirReasonsInsteadOfCuttingThem) {
    OverviewFixture f(false);
    f.feedUnavailable();
    Shown shown(f, narrowestPageWidth, 720);
    // The GPU tile keeps its caption ("Idle") in place of the reason.
    for (const M module : {M::power, M::sensors}) {
        SCOPED_TRACE(std::string(rawValue(module)));
        auto* tile = qobject_cast<SmallTileContent*>(shown.tile(module)->content());
        ASSERT_NE(tile, nullptr);
        TileTextLines* reason = tile->lastLine();
        ASSERT_NE(reason, nullptr);
        ASSERT_TRUE(reason->isVisible());
        // text() is the complete reason however it is broken; what is really drawn is in lines(),
        // checked below.
        EXPECT_TRUE(reason->text().ends_with("not available on this computer"));
        // Beside the figure's placeholder, where it holds more lines than the
        // one left below it.
        EXPECT_GE(reason->lines().size(), 2u);
        const QRect hero(tile->hero()->mapTo(tile, QPoint()), tile->hero()->size());
        EXPECT_GT(reason->mapTo(tile, QPoint()).x(), hero.right());
        // Every line whole, and together the whole reason.
        const QFontMetricsF metrics(reason->font());
        // Joining the drawn lines with single spaces must give back the reason exactly, so a
        // dropped word, a shortened line or a break inside a word shows up.
        std::string joined;
        for (const std::string& line : reason->lines()) {
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line)), reason->width())
                << line;
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, reason->text());
        // Height has to be a whole number of lines, three lines giving three times lineHeight(),
        // so that no line is drawn in part.
        EXPECT_EQ(reason->height(),
                  static_cast<int>(reason->lines().size()) * reason->lineHeight());
        const QRect box(reason->mapTo(tile, QPoint()), reason->size());
        EXPECT_LE(box.bottom(), tile->height() - 1) << "the lines run out of the tile";
        EXPECT_EQ(reason->accessibleName().toStdString(), reason->text());
    }
}

TEST(OverviewPageTests, MediumTilesKeepTheirTwoHeaderStatsBesideWholeFigures) {
    OverviewFixture f;
    f.feedLaptop();
    struct Case {
        const char* name;
        int width;
        Theme::Density density;
    };
    const Case cases[] = {
        {"wide", 1300, Theme::Density::comfortable},
        {"900 points", 900, Theme::Density::comfortable},
        {"900 points, compact", 900, Theme::Density::compact},
        {"two narrow columns", 330, Theme::Density::comfortable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all the cases, and each pass destroys its page before the next is
        // made. The readings were fed once before the loop and stay in the session.
        Shown shown(f, c.width, 900, c.density);
        for (const M module : {M::network, M::memory}) {
            SCOPED_TRACE(std::string(rawValue(module)));
            auto* header = shown.tile(module)->content()->findChild<TileHeader*>();
            ASSERT_NE(header, nullptr);
            ASSERT_NE(header->stats(), nullptr);
            EXPECT_TRUE(header->stats()->isVisible());
            const auto blocks = header->stats()->findChildren<StatBlock*>();
            // Must come before blocks[0] and blocks[1] are read below.
            ASSERT_EQ(blocks.size(), 2);
            // The figures stay whole and the stats keep to the header, clear
            // of them.
            auto* hero = header->findChild<HeroValue*>();
            ASSERT_NE(hero, nullptr);
            // Room is taken from the stats before the main figure: it keeps its full width, and
            // the stats must fit into what is left to the right of it.
            EXPECT_GE(hero->width(), hero->sizeHint().width());
            const QRect heroBox(hero->mapTo(header, QPoint()), hero->size());
            for (StatBlock* block : blocks) {
                const QRect box(block->mapTo(header, QPoint()), block->size());
                EXPECT_GT(box.width(), 0);
                EXPECT_LE(box.right(), header->width() - 1);
                EXPECT_GT(box.left(), heroBox.right());
            }
            if (module == M::network) {
                // findChildren returns children in the order they were added, so this also checks
                // that download comes before upload.
                EXPECT_TRUE(blocks[0]->accessibleName().startsWith("Download, "));
                EXPECT_TRUE(blocks[1]->accessibleName().startsWith("Upload, "));
            }
        }
    }
}

// MARK: Redrawing

TEST(OverviewPageTests, NewReadingsRefillTheTilesInPlace) {
    OverviewFixture f;
    f.feedLaptop();
    Shown shown(f, 900, 700);
    // Guarded pointers, so content that was replaced and deleted compares as null instead of as a
    // stale address.
    std::vector<QPointer<QWidget>> before;
    for (OverviewTile* tile : shown.page->tiles()) {
        before.emplace_back(tile->content());
    }
    // A reading of every module, with new figures: every tile shows them
    // in the widgets it has.
    f.feedSecond(10, 1120);
    f.frame();
    for (std::size_t i = 0; i < before.size(); ++i) {
        OverviewTile* tile = shown.page->tiles()[i];
        SCOPED_TRACE(std::string(rawValue(tile->module())));
        // The same content widget as before the reading: the figures were changed in it and it was
        // not built again.
        EXPECT_EQ(tile->content(), before[i].data());
    }
    // The expected text comes from the same formatting the application uses, so the test does not
    // depend on how a percentage is rounded or written.
    EXPECT_TRUE(shown.tile(M::cpu)->spokenName().startsWith(
        QString::fromStdString("CPU, " + DisplayValue::fromFraction(0.46f).text())))
        << shown.tile(M::cpu)->spokenName().toStdString();
    // The refilled page looks as a page made for the new figures does, in
    // either appearance.
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        SCOPED_TRACE(appearance.isDark() ? "dark" : "light");
        ApplicationAppearance::apply(appearance);
        shown.settle();
        const QColor window = toQColor(SystemColors::of(appearance).windowBackground);
        const QImage refilled = testing::renderWidget(shown.host, 1.0, window);
        testing::saveScreenshot(refilled, appearance.isDark() ? "Pages/overview-refilled-dark"
                                                              : "Pages/overview-refilled-light");
        // A second page on the same session, built from the current figures. Comparing whole
        // images finds anything a refill forgot, such as an old label, colour or chart point.
        Shown fresh(f, 900, 700);
        EXPECT_EQ(refilled, testing::renderWidget(fresh.host, 1.0, window));
    }
    ApplicationAppearance::apply(Appearance::light());
    // A module that fails has no chart to refill: its tile shows the reason.
    f.models.cpu->feed().receive(MetricReading<CPULoad>::unavailable(
        MetricError::unavailable("CPU load is not available on this computer")));
    // The failure was only handed to the feed; the tile is changed by this frame.
    f.frame();
    // CPU is the first tile by default, so its old content is at index 0. This holds whether that
    // widget is deleted by now or still waiting for it.
    EXPECT_NE(shown.tile(M::cpu)->content(), before[0].data());
    EXPECT_TRUE(
        shown.tile(M::cpu)->spokenName().endsWith("CPU load is not available on this computer"))
        << shown.tile(M::cpu)->spokenName().toStdString();
}

// An idle Overview tells a screen reader nothing, and new figures reach it
// only when it asks: a tile's name is always what it shows, but it is told
// of a new one only as the keyboard comes to the tile, just before the
// focus, so the reader reads the new name there and never hears the
// figures of the focused tile spoken as they move.
TEST(OverviewPageTests, ATileIsToldRenamedOnlyAsTheKeyboardComesToIt) {
    OverviewFixture f;
    f.feedLaptop();
    f.configuration->setVisible(M::disk, true);
    Shown shown(f, 1100, 900);
    // Widgets get keyboard focus only in the active window, and a window kept off the screen is
    // not made active by being shown.
    QApplication::setActiveWindow(&shown.host);
    shown.tile(M::cpu)->setFocus(Qt::TabFocusReason);
    // Moves the figures from wave second 119 to those of second 0 before listening starts. The ten
    // readings that follow then repeat them, so silence is expected.
    f.feedSteady(5000);
    testing::HeardAccessibility heard;
    for (std::uint64_t second = 5001; second <= 5010; ++second) {
        f.feedSteady(second);
    }
    EXPECT_TRUE(heard.events().empty()) << heard.told();

    // New figures on the focused tile and on another: nothing is sent, and
    // both read their new figures when asked.
    f.feedSecond(10, 5011);
    GPUSample gpu;
    // The wave never takes the GPU above 0.31, so a name with 90% can come from this reading
    // alone.
    gpu.activeResidency = 0.9f;
    gpu.frequencyMHz = 1100;
    f.models.silicon.gpu->feed().receive(
        MetricReading<GPUSample>::value(gpu, std::uint64_t{5012} * 1'000'000'000));
    f.frame();
    EXPECT_TRUE(heard.about(shown.tile(M::gpu), QAccessible::NameChanged).empty())
        << heard.told();
    EXPECT_TRUE(heard.about(shown.tile(M::cpu), QAccessible::NameChanged).empty())
        << heard.told();
    OverviewTile* tile = shown.tile(M::gpu);
    // Asking for the name gives the new figure although no change was sent: the name is kept
    // current and only the notice is held back.
    const QString name = QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name);
    EXPECT_TRUE(name.startsWith("GPU, 90%")) << name.toStdString();

    // The keyboard comes to the renamed tile: its name is told, then the
    // focus. Back on a tile whose name was told and has not changed since,
    // only the focus.
    heard.clear();
    tile->setFocus(Qt::TabFocusReason);
    // The order is part of the check: the new name has to arrive before the focus, or a reader
    // would speak the old one.
    EXPECT_EQ(heard.typesAbout(tile), (std::vector{QAccessible::NameChanged, QAccessible::Focus}))
        << heard.told();
    shown.tile(M::cpu)->setFocus(Qt::TabFocusReason);
    // Drops what the step to the CPU tile caused, so that what follows concerns the return to the
    // GPU tile.
    heard.clear();
    tile->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(heard.about(tile, QAccessible::NameChanged).empty()) << heard.told();
}

// The tile reads as one button: assistive tools find nothing inside it.
TEST(OverviewPageTests, ATileHasNoElementsInside) {
    OverviewFixture f;
    f.feedLaptop();
    Shown shown(f, 900, 700);
    for (OverviewTile* tile : shown.page->tiles()) {
        SCOPED_TRACE(std::string(rawValue(tile->module())));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->childCount(), 0);
        // The search goes through all levels, so a label deep inside the content is checked as
        // well.
        for (QWidget* part : tile->findChildren<QWidget*>()) {
            QAccessibleInterface* inside = QAccessible::queryAccessibleInterface(part);
            // Qt may return no interface for a part, or one that is not valid; assistive tools can
            // use neither, so both are accepted.
            EXPECT_TRUE(inside == nullptr || !inside->isValid()) << part->metaObject()->className();
        }
    }
}

}  // namespace
}  // namespace quillmere
