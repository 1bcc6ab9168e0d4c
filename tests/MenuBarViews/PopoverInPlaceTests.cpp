// An open popover follows each reading in the widgets it already has: what a
// person holds (the keyboard focus, a pressed button) and what assistive
// tools hold stays put.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/ModulePopoverView.h"
#include "App/MenuBar/Qt/PopoverHeader.h"
#include "App/MenuBar/Qt/PopoverLayout.h"
#include "App/MenuBar/Qt/PopoverNoticeLine.h"
#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "App/SharedViews/Qt/TopList.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "tests/MenuBarViews/PopoverFixture.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::PopoverFixture;

using MakeView = std::unique_ptr<ModulePopoverView> (*)(const ModuleModels&, PopoverEnvironment,
                                                        std::function<void()>);

// One row of the table that the tests over several popovers walk through. The name labels failures
// and screenshots, and the factories share one signature so that a plain function pointer can hold
// them.
struct Module {
    const char* name;
    MakeView make;
};
const Module modules[] = {{"cpu", &PopoverViews::cpu},
                          {"memory", &PopoverViews::memory},
                          {"network", &PopoverViews::network},
                          {"battery", &PopoverViews::battery},
                          {"sensors", &PopoverViews::sensors}};

// Lets the event loop delete what a refresh let go.
void settle() {
    // processEvents() alone does not carry out a deleteLater() made outside an event loop, so
    // deferred deletions are sent by hand. They go first, and the second call then handles the
    // events that follow from them. Without this a QPointer to a discarded widget would still look
    // alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class PopoverInPlaceTests : public ::testing::Test {
protected:
    // The appearance belongs to the application and outlasts a single test, so each test here
    // starts by setting it to light.
    void SetUp() override { ApplicationAppearance::apply(Appearance::light()); }

    // A CPU popover whose rows open processes, shown with the keyboard.
    std::unique_ptr<ModulePopoverView> keyboardPopover(PopoverEnvironment environment = {}) {
        // Overwrites any openProcess the caller passed in, so that activated rows are recorded in
        // the member list. The lambda holds this, so the view must not outlive the test object.
        environment.openProcess =
            OpenProcessAction{[this](std::int32_t pid) { opened.push_back(pid); }};
        auto view = PopoverViews::cpu(fixture.models, std::move(environment), {});
        view->show();
        view->activateWindow();
        // Keyboard focus is reported for the active window, so focus checks made before activation
        // would see nothing. This is an EXPECT because the ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // A process listing whose top CPU entries are `top`, in that order.
    void listProcesses(std::vector<ProcessUsage> top) {
        // Starts from the usual listing and replaces its CPU part, so the memory list and the
        // counts stay the same from one call to the next.
        ProcessSnapshot snapshot = PopoverFixture::processes();
        snapshot.topCPU = std::move(top);
        // A second later than the last reading, so that the listing counts as newer.
        fixture.clock += PopoverFixture::second;
        fixture.models.processes->feed().receive(
            ProcessesModel::Feed::Reading::value(ProcessSample{snapshot, {}}, fixture.clock));
        // Callers can look at the rows straight away: replaced widgets are already deleted when
        // this returns.
        settle();
    }

    // Gives focus checks a readable name to compare, and a placeholder instead of a null
    // dereference when no widget has the focus.
    static QString focusedName() {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(nothing)");
    }

    PopoverFixture fixture;
    // The pids passed to openProcess, in the order the rows were activated.
    std::vector<std::int32_t> opened;
};

// Entries for listProcesses(), with the same pids as the fixture's listing. A pid is also the
// first part of a row's object name: 4211 is found as "4211/0".
const ProcessUsage firefox{4211, "firefox", 0.382f, 0, 0};
const ProcessUsage code{3120, "code", 0.214f, 0, 0};
const ProcessUsage xorg{1022, "Xorg", 0.081f, 0, 0};
const ProcessUsage pipewire{2290, "pipewire", 0.043f, 0, 0};
const ProcessUsage kworker{5001, "kworker/u16:3-events_unbound", 0.02f, 0, 0};

TEST_F(PopoverInPlaceTests, EveryPopoverKeepsItsWidgetsAndItsSizeThroughReadings) {
    fixture.feedMinute();
    for (const Module& module : modules) {
        SCOPED_TRACE(module.name);
        auto view = module.make(fixture.models, PopoverFixture::environment(), {});
        view->show();
        settle();
        // A QPointer turns null when its widget is destroyed. That is how these tests tell a
        // widget that was updated from one that was replaced by a lookalike.
        const QPointer<PopoverLayout> frame = view->frame();
        const QPointer<PopoverHeader> header = frame->findChild<PopoverHeader*>();
        const QPointer<QPushButton> openWindow = frame->openWindowButton();
        const QPointer<QWidget> card = frame->findChild<QWidget*>(QStringLiteral("card"));
        const QString spokenBefore = header->accessibleName();
        // Taken after settle(), when the first layout is done; an earlier size could differ for
        // reasons that have nothing to do with readings.
        const QSize size = view->size();

        // A second minute goes to the open view. It repeats the wave of the first at later times,
        // so the popover passes through changing figures and ends on the same ones.
        fixture.feedMinute();
        settle();
        EXPECT_EQ(view->frame(), frame.data());
        EXPECT_FALSE(header.isNull());
        EXPECT_FALSE(openWindow.isNull());
        EXPECT_FALSE(card.isNull());
        EXPECT_EQ(view->size(), size) << "the panel places the popover by its size";
        // A failed EXPECT does not stop the test, so the pointer is checked again before use.
        if (header) {
            EXPECT_TRUE(header->isVisibleTo(view.get()));
        }
    }
}

TEST_F(PopoverInPlaceTests, TheHeaderAndTheRowsShowTheNewReading) {
    fixture.feedMinute();
    auto view = PopoverViews::cpu(fixture.models, {}, {});
    view->show();
    const QPointer<PopoverHeader> header = view->frame()->findChild<PopoverHeader*>();
    // The load of 0.91 is what the header must speak as 91%. The clock is advanced inside the
    // argument, before receive() runs.
    fixture.models.cpu->feed().receive(CPUModel::Feed::Reading::value(
        CPULoad{0.91f, 0.6f, 0.31f, {0.9f}}, fixture.clock += 2 * PopoverFixture::second));
    // Also settles the event loop, so the CPU reading just sent is covered by the checks below.
    listProcesses({code, firefox});
    ASSERT_FALSE(header.isNull());
    EXPECT_TRUE(header->accessibleName().startsWith(QStringLiteral("CPU, 91%")))
        << header->accessibleName().toStdString();
    // Process 3120 was second after feedMinute() and is now listed first, so its row must stand
    // higher, with a smaller y.
    QWidget* first = view->findChild<QWidget*>(QStringLiteral("3120/0"));
    QWidget* second = view->findChild<QWidget*>(QStringLiteral("4211/0"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(first->y(), second->y()) << "the rows stand in the new order";
    // Process 1022 was in the minute's listing and is missing from the new one.
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("1022/0")), nullptr)
        << "a process no longer listed leaves no row";
}

TEST_F(PopoverInPlaceTests, FocusOnARowStaysWithItsProcessWhenTheRowsReorder) {
    fixture.feedMinute();
    auto view = keyboardPopover();
    listProcesses({firefox, code, xorg});
    // Second of three rows here. The next listing moves it to the top.
    const QPointer<QWidget> row = view->findChild<QWidget*>(QStringLiteral("3120/0"));
    ASSERT_FALSE(row.isNull());
    row->setFocus(Qt::TabFocusReason);

    listProcesses({code, xorg, firefox});
    ASSERT_FALSE(row.isNull()) << "the row of the process lives on";
    // Both halves matter: the row object must survive, and the focus must still be on it. A new
    // row for the same process would fail even if it were given the focus.
    EXPECT_EQ(QApplication::focusWidget(), row.data()) << focusedName().toStdString();
    // Shows that the row still acts for its own process after the move: Return must record 3120
    // and not the process now in second place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<std::int32_t>{3120}));

    // Down goes on down the list as it stands now; Tab leaves the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The order is now 3120, 1022, 4211. In the old order Down from 3120 would have skipped to
    // 1022 as well, so the next step, to 4211, is the one that proves the new order is followed.
    EXPECT_EQ(focusedName(), QStringLiteral("1022/0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("4211/0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("openInWindow"));
}

// The list keeps the keyboard in the place of a row whose process leaves,
// on the row now there, and stays one stop: Tab leaves it, Up goes on from
// that place.
TEST_F(PopoverInPlaceTests, TheListKeepsTheKeyboardInThePlaceOfARowWhoseProcessLeaves) {
    // One departure and one key press. The keyboard starts on the row in focused, the listing
    // changes to next, the focus must then be on held, and pressing key must take it to expected.
    // In the first two cases 1022 leaves third place and 2290 moves into it, so Up leads to 3120
    // in second place.
    struct Case {
        const char* name;
        QString focused;
        std::vector<ProcessUsage> next;
        QString held;  // the row with the keyboard after the reading
        Qt::Key key;
        QString expected;
    };
    // The CPU list shows four processes and the remainder, which is no button.
    const Case cases[] = {
        {"Tab leaves from the row that moved up into its place",
         "1022/0",
         {firefox, code, pipewire, kworker},
         "2290/0",
         Qt::Key_Tab,
         "openInWindow"},
        {"Up goes to the row above its place",
         "1022/0",
         {firefox, code, pipewire, kworker},
         "2290/0",
         Qt::Key_Up,
         "3120/0"},
        {"the first row when the list shrinks",
         "4211/0",
         {kworker},
         "5001/0",
         Qt::Key_Tab,
         "openInWindow"},
    };
    // Each round feeds the full listing again and opens a new popover, so no focus or row is left
    // over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.feedMinute();
        auto view = keyboardPopover();
        listProcesses({firefox, code, xorg, pipewire});
        // A plain pointer will do, as the row is not touched again after the listing that removes
        // its process.
        QWidget* row = view->findChild<QWidget*>(c.focused);
        ASSERT_NE(row, nullptr);
        row->setFocus(Qt::TabFocusReason);
        listProcesses(c.next);
        // Checked before the key press, so a failure tells whether the focus landed wrongly or the
        // key moved it wrongly.
        EXPECT_EQ(focusedName(), c.held);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(focusedName(), c.expected);
    }
}

TEST_F(PopoverInPlaceTests, FocusStaysInThePopoverWhenNoRowIsLeft) {
    fixture.feedMinute();
    auto view = keyboardPopover();
    listProcesses({firefox, code});
    view->findChild<QWidget*>(QStringLiteral("4211/0"))->setFocus(Qt::TabFocusReason);
    // An empty list takes away the focused row and leaves no neighbour to take over from it.
    listProcesses({});
    QWidget* focused = QApplication::focusWidget();
    // An ASSERT, because the lines below use the pointer.
    ASSERT_NE(focused, nullptr) << "the popover keeps the keyboard";
    EXPECT_TRUE(view->isAncestorOf(focused)) << focusedName().toStdString();
    // Tab still moves on from there.
    QTest::keyClick(focused, Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("openInWindow"));
}

TEST_F(PopoverInPlaceTests, FocusOnOpenInWindowAndAPressOnItSurviveAReading) {
    fixture.feedMinute();
    int windows = 0;
    auto view = PopoverViews::cpu(fixture.models, {}, [&windows] { ++windows; });
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const QPointer<QPushButton> button = view->frame()->openWindowButton();
    button->setFocus(Qt::TabFocusReason);
    // Press and release are sent separately so that readings can arrive between them, as when a
    // person holds the button down.
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(button->isDown());

    // Thirty CPU readings and a process listing reach the view while the button is down.
    fixture.feedMinute();
    settle();
    ASSERT_FALSE(button.isNull());
    EXPECT_EQ(QApplication::focusWidget(), button.data());
    EXPECT_TRUE(button->isDown()) << "the press goes on through the reading";
    QTest::mouseRelease(button, Qt::LeftButton);
    // A click needs the press and the release on the same button. A replaced button would give 0,
    // and a count above 1 would mean that the callback ran more than once.
    EXPECT_EQ(windows, 1);
}

TEST_F(PopoverInPlaceTests, TheNoticeComesAndGoesAndTheRestStays) {
    fixture.feedMinute();
    // Shared with the callback below, so the test can change the insights after the view has taken
    // its environment.
    auto active = std::make_shared<std::vector<InsightsController::Insight>>();
    PopoverEnvironment environment = PopoverFixture::environment();
    environment.insights->active = [active] { return *active; };
    auto view = keyboardPopover(environment);
    // The list is still empty, so no notice may exist yet. The widgets collected next are the ones
    // that must outlive its coming and going.
    EXPECT_EQ(view->findChild<PopoverNoticeLine*>(), nullptr);
    const QPointer<PopoverHeader> header = view->frame()->findChild<PopoverHeader*>();
    const QPointer<QWidget> row = view->findChild<QWidget*>(QStringLiteral("4211/0"));
    const QPointer<QPushButton> openWindow = view->frame()->openWindowButton();
    const QPointer<LiveChartWidget> chart = view->chart();

    *active = PopoverFixture::environment().insights->active();
    // Changing the list sends no reading, so the view is told to look at it again.
    view->refresh();
    settle();
    auto* line = view->findChild<PopoverNoticeLine*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisibleTo(view.get()));
    EXPECT_FALSE(header.isNull());
    EXPECT_FALSE(row.isNull());
    EXPECT_FALSE(openWindow.isNull());
    EXPECT_FALSE(chart.isNull());
    // The chart lies deeper in the widget tree, so its own y would be relative to another parent.
    // mapTo() gives its top edge in the view's coordinates.
    EXPECT_LT(line->y(), view->chart()->mapTo(view.get(), QPoint()).y())
        << "the notice stands between header and card";

    // Tab reaches the notice first, then the rows.
    line->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line, Qt::Key_Tab);
    // Process 4211 heads the CPU listing from feedMinute(), which makes its row the first stop
    // after the notice.
    EXPECT_EQ(focusedName(), QStringLiteral("4211/0"));

    // The insight goes while the keyboard is on its line.
    line->setFocus(Qt::TabFocusReason);
    // Empties the vector that the callback reads, so the next refresh finds no insight and has to
    // remove the line that holds the keyboard.
    active->clear();
    view->refresh();
    settle();
    EXPECT_EQ(view->findChild<PopoverNoticeLine*>(), nullptr);
    EXPECT_EQ(focusedName(), QStringLiteral("4211/0")) << "the focus moves on to the first row";
    EXPECT_FALSE(header.isNull());
    EXPECT_FALSE(row.isNull());
    EXPECT_FALSE(openWindow.isNull());
}

