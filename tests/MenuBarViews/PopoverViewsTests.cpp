/*
 * Exercises the menu bar popovers from several sides: header text, rendered pixels, spoken names,
 * and real windows that take and lose the keyboard. The view tests feed readings into the
 * fixture's models, build a popover over them and then look at its widget tree. The window tests
 * go through a controller instead, whose factories supply the content and the host, and a raw host
 * pointer lets the test watch the window. Closing delays run on a virtual clock while window
 * activation is real, so a test must wait for the activation before it advances the clock.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/PopoverController.h"
#include "App/MenuBar/Qt/CompactPopoverView.h"
#include "App/MenuBar/Qt/ModulePopoverView.h"
#include "App/MenuBar/Qt/PopoverHeader.h"
#include "App/MenuBar/Qt/PopoverLayout.h"
#include "App/MenuBar/Qt/PopoverNoticeLine.h"
#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/QtPopoverHost.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "Platform/ManualExecutor.h"
#include "tests/MenuBarViews/PopoverFixture.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::PopoverFixture;

// Locals of a test body are destroyed before the fixture's members, so views over `fixture.models`
// and controllers whose factories captured `this` are gone before the models and the clock are.
class PopoverViewsTests : public ::testing::Test {
protected:
    // The appearance belongs to the whole application, not to a widget, so a test that left it
    // dark would change the pixels of the next one. Setting it here also covers a test that an
    // ASSERT ended early.
    void SetUp() override { ApplicationAppearance::apply(Appearance::light()); }

    // The CPU popover in a key window that closes once the keyboard has been
    // elsewhere for `grace` of the virtual `clock`; `host` is set when the
    // window is made.
    std::shared_ptr<PopoverController> keyWindowPopover(
        std::chrono::milliseconds grace, QtPopoverHost*& host,
        std::vector<PopoverController::LeaseProvider> leases = {}) {
        // The host factory keeps a reference to the caller's `host` and writes to it when it runs.
        // The caller must therefore declare that pointer before the controller, so that it is
        // still there for as long as the factory is.
        return PopoverController::create(
            "cpu", std::move(leases),
            [this] {
                return std::make_unique<QtPopoverContent>(
                    PopoverViews::cpu(fixture.models, {}, {}));
            },
            [this, grace, &host] {
                auto made = std::make_unique<QtPopoverHost>(QtPopoverHost::Kind::keyWindow);
                made->setKeyboardGrace(grace);
                // Shared with the fixture: the test advances the same executor that the host
                // counts its grace on, so no real time has to pass.
                made->setClock(clock);
                // Only an observer. The unique_ptr goes to the controller on return, so this
                // pointer must not be deleted or used after the controller is gone.
                host = made.get();
                return made;
            });
    }

    PopoverFixture fixture;
    std::shared_ptr<ManualExecutor> clock = std::make_shared<ManualExecutor>();
};

// Read from the current frame: a replaced one lingers, hidden, until the
// event loop deletes it.
QString headerText(const ModulePopoverView& view) {
    const auto* header = view.frame()->findChild<PopoverHeader*>();
    // A missing header gives an empty string, which fails a startsWith check with a message
    // instead of crashing the test.
    return header ? header->accessibleName() : QString();
}

// The header is looked up again for each check while the chart pointer is fetched once and kept: a
// new reading may replace the frame and its header, but it must update the chart in place.
TEST_F(PopoverViewsTests, APopoverFollowsItsModelAndKeepsItsChart) {
    fixture.feedMinute();
    auto view = PopoverViews::cpu(fixture.models, {}, {});
    view->show();
    EXPECT_TRUE(headerText(*view).startsWith(QStringLiteral("CPU, 48%")))
        << headerText(*view).toStdString();
    LiveChartWidget* chart = view->chart();
    EXPECT_GT(chart->frame().lines.size(), 0u);
    // Comes to 340 - 32 - 24 = 284 pixels.
    EXPECT_EQ(chart->width(), 340 - 2 * 16 - 2 * 12);

    // The += both moves the fixture's clock on and yields the new time as the reading's stamp, so
    // this reading is later than the ones fed before it.
    fixture.models.cpu->feed().receive(CPUModel::Feed::Reading::value(
        CPULoad{0.91f, 0.6f, 0.31f, {0.9f}}, fixture.clock += 2'000'000'000));
    EXPECT_TRUE(headerText(*view).startsWith(QStringLiteral("CPU, 91%")))
        << headerText(*view).toStdString();
    EXPECT_EQ(view->chart(), chart) << "the chart lives as long as the popover";
    // Being the same object is not enough: the chart must also still sit inside a card after the
    // update, and its label must show the new reading, 91%, not the first one's 48%.
    EXPECT_EQ(chart->parentWidget()->objectName(), QStringLiteral("card"));
    EXPECT_EQ(chart->frame().valueLabel->text, "91%");
}

// An empty list says why: the CPU popover waits for the first process
// listing visibly, and an idle machine's network popover shows its link.
TEST_F(PopoverViewsTests, ListsWithNothingToRankStillSaySomething) {
    // No feedMinute() here, on purpose: the popover has to be built before a process listing has
    // arrived for the waiting text to appear.
    auto cpu = PopoverViews::cpu(fixture.models, {}, {});
    cpu->show();
    QWidget* waiting = cpu->frame()->findChild<QWidget*>(QStringLiteral("emptyListText"));
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and must not run
    // on null.
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(testing::spokenName(waiting), QStringLiteral("Reading processes\u2026"));
    testing::saveScreenshot(testing::renderWidget(*cpu, 2),
                            "MenuBarViews/popover-cpu-reading-processes");

    NetworkRates idle;
    idle.interfaces = {{"eth0", InterfaceKind::physical, true, 0, 0}};
    fixture.models.network->feed().receive(
        NetworkModel::Feed::Reading::value(idle, fixture.clock += PopoverFixture::second));
    auto network = PopoverViews::network(fixture.models, {}, {});
    network->show();
    QWidget* eth0 = network->frame()->findChild<QWidget*>(QStringLiteral("eth0"));
    ASSERT_NE(eth0, nullptr) << "an idle link is what the machine has";
    EXPECT_TRUE(testing::spokenName(eth0).startsWith(QStringLiteral("eth0, ")))
        << testing::spokenName(eth0).toStdString();
    testing::saveScreenshot(testing::renderWidget(*network, 2),
                            "MenuBarViews/popover-network-idle");
}

// The view is built first and the failure arrives afterwards, so this checks that a living popover
// reacts, not just that a new one is built correctly.
TEST_F(PopoverViewsTests, AnUnavailableModuleShowsItsReasonInPlaceOfChartAndList) {
    auto view = PopoverViews::sensors(fixture.models, {}, {});
    fixture.models.silicon.sensors->feed().receive(
        SensorsModuleModel::SensorsFeedModel::Feed::Reading::unavailable(
            MetricError::unavailable("No temperature sensors were found.")));
    // Searches the current frame at each call, since a row pointer kept from before could belong
    // to a replaced frame. A row that does not exist counts as not shown, the same as one that is
    // hidden.
    const auto rowShown = [&view] {
        const QWidget* row = view->frame()->findChild<QWidget*>(QStringLiteral("4211/0"));
        return row != nullptr && row->isVisibleTo(view.get());
    };
    // The view is never shown in this test. isVisibleTo() asks whether the widget would be visible
    // if the view were, whereas isVisible() would be false throughout and prove nothing.
    EXPECT_FALSE(view->chart()->isVisibleTo(view.get()));
    EXPECT_FALSE(rowShown());
    // And back once readings return.
    fixture.feedMinute();
    EXPECT_TRUE(view->chart()->isVisibleTo(view.get()));
    EXPECT_TRUE(rowShown());
}

TEST_F(PopoverViewsTests, TheNoticeLineBelongsToItsModuleAndOpensInsights) {
    fixture.feedMinute();
    int opened = 0;
    auto environment = PopoverFixture::environment();
    // The callback counts through a reference to `opened`, so that one click can be told from none
    // and from two.
    environment.insights->open = [&opened] { ++opened; };

    auto cpu = PopoverViews::cpu(fixture.models, environment, {});
    auto* line = cpu->findChild<PopoverNoticeLine*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(
        line->accessibleName(),
        QStringLiteral("Elevated: CPU use is well above its usual level for this time of day"));
    EXPECT_EQ(line->accessibleDescription(), QStringLiteral("Opens Insights & Alerts"));
    // Gives the widgets their laid-out sizes before the click, as mouseClick() without a position
    // aims at the centre of the line.
    cpu->adjustSize();
    cpu->show();
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    // The same environment, and so the same CPU notice, goes to another module's popover, which
    // must not show it.
    auto network = PopoverViews::network(fixture.models, environment, {});
    EXPECT_EQ(network->findChild<PopoverNoticeLine*>(), nullptr);
}

// Walks the focus in both directions: a mouse-style focus first, then Backtab from the first row
// up to the notice, then Tab back down. The ring has to follow how the focus arrived, not merely
// that it is there.
TEST_F(PopoverViewsTests, TabReachesTheNoticeLineWearingTheRingAndReturnOpensInsights) {
    fixture.feedMinute();
    int opened = 0;
    auto environment = PopoverFixture::environment();
    environment.insights->open = [&opened] { ++opened; };
    auto cpu = PopoverViews::cpu(fixture.models, environment, {});
    auto* line = cpu->findChild<PopoverNoticeLine*>();
    QWidget* firstRow = cpu->findChild<QWidget*>(QStringLiteral("4211/0"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(firstRow, nullptr);
    cpu->adjustSize();
    cpu->show();
    cpu->activateWindow();
    // Keyboard focus exists only in the active window. Until the activation has arrived,
    // QApplication::focusWidget() could be null and the focus checks would fail for the wrong
    // reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(cpu.get()));

    // The ring's blue is the only saturated ink past the severity symbol.
    const auto ringInk = [line] {
        const QImage image = testing::renderWidget(*line, 1);
        const int h = image.height();
        return testing::countPixels(
            image, [](QColor c) { return c.alpha() > 128 && c.hsvSaturation() > 120; },
            QRect(h, 0, image.width() - 2 * h, h));
    };
    // Passing the mouse reason stands in for a click without triggering one, which would also open
    // the insights and upset the count of `opened`.
    line->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ringInk(), 0) << "a click shows no ring";

    // Starts from the row with a keyboard reason, so that the Backtab that follows is an ordinary
    // step back through the tab order.
    firstRow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(firstRow, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), line) << "the notice is the stop before the rows";
    EXPECT_GT(ringInk(), 0) << "a stop the keyboard reaches shows where it is";
    testing::saveScreenshot(testing::renderWidget(*cpu, 1), "MenuBar/popover-notice-focused");

    QTest::keyClick(line, Qt::Key_Return);
    // Still exactly one: neither taking the focus nor being rendered may open the insights, only
    // the Return key does here.
    EXPECT_EQ(opened, 1);
    QTest::keyClick(line, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), firstRow);
    EXPECT_EQ(ringInk(), 0) << "the ring leaves with the focus";
}

// The process id is the part of the row's name before the slash: "4211/0" must report 4211.
TEST_F(PopoverViewsTests, ProcessRowsOpenTheirProcessOnlyWithAnAction) {
    fixture.feedMinute();
    std::vector<std::int32_t> opened;
    PopoverEnvironment environment;
    environment.openProcess =
        OpenProcessAction{[&opened](std::int32_t pid) { opened.push_back(pid); }};
    auto view = PopoverViews::cpu(fixture.models, environment, {});
    view->adjustSize();
    view->show();
    auto* firefox = view->findChild<QWidget*>(QStringLiteral("4211/0"));
    ASSERT_NE(firefox, nullptr);
    QTest::mouseClick(firefox, Qt::LeftButton);
    // This row must add nothing. Comparing the whole vector afterwards checks both clicks at once:
    // the first reported a single id and the second none.
    QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("system")), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::int32_t>{4211}));

    // Built with an empty environment, so there is no action to offer. The empty tooltip serves as
    // the outward sign that the row is not clickable.
    auto plain = PopoverViews::cpu(fixture.models, {}, {});
    EXPECT_TRUE(plain->findChild<QWidget*>(QStringLiteral("4211/0"))->toolTip().isEmpty())
        << "without the action a row is not a button";
}

// The open button is pressed once before and once after the switch. The recorded order, cpu then
// memory, shows that it reports the module selected at that moment and not the one the popover
// started with.
TEST_F(PopoverViewsTests, TheCompactPopoverSwitchesModuleAndOpensTheChosenOne) {
    fixture.feedMinute();
    std::vector<MenuBarModule> opened;
    CompactPopoverView view(fixture.models, {},
                            [&opened](MenuBarModule m) { opened.push_back(m); });
    view.adjustSize();
    view.show();
    EXPECT_TRUE(headerText(*view.current()).startsWith(QStringLiteral("CPU")));
    view.current()->frame()->openWindowButton()->click();

    // After this click `current()` has to be asked again, as a module view fetched earlier may no
    // longer be the one on display.
    QTest::mouseClick(view.segment(MenuBarModule::memory), Qt::LeftButton);
    EXPECT_EQ(view.selection(), MenuBarModule::memory);
    EXPECT_TRUE(headerText(*view.current()).startsWith(QStringLiteral("Memory")));
    view.current()->frame()->openWindowButton()->click();
    EXPECT_EQ(opened, (std::vector<MenuBarModule>{MenuBarModule::cpu, MenuBarModule::memory}));
    // Checked after the switch: changing module must leave the popover's width alone.
    EXPECT_EQ(view.width(), 340);
}

TEST_F(PopoverViewsTests, ALongHeadlineIsCutAndTheChevronStays) {
    struct Case {
        const char* name;
        StatusLevel severity;
        bool coloured;  // the symbol in the status colour, else secondary grey
    };
    const Case cases[] = {{"high", StatusLevel::high, true},
                          {"normal", StatusLevel::normal, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 400 wide letters cannot fit into 308 pixels, so the headline is sure to be cut. The
        // empty action is enough because nothing is clicked.
        PopoverNoticeLine line({FindingKind::cpuAnomaly, c.severity,
                                std::string(400, 'W') + " the end that never shows"},
                               [] {});
        line.resize(308, line.sizeHint().height());
        const QImage image = testing::renderWidget(line, 1);
        // The line's height doubles as the side of the leading square that holds the symbol, which
        // splits the picture into "symbol" and "the rest".
        const int h = image.height();
        // The chevron's ink at the trailing edge.
        EXPECT_FALSE(testing::inkBox(image, QRect(image.width() - 10, 0, 10, h)).isNull());
        // Saturated (orange) pixels only for a coloured symbol, only at the leading edge.
        auto saturated = [](QColor color) {
            return color.alpha() > 128 && color.hsvSaturation() > 120;
        };
        // The count is turned into a yes or no before comparing: "high" must have some saturated
        // pixels in the leading square and "normal" must have none.
        EXPECT_EQ(testing::countPixels(image, saturated, QRect(0, 0, h, h)) > 0, c.coloured);
        // Covers the rest of the width for both cases, so a colour that leaked into the text or
        // the chevron would fail here.
        EXPECT_EQ(testing::countPixels(image, saturated, QRect(h, 0, image.width() - h, h)), 0);
        testing::saveScreenshot(image, std::string("MenuBarViews/notice-line-") + c.name);
    }
}

// The whole road: a controller over the real popup window.
struct Journal {
    std::vector<std::string> events;
};
// Writes to the journal when release() is called and not when it is destroyed. A lease that was
// merely dropped would leave no "release", so the tests prove an explicit call.
class JournalLease final : public SamplingLease {
public:
    explicit JournalLease(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void release() override { journal_->events.push_back("release"); }

private:
    // Shared ownership keeps the journal alive for a lease that is still held when the test's own
    // pointer goes.
    std::shared_ptr<Journal> journal_;
};

TEST_F(PopoverViewsTests, ThePopupWindowHoldsLeasesWhileShownAndClosesOnEscape) {
    fixture.feedMinute();
    auto journal = std::make_shared<Journal>();
    QtPopoverHost* host = nullptr;
    auto controller = PopoverController::create(
        "cpu", {[journal] {
            // Recorded when the provider runs, not when the controller is created, so the journal
            // shows at which point the lease was taken.
            journal->events.push_back("acquire");
            return std::make_unique<JournalLease>(journal);
        }},
        [this] {
            return std::make_unique<QtPopoverContent>(PopoverViews::cpu(fixture.models, {}, {}));
        },
        [&host] {
            auto made = std::make_unique<QtPopoverHost>(QtPopoverHost::Kind::popup);
            host = made.get();
            return made;
        });

    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    // This flag is what tells the two kinds of window apart in these tests: a popup has it and a
    // key window does not.
    EXPECT_TRUE(host->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    // 340 for the content plus one pixel of border on either side.
    EXPECT_EQ(host->width(), 342);
    EXPECT_EQ(journal->events, (std::vector<std::string>{"acquire"}));
    testing::saveScreenshot(testing::renderWidget(*host, 2), "MenuBarViews/popover-window-cpu");

    // Sent before Escape to show that it is that key, and not just any key press, that closes the
    // popover.
    QTest::keyClick(host, Qt::Key_A);
    EXPECT_TRUE(host->isVisible()) << "other keys pass";
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(journal->events, (std::vector<std::string>{"acquire", "release"}));

    // A click elsewhere closes a popup by hiding it: the same release.
    controller->toggle(PopoverAnchor{600, 10});
    // Goes past the controller on purpose: it has to learn of the closing from the window itself,
    // and still release the lease it took on the second showing.
    host->hide();
    EXPECT_EQ(journal->events,
              (std::vector<std::string>{"acquire", "release", "acquire", "release"}));
    EXPECT_FALSE(host->hasContent()) << "a closed popover keeps no content";
    controller->close();
}

// Where a popup's grab does not do (GNOME Shell's top bar), the popover is a
// window that takes the keyboard, and going elsewhere closes it.
TEST_F(PopoverViewsTests, AKeyWindowPopoverTakesTheKeyboardAndClosesWhenTheUserGoesElsewhere) {
    fixture.feedMinute();
    auto journal = std::make_shared<Journal>();
    QtPopoverHost* host = nullptr;
    const std::chrono::milliseconds grace(250);
    auto controller = keyWindowPopover(grace, host, {[journal] {
                                           journal->events.push_back("acquire");
                                           return std::make_unique<JournalLease>(journal);
                                       }});

    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host)) << "shown, it takes the keyboard";
    // One pixel of slack for integer rounding. A window 342 wide from x 429 ends at 770, and
    // QRect::center() gives (429 + 770) / 2 = 599, not 600.
    EXPECT_LE(std::abs(host->geometry().center().x() - 600), 1) << "it opens at the click";
    // The anchor's y is 10, so the window has to open at or below it and not cover the place that
    // was clicked.
    EXPECT_GE(host->geometry().top(), 10);

    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(journal->events, (std::vector<std::string>{"acquire", "release"}));

    // A click on another window (or the panel) takes the keyboard away.
    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    QWidget elsewhere;
    elsewhere.setGeometry(0, 300, 200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    // The grace counts from the moment the keyboard leaves. Time advanced before the other window
    // is active would not count towards it, and the checks below would be off.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // Tests both sides of the limit: 249 ms in all leaves the popover open, and one more makes 250
    // and closes it.
    clock->advance(grace - std::chrono::milliseconds(1));
    EXPECT_TRUE(host->isVisible()) << "closed before the keyboard stayed away";
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(journal->events,
              (std::vector<std::string>{"acquire", "release", "acquire", "release"}));
}

// The popover's window is named after its module: a screen reader says the
// name as the window opens, before the control with the keyboard. Unnamed,
// it says only the control, which could be any popover's.
TEST_F(PopoverViewsTests, APopoversWindowIsNamedAfterItsModule) {
    fixture.feedMinute();
    testing::HeardAccessibility heard;
    QtPopoverHost* host = nullptr;
    auto controller = keyWindowPopover(std::chrono::milliseconds(250), host);
    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    // The name is the module's displayed form, "CPU", and not the identifier "cpu" that the
    // controller was created with.
    EXPECT_EQ(testing::spokenName(host), QStringLiteral("CPU"));
}

// A window manager may hand the keyboard on and back as windows come and go
// (Sway does, when one popover closes as the next one opens): a keyboard that
// comes back within the grace keeps the popover open.
TEST_F(PopoverViewsTests, AKeyWindowPopoverStaysWhenTheKeyboardComesBackAtOnce) {
    fixture.feedMinute();
    QtPopoverHost* host = nullptr;
    const std::chrono::milliseconds grace(250);
    auto controller = keyWindowPopover(grace, host);
    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));

    QWidget elsewhere;
    elsewhere.setGeometry(0, 300, 200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // 125 of the 250 ms, so the keyboard returns while the countdown is still running.
    clock->advance(grace / 2);
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    // Lets the host handle what is still queued from its activation before the clock jumps.
    // Otherwise the jump could reach a countdown that the returning keyboard was about to end.
    QCoreApplication::processEvents();
    // Long past the grace of the keyboard's first leaving.
    clock->advance(std::chrono::hours(1));
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(controller->isShown());

    // Gone again, and for good this time: the grace counts from now.
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // One full grace after the second leaving is enough. The hour that passed while the popover
    // had the keyboard must neither shorten this wait nor have stopped later closings from
    // working.
    clock->advance(grace);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(controller->isShown());
}

// A panel that takes the tray over between two showings (lxqt-panel started
// after GNOME Shell's, say) gets the kind of window it needs on the next one.
TEST_F(PopoverViewsTests, APopoverOpensAsTheTrayItServesNowNeeds) {
    fixture.feedMinute();
    // Both the factory and the kind source refer to this variable, so it is declared before the
    // controller and outlives it. Assigning to it later is how the test plays a change of tray.
    QtPopoverHost::Kind needed = QtPopoverHost::Kind::keyWindow;
    QtPopoverHost* host = nullptr;
    auto controller = PopoverController::create(
        "cpu", {},
        [this] {
            return std::make_unique<QtPopoverContent>(PopoverViews::cpu(fixture.models, {}, {}));
        },
        [&] {
            auto made = std::make_unique<QtPopoverHost>(needed);
            // The kind given to the constructor serves the first showing. The source lets the host
            // ask again, so the next toggle picks up the new value of `needed`.
            made->setKindSource([&needed] { return needed; });
            host = made.get();
            return made;
        });

    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    EXPECT_FALSE(host->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    // The popover must be closed before `needed` changes, since the new kind is meant to take
    // effect on the next showing.
    QTest::keyClick(host, Qt::Key_Escape);
    ASSERT_FALSE(host->isVisible());

    needed = QtPopoverHost::Kind::popup;
    controller->toggle(PopoverAnchor{600, 10});
    EXPECT_EQ(host->kind(), QtPopoverHost::Kind::popup);
    EXPECT_TRUE(host->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    // Worth its own check, because Qt hides a widget when its window flags change: the host has to
    // be shown after the switch of kind, not before.
    EXPECT_TRUE(host->isVisible());
    EXPECT_LE(std::abs(host->geometry().center().x() - 600), 1) << "it opens at the click";
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(controller->isShown());

    // And back: the key window takes the keyboard again.
    needed = QtPopoverHost::Kind::keyWindow;
    controller->toggle(PopoverAnchor{600, 10});
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    EXPECT_FALSE(host->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    controller->close();
}

// Compares a popover that lived through the switch with one built after it. A colour, icon or
// cached picture that was not refreshed shows up as pixels that differ. Both directions are tried,
// as a leftover may be visible in only one.
TEST_F(PopoverViewsTests, AnOpenPopoverLooksAsIfOpenedInTheAppearanceItSwitchedTo) {
    fixture.feedMinute();
    for (const bool toDark : {true, false}) {
        SCOPED_TRACE(toDark ? "light to dark" : "dark to light");
        const Appearance to = toDark ? Appearance::dark() : Appearance::light();
        // Starts from the opposite appearance, so that applying `to` below is a real change in
        // both rounds.
        ApplicationAppearance::apply(toDark ? Appearance::light() : Appearance::dark());
        auto open = PopoverViews::cpu(fixture.models, {}, {});
        open->show();
        QApplication::processEvents();
        ApplicationAppearance::apply(to);
        // Lets queued restyling and repainting finish, so that the picture shows the settled state
        // and not one halfway through.
        QApplication::processEvents();
        const QImage switched = testing::renderWidget(*open);
        auto fresh = PopoverViews::cpu(fixture.models, {}, {});
        fresh->show();
        QApplication::processEvents();
        const QImage opened = testing::renderWidget(*fresh);
        testing::saveScreenshot(switched, toDark ? "MenuBarViews/popover-cpu-switched-to-dark"
                                                 : "MenuBarViews/popover-cpu-switched-to-light");
        // Must stop the test on a mismatch: the loops below use the same coordinates in both
        // images.
        ASSERT_EQ(switched.size(), opened.size());
        int unlike = 0;
        for (int y = 0; y < opened.height(); ++y) {
            for (int x = 0; x < opened.width(); ++x) {
                unlike +=
                    testing::colorsNear(switched.pixelColor(x, y), opened.pixelColor(x, y)) ? 0 : 1;
            }
        }
        // Tolerates less than half a percent of unlike pixels. For a picture of 340 by 600 the
        // limit is 204000 / 200 = 1020, so 1019 would pass and 1020 would not.
        EXPECT_LT(unlike, opened.width() * opened.height() / 200);
    }
    ApplicationAppearance::apply(Appearance::light());
}

// Where a popover stood at each move or resize Qt passed on to the window
// system: the steps a window manager sees.
class GeometrySteps : public QObject {
public:
    // Takes a reference and installs itself as the filter, so the window must outlive the
    // observer. Only changes after this point are recorded.
    explicit GeometrySteps(QWidget& window) : window_(window) { window.installEventFilter(this); }
    const std::vector<QRect>& steps() const { return steps_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // By the time Qt sends either event the widget already reports its new geometry. A single
        // change of both size and place may send two events, yet both record the same final
        // rectangle; a resize followed by a separate move records one in between.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            steps_.push_back(window_.geometry());
        }
        // False passes the event on to the window. Returning true would swallow it, and the
        // observer would change what it is watching.
        return false;
    }

private:
    QWidget& window_;
    std::vector<QRect> steps_;
};

// A popover whose content grows while it shows goes to its new size and
// place in one step. A resize at the old place followed by a move reaches the
// window manager as two requests, and between them a popover that opens above
// a bottom panel covers the panel's edge.
TEST_F(PopoverViewsTests, AGrowingPopoverTakesItsNewSizeAndPlaceInOneStep) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Ten pixels above the screen's last row, which leaves no room below and makes the popover
    // open upwards. On a screen 800 high from y 0 the last row is 799 and the anchor is at 789.
    // The casts are needed because braces refuse to narrow int to double.
    const PopoverAnchor onABottomPanel{static_cast<double>(screen.center().x()),
                                       static_cast<double>(screen.bottom() - 10)};
    for (const auto kind : {QtPopoverHost::Kind::popup, QtPopoverHost::Kind::keyWindow}) {
        SCOPED_TRACE(kind == QtPopoverHost::Kind::popup ? "popup" : "key window");
        QtPopoverHost host(kind);
        auto widget = std::make_unique<QWidget>();
        widget->setFixedSize(300, 200);
        // Taken before the widget is moved into the content, because the test resizes it later
        // while the host's content owns it.
        QWidget* content = widget.get();
        host.setContent(std::make_unique<QtPopoverContent>(std::move(widget)));
        host.show(onABottomPanel);
        const int bottom = host.geometry().bottom();

        // Created after show(), so the steps of opening are left out, and after `host`, so it is
        // destroyed first.
        const GeometrySteps seen(host);
        content->setFixedSize(320, 240);
        // Qt posts layout requests instead of handling them at once. Without this the host would
        // not yet have followed its content, and the size check would see the old window.
        QCoreApplication::sendPostedEvents();

        EXPECT_EQ(host.size(), QSize(322, 242)) << "the content and its border";
        // With the bottom edge held, the 40 extra pixels of height have to come from the top edge
        // moving up.
        EXPECT_EQ(host.geometry().bottom(), bottom) << "it keeps its place above the anchor";
        // With no steps recorded the loop below would pass without having checked anything.
        ASSERT_FALSE(seen.steps().empty());
        for (const QRect& step : seen.steps()) {
            // Every recorded step has to be the final rectangle already. A resize at the old place
            // would leave one whose bottom edge is 40 pixels too low.
            EXPECT_EQ(step, host.geometry()) << "a step on the way";
        }
        host.performClose();
    }
}

}  // namespace
}  // namespace quillmere
