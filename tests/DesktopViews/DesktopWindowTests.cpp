#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/DesktopWindowController.h"
#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Desktop/Qt/DesktopSidebar.h"
#include "App/Desktop/Qt/QtDesktopWindow.h"
#include "App/Desktop/Qt/TimerDisplayLink.h"
#include "App/Foundation/AccessibilityDisplayOptions.h"
#include "App/Models/ProcessesModel.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/Pages/Qt/GPUPage.h"
#include "App/Pages/Qt/HistoryPage.h"
#include "App/Pages/Qt/InsightsPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "App/Pages/Qt/OverviewPage.h"
#include "App/Pages/Qt/OverviewTile.h"
#include "App/Pages/Qt/PowerPage.h"
#include "App/Pages/Qt/ProcessesPage.h"
#include "App/Pages/Qt/SensorsPage.h"
#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/SharedViews/Qt/SegmentedPicker.h"
#include "App/SharedViews/Qt/TopList.h"
#include "App/Shell/Qt/SettingsPage.h"
#include "App/Shell/Qt/WindowPages.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/WindowPlacement.h"
#include "Providers/ProcessSample.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/Support/FakeDisplayOptions.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::SessionFixture;

struct RootFixture : SessionFixture {
    std::shared_ptr<DesktopSession> session;
    std::unique_ptr<DesktopRootView> root;

    explicit RootFixture(bool hasBattery = true) {
        auto clock = FrameClock::create(harness.executor);
        clock->attach(links);
        session = DesktopSession::create(models,
                                         std::make_shared<OverviewConfiguration>(defaults, hasBattery),
                                         services, hasBattery, defaults, clock, environment());
    }
    void makeRoot() {
        root = std::make_unique<DesktopRootView>(session, windowPages());
        root->setAnimatesPalette(false);
        root->resize(1100, 720);
    }
    // The window shown and active on `section`'s page, the keyboard on the
    // sidebar.
    void showOn(DesktopSection section) {
        session->setSelection(section);
        makeRoot();
        root->show();
        QApplication::setActiveWindow(root.get());
        QApplication::processEvents();
        root->sidebar()->setFocus(Qt::TabFocusReason);
    }
    // Presses Tab from where the keyboard is, stop after stop, until a stop
    // that `until` takes or the keyboard is back on the sidebar; the stops
    // reached, that one last.
    std::vector<QWidget*> tabThrough(const std::function<bool(const QWidget*)>& until = {}) {
        std::vector<QWidget*> stops;
        for (int stop = 0; stop < 100; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (!focused || focused == root->sidebar()) {
                break;
            }
            stops.push_back(focused);
            if (until && until(focused)) {
                break;
            }
        }
        return stops;
    }
    // Presses Tab until the page's scroll area has the keyboard: that area,
    // none when Tab does not reach one; the stops before it in `before`.
    QScrollArea* tabToScrollArea(std::vector<QWidget*>* before = nullptr) {
        std::vector<QWidget*> stops = tabThrough(
            [](const QWidget* w) { return qobject_cast<const QScrollArea*>(w) != nullptr; });
        auto* area = stops.empty() ? nullptr : qobject_cast<QScrollArea*>(stops.back());
        if (area && before) {
            stops.pop_back();
            *before = std::move(stops);
        }
        return area;
    }
    ~RootFixture() {
        root.reset();
        session->tearDown();
    }
};

// Every section shows a page of its own.
bool showsItsOwnPage(DesktopSection section, QWidget* page) {
    switch (section) {
    case DesktopSection::disk: return qobject_cast<DiskPage*>(page) != nullptr;
    case DesktopSection::cpu: return qobject_cast<CPUPage*>(page) != nullptr;
    case DesktopSection::memory: return qobject_cast<MemoryPage*>(page) != nullptr;
    case DesktopSection::network: return qobject_cast<NetworkPage*>(page) != nullptr;
    case DesktopSection::processes: return qobject_cast<ProcessesPage*>(page) != nullptr;
    case DesktopSection::battery: return qobject_cast<PowerPage*>(page) != nullptr;
    case DesktopSection::gpu: return qobject_cast<GPUPage*>(page) != nullptr;
    case DesktopSection::overview: return qobject_cast<OverviewPage*>(page) != nullptr;
    case DesktopSection::sensors: return qobject_cast<SensorsPage*>(page) != nullptr;
    case DesktopSection::settings: return qobject_cast<SettingsPage*>(page) != nullptr;
    case DesktopSection::history: return qobject_cast<HistoryPage*>(page) != nullptr;
    case DesktopSection::insights: return qobject_cast<InsightsPage*>(page) != nullptr;
    }
    return false;
}