TEST_F(PopoverInPlaceTests, DataGoingAndComingBackKeepsTheFrameAndTheFocus) {
    fixture.feedMinute();
    auto view = PopoverViews::sensors(fixture.models, {}, {});
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const QPointer<QPushButton> openWindow = view->frame()->openWindowButton();
    // The button belongs to the frame and not to the data, so losing the sensors gives no reason
    // for its focus to move.
    openWindow->setFocus(Qt::TabFocusReason);

    fixture.models.silicon.sensors->feed().receive(
        SensorsModuleModel::SensorsFeedModel::Feed::Reading::unavailable(
            MetricError::unavailable("No temperature sensors were found.")));
    settle();
    ASSERT_FALSE(openWindow.isNull());
    // The chart is hidden and not destroyed: view->chart() can still be called, and the same check
    // turns true once values return.
    EXPECT_FALSE(view->chart()->isVisibleTo(view.get()));
    EXPECT_EQ(QApplication::focusWidget(), openWindow.data());

    // Ordinary values after the error must bring the chart back in the view that is already open.
    fixture.feedMinute();
    settle();
    ASSERT_FALSE(openWindow.isNull());
    EXPECT_TRUE(view->chart()->isVisibleTo(view.get()));
    EXPECT_EQ(QApplication::focusWidget(), openWindow.data());
}