TEST(DesktopRootViewTests, EverySectionShowsOnlyItsPage) {
    RootFixture f;
    f.makeRoot();
    QPointer<QWidget> previous;
    for (DesktopSection section : allDesktopSections) {
        SCOPED_TRACE(std::string(rawValue(section)));
        f.session->setSelection(section);
        EXPECT_TRUE(f.root->sidebar()->itemFor(section)->isSelected());
        EXPECT_TRUE(showsItsOwnPage(section, f.root->page()));
        EXPECT_TRUE(previous.isNull()) << "the old page is gone";
        previous = f.root->page();
    }
}

TEST(DesktopRootViewTests, SidebarRowsAndHeaders) {
    struct Case {
        bool hasBattery;
        QString batteryRow;
    };
    for (const Case& c : {Case{true, "Battery & Power"}, Case{false, "Power"}}) {
        SCOPED_TRACE(c.hasBattery);
        RootFixture f(c.hasBattery);
        f.makeRoot();
        DesktopSidebar* sidebar = f.root->sidebar();
        EXPECT_EQ(sidebar->width(), 200);
        EXPECT_EQ(sidebar->itemFor(DesktopSection::battery)->text(), c.batteryRow);
        QStringList headers;
        for (int i = 0; i < sidebar->count(); ++i) {
            if (!(sidebar->item(i)->flags() & Qt::ItemIsSelectable)) {
                headers << sidebar->item(i)->text();
            }
        }
        EXPECT_EQ(headers, (QStringList{"Modules", "Activity"}));
        // The page is titled as its sidebar row.
        f.session->setSelection(DesktopSection::battery);
        EXPECT_EQ(f.root->page()->accessibleName(), c.batteryRow);
    }
}

TEST(DesktopRootViewTests, ChoosingNothingKeepsTheSection) {
    RootFixture f;
    f.makeRoot();
    DesktopSidebar* sidebar = f.root->sidebar();
    sidebar->itemFor(DesktopSection::memory)->setSelected(true);
    EXPECT_EQ(f.session->selection(), DesktopSection::memory);
    QWidget* page = f.root->page();
    sidebar->clearSelection();
    EXPECT_EQ(f.session->selection(), DesktopSection::memory);
    EXPECT_TRUE(sidebar->itemFor(DesktopSection::memory)->isSelected());
    EXPECT_EQ(f.root->page(), page) << "the page was not rebuilt";
}

TEST(DesktopRootViewTests, ArrowKeysSkipTheHeaders) {
    RootFixture f;
    f.makeRoot();
    f.root->show();
    DesktopSidebar* sidebar = f.root->sidebar();
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Down);
    EXPECT_EQ(f.session->selection(), DesktopSection::cpu);
    f.session->setSelection(DesktopSection::battery);
    QTest::keyClick(sidebar, Qt::Key_Down);
    EXPECT_EQ(f.session->selection(), DesktopSection::processes);
    QTest::keyClick(sidebar, Qt::Key_Up);
    EXPECT_EQ(f.session->selection(), DesktopSection::battery);
}

// Every stop of Tab on every page says what it is: from the sidebar round
// to it again, each control the keyboard lands on has a name for a screen
// reader, the scroll area of a page included (the page's).
TEST(DesktopRootViewTests, EveryStopOfTabOnEveryPageHasAName) {
    for (DesktopSection section : allDesktopSections) {
        SCOPED_TRACE(std::string(rawValue(section)));
        RootFixture f;
        f.showOn(section);
        QStringList unnamed;
        for (QWidget* focused : f.tabThrough()) {
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(focused);
            if (!element || element->text(QAccessible::Name).trimmed().isEmpty()) {
                unnamed << QString::fromUtf8(focused->metaObject()->className());
            }
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    }
}

// A page's scroll area is the page's first stop of Tab after the sections,
// ahead of the controls it holds, as the page stands around them: a module
// page's detail, made before the page that takes it in, and its Top
// Processes rows, made as the first listing comes, are no exception.
TEST(DesktopRootViewTests, APagesScrollAreaIsItsFirstStop) {
    ProcessSnapshot listing;
    listing.topCPU = {{2211, "firefox", 0.62f, 900ull << 20, 0},
                      {1804, "gnome-shell", 0.21f, 400ull << 20, 0}};
    listing.topMemory = listing.topCPU;
    listing.processCount = 312;
    listing.coreCount = 8;
    for (DesktopSection section : allDesktopSections) {
        SCOPED_TRACE(std::string(rawValue(section)));
        RootFixture f;
        f.showOn(section);
        f.models.processes->feed().receive(
            ProcessesModel::Feed::Reading::value(ProcessSample{listing, std::nullopt}, 1));
        f.session->refreshFrame();
        QApplication::processEvents();
        std::vector<QWidget*> stops;
        QScrollArea* area = f.tabToScrollArea(&stops);
        if (!area) {
            continue;
        }
        QStringList inside;
        for (const QWidget* control : stops) {
            if (area->isAncestorOf(control)) {
                inside << QString::fromUtf8(control->metaObject()->className());
            }
        }
        EXPECT_TRUE(inside.isEmpty()) << inside.join(QStringLiteral(", ")).toStdString();
    }
}

// The stop of Tab that scrolls a page wears the focus ring over the page,
// as every other stop wears it round itself, and only while it has the
// keyboard. Pages whose controls lead the keyboard through them have none.
TEST(DesktopRootViewTests, APagesScrollAreaWearsTheRingWithTheKeyboard) {
    const QColor ring = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    int pagesWithTheStop = 0;
    for (DesktopSection section : allDesktopSections) {
        SCOPED_TRACE(std::string(rawValue(section)));
        RootFixture f;
        f.showOn(section);
        QScrollArea* area = f.tabToScrollArea();
        if (!area) {
            continue;
        }
        ++pagesWithTheStop;
        const QPoint edge = area->mapTo(f.root.get(), QPoint(0, area->height() / 2));
        const QImage focused = testing::renderWidget(*f.root);
        testing::saveScreenshot(focused,
                                "DesktopWindow/scroll-stop-" + std::string(rawValue(section)));
        EXPECT_TRUE(testing::pixelNear(focused, edge, ring, 40));
        f.root->sidebar()->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(testing::pixelNear(testing::renderWidget(*f.root), edge, ring, 40));
    }
    EXPECT_GT(pagesWithTheStop, 0);
}

// A click on a page's blank space (the margin above its first block, the
// room between the Overview's tiles) gives the page's scroll area the
// keyboard, without a ring: Down and Page Down then scroll the page instead
// of choosing another section in the sidebar.
TEST(DesktopRootViewTests, AClickOnAPagesBlankSpaceGivesItTheKeyboardWithoutTheRing) {
    const QColor ring = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    int pagesWithTheStop = 0;
    for (DesktopSection section : allDesktopSections) {
        SCOPED_TRACE(std::string(rawValue(section)));
        RootFixture f;
        f.showOn(section);
        // Short enough that every page scrolls.
        f.root->resize(1100, 300);
        QApplication::processEvents();
        QScrollArea* area = f.tabToScrollArea();
        if (!area) {
            continue;
        }
        ++pagesWithTheStop;
        f.root->sidebar()->setFocus(Qt::TabFocusReason);
        const QPoint blank(2, 2);
        QWidget* under = area->viewport()->childAt(blank);
        QWidget* target = under ? under : area->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(area->viewport(), blank));
        EXPECT_EQ(QApplication::focusWidget(), area);
        const QPoint edge = area->mapTo(f.root.get(), QPoint(0, area->height() / 2));
        EXPECT_FALSE(testing::pixelNear(testing::renderWidget(*f.root), edge, ring, 40));

        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown}) {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        if (f.session->selection() != section) {
            ADD_FAILURE() << "the sidebar took the keys";
            continue;
        }
        if (area->verticalScrollBar()->maximum() > 0) {
            EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the page scrolled";
        }
    }
    EXPECT_GT(pagesWithTheStop, 0);
}