// Set in place or built at once, a popover looks the same, in either
// appearance.
TEST_F(PopoverInPlaceTests, APopoverFollowingItsReadingsLooksAsOneOpenedOnThem) {
    for (const bool dark : {false, true}) {
        // Set before the widgets are made, so that both popovers in the comparison are built under
        // the same appearance.
        ApplicationAppearance::apply(dark ? Appearance::dark() : Appearance::light());
        for (const Module& module : modules) {
            const std::string name = std::string(module.name) + (dark ? "-dark" : "-light");
            SCOPED_TRACE(name);
            // A fixture of its own for each of the ten combinations. The first popover must open
            // on models with no readings, and the member fixture would carry data from one round
            // to the next.
            PopoverFixture fresh;
            auto followed = module.make(fresh.models, PopoverFixture::environment(), {});
            followed->show();
            settle();
            fresh.feedMinute();
            settle();
            // Made after the feeding, so it is built on the final figures at once, while the first
            // one reached them reading by reading.
            auto opened = module.make(fresh.models, PopoverFixture::environment(), {});
            opened->show();
            settle();
            const QImage a = testing::renderWidget(*followed);
            const QImage b = testing::renderWidget(*opened);
            // Saved before the checks, so the picture is there to look at when one of them fails.
            testing::saveScreenshot(a, "MenuBarViews/popover-followed-" + name);
            // The loops take their bounds from the first image and read the same positions in the
            // second. Unequal sizes would make that meaningless, so the test stops here.
            ASSERT_EQ(followed->size(), opened->size());
            int unlike = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    // Counts the pixels that colorsNear() does not accept as a match, so a failure
                    // reports how much differs and not just where it began.
                    unlike += testing::colorsNear(a.pixelColor(x, y), b.pixelColor(x, y)) ? 0 : 1;
                }
            }
            EXPECT_EQ(unlike, 0);
        }
    }
    // Leaves the application in the light appearance for whatever runs next.
    ApplicationAppearance::apply(Appearance::light());
}

}  // namespace
}  // namespace quillmere