// From a page's scroll area, clicked or tabbed to, Tab goes on to the
// controls inside it: on the CPU and Memory pages to the Top Processes list,
// one stop whose rows Down walks; one Tab leaves it for the sections, and
// Shift+Tab comes back to the row it left.
TEST(DesktopRootViewTests, TabGoesFromAPagesScrollAreaToTheTopProcessesAndOn) {
    ProcessSnapshot listing;
    listing.topCPU = {{2211, "firefox", 0.62f, 900ull << 20, 0},
                      {1804, "gnome-shell", 0.21f, 400ull << 20, 0}};
    listing.topMemory = listing.topCPU;
    listing.processCount = 312;
    listing.coreCount = 8;
    for (DesktopSection section : {DesktopSection::cpu, DesktopSection::memory}) {
        for (const bool clicked : {false, true}) {
            SCOPED_TRACE(std::string(rawValue(section)) + (clicked ? " clicked" : " tabbed"));
            RootFixture f;
            f.showOn(section);
            f.models.processes->feed().receive(
                ProcessesModel::Feed::Reading::value(ProcessSample{listing, std::nullopt}, 1));
            f.session->refreshFrame();
            QApplication::processEvents();
            auto* list = f.root->page()->findChild<TopList*>();
            ASSERT_NE(list, nullptr);
            ASSERT_GE(list->entries().size(), 2U);
            QScrollArea* area = f.tabToScrollArea();
            ASSERT_NE(area, nullptr);
            if (clicked) {
                f.root->sidebar()->setFocus(Qt::TabFocusReason);
                QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
                ASSERT_EQ(QApplication::focusWidget(), area);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), list->entries()[0]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(QApplication::focusWidget(), list->entries()[1]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), f.root->sidebar());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(QApplication::focusWidget(), list->entries()[1]);
        }
    }
}

// A click on a control that only Tab reaches (a segment of a picker) gives
// the keyboard to the page around it, not to the control.
TEST(DesktopRootViewTests, AClickOnAControlTabAloneReachesGivesThePageTheKeyboard) {
    RootFixture f;
    f.showOn(DesktopSection::settings);
    auto* density = f.root->page()->findChild<SegmentedPicker*>();
    ASSERT_NE(density, nullptr);
    auto* area = f.root->page()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    area->ensureWidgetVisible(density);
    QTest::mouseClick(density->segment(0), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), area);
}

TEST(DesktopRootViewTests, ABackdropClickClosesThePalette) {
    RootFixture f;
    f.makeRoot();
    f.root->show();
    EXPECT_EQ(f.root->paletteOverlay(), nullptr);
    f.session->openPalette(false);
    ASSERT_NE(f.root->paletteOverlay(), nullptr);
    EXPECT_EQ(f.root->paletteOverlay()->geometry(), f.root->rect());
    QTest::mouseClick(f.root->paletteOverlay(), Qt::LeftButton, {}, QPoint(900, 600));
    EXPECT_EQ(f.session->palette(), nullptr);
    EXPECT_EQ(f.root->paletteOverlay(), nullptr);
}

// When the palette closes the keyboard goes on from where the palette left
// things: into the Processes search after Find Process, back where it was
// otherwise. A line edit on the backdrop stands for the palette's field.
TEST(DesktopRootViewTests, TheKeyboardGoesOnFromThePalette) {
    struct Palette final : DesktopPalette {};
    enum class Focus { sidebar, table };
    const struct {
        const char* name;
        DesktopSection from;
        Focus focused;
        std::optional<std::string> find;  // Find Process with this text; none: Escape
        bool landsInSearch;
    } cases[] = {
        {"Find Process from the Overview", DesktopSection::overview, Focus::sidebar, "fire", true},
        {"Find Process on the Processes page", DesktopSection::processes, Focus::table, "fire",
         true},
        {"Find Process with every process", DesktopSection::overview, Focus::sidebar, "", true},
        {"Escape on the Overview", DesktopSection::overview, Focus::sidebar, std::nullopt, false},
        {"Escape on the Processes page", DesktopSection::processes, Focus::table, std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RootFixture f;
        f.session->setSelection(c.from);
        f.makeRoot();
        f.root->show();
        QApplication::setActiveWindow(f.root.get());
        QWidget* before = f.root->sidebar();
        if (c.focused == Focus::table) {
            before = qobject_cast<ProcessesPage*>(f.root->page())->table();
        }
        before->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), before);

        f.session->setPalette(std::make_shared<Palette>());
        auto* field = new QLineEdit(f.root->paletteOverlay());
        field->show();
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        if (c.find) {
            f.session->findProcess(*c.find);
        }
        f.session->setPalette(nullptr);
        QApplication::processEvents();

        if (c.landsInSearch) {
            auto* page = qobject_cast<ProcessesPage*>(f.root->page());
            ASSERT_TRUE(page);
            EXPECT_EQ(QApplication::focusWidget(), page->searchField());
            EXPECT_EQ(page->searchField()->text().toStdString(), *c.find);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), before) << "back where it was";
        }
    }
}

// A control on the page that goes while the palette is open: the page takes
// the keyboard back when the palette closes, on its first control where it
// places it no better itself, never the sidebar that nobody chose.
TEST(DesktopRootViewTests, AControlThatWentUnderThePaletteLeavesTheKeyboardOnItsPage) {
    struct Palette final : DesktopPalette {};
    RootFixture f;
    f.session->setSelection(DesktopSection::overview);
    f.makeRoot();
    f.root->show();
    QApplication::setActiveWindow(f.root.get());
    auto* page = qobject_cast<OverviewPage*>(f.root->page());
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->tiles().empty());
    OverviewTile* tile = page->tiles().front();
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tile);

    f.session->setPalette(std::make_shared<Palette>());
    auto* field = new QLineEdit(f.root->paletteOverlay());
    field->show();
    field->setFocus();
    std::dynamic_pointer_cast<OverviewConfiguration>(f.session->overview())->hide(tile->module());
    QApplication::processEvents();
    f.session->setPalette(nullptr);
    QApplication::processEvents();

    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(page->isAncestorOf(focused)) << focused->metaObject()->className();
    EXPECT_NE(focused, page) << "a control of the page, not the page as a whole";
}

// A page that brings up another one with the keyboard on it (Show in
// History, Return on a tile) hands the keyboard to the page that comes, on
// its first control; a section chosen in the sidebar leaves it there.
TEST(DesktopRootViewTests, APageThatGoesWithTheKeyboardHandsItToTheNextPage) {
    for (const bool fromPage : {true, false}) {
        SCOPED_TRACE(fromPage ? "from a control of the page" : "from the sidebar");
        RootFixture f;
        f.showOn(DesktopSection::overview);
        auto* overview = qobject_cast<OverviewPage*>(f.root->page());
        ASSERT_TRUE(overview);
        ASSERT_FALSE(overview->tiles().empty());
        if (fromPage) {
            overview->tiles().front()->setFocus(Qt::TabFocusReason);
        }
        testing::HeardAccessibility heard;
        f.session->setSelection(DesktopSection::history);
        QApplication::processEvents();

        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (fromPage) {
            EXPECT_TRUE(f.root->page()->isAncestorOf(focused))
                << focused->metaObject()->className();
            // A screen reader is told of it last.
            EXPECT_EQ(heard.lastFocused(), focused) << heard.told();
        } else {
            EXPECT_EQ(focused, f.root->sidebar());
        }
    }
}

TEST(DesktopRootViewTests, HistoryDeleteConfirmation) {
    {
        SCOPED_TRACE("without history control nothing shows");
        RootFixture f;
        f.makeRoot();
        f.session->setConfirmsHistoryDelete(true);
        EXPECT_EQ(f.root->historyConfirmation(), nullptr);
    }
    {
        SCOPED_TRACE("cancelling clears the flag");
        RootFixture f;
        f.withHistory();
        f.makeRoot();
        f.session->setConfirmsHistoryDelete(true);
        QMessageBox* box = f.root->historyConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Delete all recorded history?");
        EXPECT_EQ(
            box->informativeText(),
            "This removes the last 24 hours of history from this computer. It cannot be undone.");
        bool hasDelete = false;
        for (QAbstractButton* button : box->buttons()) {
            hasDelete |= button->text() == "Delete History" &&
                         box->buttonRole(button) == QMessageBox::DestructiveRole;
        }
        EXPECT_TRUE(hasDelete);
        // Wide enough for a window manager to show the title beside its
        // buttons, whatever Qt's own sizing made of it.
        QApplication::processEvents();
        ASSERT_TRUE(box->isVisible());
        EXPECT_GE(box->width(), DialogTitle::barWidth(box->windowTitle())) << box->width();
        testing::saveScreenshot(testing::renderWidget(*box), "DesktopWindow/delete-history");
        box->button(QMessageBox::Cancel)->click();
        EXPECT_FALSE(f.session->confirmsHistoryDelete());
    }
}

// A density chosen on the Settings page leaves the page where it was: the
// picker just used shows where it showed, and the keyboard is on the same
// segment, as it came there (by Tab: with its ring); chosen with the
// pointer, the keyboard stays on the page and the picker under it.
TEST(DesktopRootViewTests, ADensityChangeKeepsThePlaceAndTheKeyboard) {
    struct Case {
        const char* name;
        bool byKeyboard;
    };
    for (const Case& c : {Case{"by keyboard", true}, Case{"by pointer", false}}) {
        SCOPED_TRACE(c.name);
        RootFixture f;
        f.showOn(DesktopSection::settings);
        f.root->resize(900, 260);
        QApplication::processEvents();
        auto pickerOf = [&] {
            for (auto* picker : f.root->page()->findChildren<SegmentedPicker*>()) {
                if (picker->accessibleName() == "Density") {
                    return picker;
                }
            }
            return static_cast<SegmentedPicker*>(nullptr);
        };
        SegmentedPicker* picker = pickerOf();
        ASSERT_NE(picker, nullptr);
        auto* area = f.root->page()->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        area->ensureWidgetVisible(picker);
        QApplication::processEvents();
        ASSERT_GT(area->verticalScrollBar()->value(), 0) << "the picker lies down the page";
        QPushButton* compact = picker->segment(1);
        ASSERT_EQ(compact->text(), "Compact");
        const int top = compact->mapTo(area->viewport(), QPoint(0, 0)).y();
        if (c.byKeyboard) {
            compact->setFocus(Qt::TabFocusReason);
            QTest::keyClick(compact, Qt::Key_Space);
        } else {
            QCursor::setPos(compact->mapToGlobal(compact->rect().center()));
            QTest::mouseClick(compact, Qt::LeftButton);
        }
        ASSERT_EQ(f.settings->density(), Theme::Density::compact);
        QApplication::processEvents();

        picker = pickerOf();
        ASSERT_NE(picker, nullptr) << "the page was rebuilt";
        area = f.root->page()->findChild<QScrollArea*>();
        compact = picker->segment(1);
        const QRect shown(compact->mapTo(area->viewport(), QPoint(0, 0)), compact->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << "in view";
        EXPECT_NEAR(shown.top(), top, 12) << "where it was";
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, c.byKeyboard ? static_cast<QWidget*>(compact) : area)
            << (focused ? focused->metaObject()->className() : "nothing");
        testing::saveScreenshot(
            testing::renderWidget(*f.root),
            std::string("DesktopWindow/density-kept-") + (c.byKeyboard ? "keyboard" : "pointer"));
    }
}

TEST(DesktopRootViewTests, DensityChangeRestylesTheOpenPage) {
    RootFixture f;
    f.makeRoot();
    QPointer<QWidget> before = f.root->page();
    f.settings->setDensity(Theme::Density::compact);
    QApplication::processEvents();
    EXPECT_TRUE(before.isNull()) << "the page was rebuilt";
    EXPECT_EQ(viewEnvironment(f.root->page()).density, Theme::Density::compact);
    f.settings->setChartPalette(Theme::ChartPalette::monochrome);
    QApplication::processEvents();
    EXPECT_EQ(viewEnvironment(f.root->page()).chartPalette, Theme::ChartPalette::monochrome);
}

using testing::FakeDisplayOptions;

TEST(DesktopRootViewTests, TheDesktopsReducedMotionStopsThePalettesFadeAndTheTilesGlideLive) {
    RootFixture f;
    auto options = std::make_shared<FakeDisplayOptions>();
    options->reduce = true;
    f.services->displayOptions = options;
    f.root = std::make_unique<DesktopRootView>(f.session, windowPages());
    f.root->resize(1100, 720);
    f.root->show();
    f.session->setSelection(DesktopSection::overview);
    QCoreApplication::processEvents();
    QPointer<OverviewPage> overview = qobject_cast<OverviewPage*>(f.root->page());
    ASSERT_FALSE(overview.isNull());
    auto tiles = std::dynamic_pointer_cast<OverviewConfiguration>(f.session->overview());
    ASSERT_NE(tiles, nullptr);

    f.session->openPalette(false);
    ASSERT_NE(f.root->paletteOverlay(), nullptr);
    EXPECT_EQ(f.root->paletteOverlay()->graphicsEffect(), nullptr) << "shown at once";
    f.session->setPalette(nullptr);
    tiles->hide(DashboardModule::cpu);
    EXPECT_EQ(overview->runningAnimations(), 0) << "the tiles jump to their places";

    // Animations come back while the window is open; the page stays.
    options->set(false);
    EXPECT_EQ(f.root->page(), overview.data());
    f.session->openPalette(false);
    ASSERT_NE(f.root->paletteOverlay(), nullptr);
    EXPECT_NE(f.root->paletteOverlay()->graphicsEffect(), nullptr) << "it fades in";
    f.session->setPalette(nullptr);
    tiles->hide(DashboardModule::memory);
    EXPECT_GT(overview->runningAnimations(), 0) << "the tiles glide";
}

struct WindowFixture : SessionFixture {
    std::shared_ptr<QtDesktopWindowFactory> factory =
        std::make_shared<QtDesktopWindowFactory>(defaults, windowPages());
    std::shared_ptr<DesktopWindowController> controller = DesktopWindowController::create(
        services, overview, models, false, defaults, harness.executor, factory, environment());
};

TEST(QtDesktopWindowTests, OpensAtItsSizeWithTheSectionAsTitle) {
    WindowFixture f;
    f.controller->show(DesktopSection::battery);
    auto* window = dynamic_cast<QtDesktopWindow*>(f.controller->window());
    ASSERT_NE(window, nullptr);
    // Its own size where the screen has room for it and its frame; the
    // offscreen screen (800x600) has less, and the window opens whole in it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const ScreenSize room = WindowPlacement::room({area.x(), area.y(), area.width(), area.height()},
                                                  WindowPlacement::typicalFrame);
    const QSize fits(room.width, room.height);
    EXPECT_EQ(window->size(), QSize(1100, 720).boundedTo(fits));
    EXPECT_EQ(window->minimumSize(), QSize(720, 480).boundedTo(fits));
    EXPECT_TRUE(area.contains(window->geometry()))
        << window->geometry().width() << "x" << window->geometry().height() << " at "
        << window->geometry().x() << "," << window->geometry().y();
    EXPECT_EQ(window->windowTitle(), "Power");
    ASSERT_NE(window->rootView(), nullptr);
    f.controller->show(DesktopSection::cpu);
    EXPECT_EQ(window->windowTitle(), "CPU");
    window->close();
    EXPECT_EQ(window->centralWidget(), nullptr) << "closing drops the content";
    EXPECT_TRUE(f.defaults->data("DesktopWindow").has_value()) << "the frame is saved";
}

// Opened on a page from outside (an intent, a tray menu, a second launch)
// the window gives that page the keyboard: what is typed goes to the page
// (the Processes search), never to the sidebar's search by typing, which
// would choose another section. Opened from the window itself (its menu)
// the keyboard stays where it was.
TEST(QtDesktopWindowTests, OpenedOnAPageFromOutsideThePageHasTheKeyboard) {
    struct Case {
        const char* name;
        DesktopSection section;
        bool reopened;  // a window already open, behind another one
    };
    for (const Case& c :
         {Case{"Processes, new", DesktopSection::processes, false},
          Case{"CPU, new", DesktopSection::cpu, false},
          Case{"Processes, behind another window", DesktopSection::processes, true}}) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        QWidget other;
        if (c.reopened) {
            f.controller->show(DesktopSection::overview);
            auto* window = dynamic_cast<QtDesktopWindow*>(f.controller->window());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            window->rootView()->sidebar()->setFocus(Qt::TabFocusReason);
            other.show();
            QApplication::setActiveWindow(&other);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        f.controller->show(c.section);
        auto* window = dynamic_cast<QtDesktopWindow*>(f.controller->window());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(window->rootView()->page()->isAncestorOf(focused))
            << focused->metaObject()->className();
        QTest::keyClicks(focused, "cc1");
        EXPECT_EQ(f.controller->session()->selection(), c.section);
        window->close();
    }
    {
        SCOPED_TRACE("from the window itself");
        WindowFixture f;
        f.controller->show(DesktopSection::overview);
        auto* window = dynamic_cast<QtDesktopWindow*>(f.controller->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->rootView()->sidebar()->setFocus(Qt::TabFocusReason);
        f.controller->show(DesktopSection::gpu);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), window->rootView()->sidebar());
        window->close();
    }
}

TEST(QtDesktopWindowTests, HidingAndMinimisingReleaseEveryLease) {
    WindowFixture f;
    f.controller->show(DesktopSection::cpu);
    auto* window = dynamic_cast<QtDesktopWindow*>(f.controller->window());
    auto held = [&] { return f.controller->session()->leases().held(); };
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    f.controller->updateVisibility();
    ASSERT_FALSE(held().empty()) << "a visible window samples its section";

    window->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(held().empty());

    f.controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    f.controller->updateVisibility();
    EXPECT_FALSE(held().empty());

    window->hide();
    QApplication::processEvents();
    EXPECT_TRUE(held().empty());
    window->close();
}

TEST(QtDesktopWindowTests, ASavedFrameWinsOverTheFirstSize) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    const DesktopWindowSpec spec;
    {
        QtDesktopWindow first(spec, {}, defaults, windowPages());
        first.show();
        first.resize(760, 520);  // within the offscreen screen's 800x600
        first.close();
    }
    QtDesktopWindow second(spec, {}, defaults, windowPages());
    EXPECT_EQ(second.size(), QSize(760, 520));
    EXPECT_EQ(second.minimumSize(), QSize(720, 480));
}

TEST(TimerDisplayLinkTests, RunsOnlyWhileUnpausedAtMostThirtyTimesASecond) {
    int ticks = 0;
    TimerDisplayLink link([&] { ++ticks; }, FrameRateRange{});
    EXPECT_TRUE(link.isPaused());
    EXPECT_GE(link.intervalMilliseconds(), 34);
    link.setPaused(false);
    EXPECT_FALSE(link.isPaused());
    link.invalidate();
    EXPECT_TRUE(link.isPaused());
    link.setPaused(false);
    EXPECT_TRUE(link.isPaused()) << "an invalidated link stays stopped";
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace quillmere
