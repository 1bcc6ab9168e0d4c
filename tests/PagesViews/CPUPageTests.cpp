/*
 * Builds the CPU and Memory pages and the cluster table from fixed inputs, then checks what they
 * show, what a screen reader hears and where the keyboard goes. Most tests follow one path: take
 * the laptop fixture, change the part under test, build the widget, and ask a probe for the texts,
 * cards or widgets shown. The tests of live pages go on to pass changed inputs to the update call
 * and expect the existing widgets to follow. The last test goes through a whole session instead,
 * because the alert line comes from the settings by way of the insights controller.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Desktop/Qt/MainChartCard.h"
#include "App/Desktop/Qt/MeterBar.h"
#include "App/Desktop/Qt/MeterRow.h"
#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/ClusterTable.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/InsightsFeeds.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "App/SharedViews/Qt/TopList.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/PagesViews/ModulePageFixtures.h"
#include "tests/PagesViews/PageProbe.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::PageProbe;

// The host owns the page through Qt's parent link, so the page pointer and what a probe finds are
// good only while this object lives.
struct Rendered {
    std::unique_ptr<QWidget> host;
    ModulePage* page = nullptr;
    PageProbe probe() const { return {page}; }
};

Rendered render(const CPUPage::Inputs& inputs) {
    Rendered r;
    // The host is sized but not shown; a test that needs focus has to show it itself.
    r.host = std::make_unique<QWidget>();
    r.host->resize(1000, 1100);
    auto* layout = new QVBoxLayout(r.host.get());
    r.page = CPUPage::makePage(inputs, r.host.get());
    layout->addWidget(r.page);
    return r;
}

CPUPage::Inputs laptop() {
    return fixtures::laptopCPU(Theme::ChartPalette::standard);
}

TEST(CPUPageTests, KeyFiguresAndCardsFollowTheLoad) {
    struct Case {
        const char* label;
        CPUPage::Inputs inputs;
        std::vector<std::string> spoken;
        std::vector<std::string> cards;
    };
    // The rest of the laptop's data stays, so a missing load must turn the figures into dashes
    // without taking a card or the chart away.
    CPUPage::Inputs noLoad = laptop();
    noLoad.cpu.load.reset();
    const Case cases[] = {
        {"a busy laptop",
         laptop(),
         {"User, 29%", "System, 13%", "Peak Core, 81%", "Cores, 8"},
         {"Cores", "Clusters", "Top Processes"}},
        {"no reading yet",
         noLoad,
         {"User, \u2013", "System, \u2013", "Peak Core, \u2013", "Cores, \u2013"},
         {"Cores", "Clusters", "Top Processes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Rendered r = render(c.inputs);
        for (const auto& text : c.spoken) {
            EXPECT_TRUE(r.probe().says(text)) << text;
        }
        for (const auto& title : c.cards) {
            EXPECT_TRUE(r.probe().hasCard(title)) << title;
        }
        // The chart card is there even without a reading.
        EXPECT_NE(r.page->chartCard(), nullptr);
    }
}

TEST(CPUPageTests, AFailedFeedShowsOnlyItsReason) {
    CPUPage::Inputs failed = laptop();
    // No load alone still means waiting for a first reading; the reason is what turns the page
    // into a notice.
    failed.cpu.load.reset();
    failed.cpu.unavailableReason = "/proc/stat could not be read.";
    const Rendered r = render(failed);
    const auto notices = r.probe().shown<UnavailableNotice>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->reason(), "/proc/stat could not be read.");
    EXPECT_FALSE(r.probe().hasCard("Cores"));
    EXPECT_FALSE(r.probe().hasCard("Top Processes"));
}

// The strip groups cores by kind and names the groups only when the topology
// is known; without it (or without a load) it still draws, plainly.
TEST(CPUPageTests, TheHeatStripNamesCoreKindsOnlyWhenTheTopologyIsKnown) {
    struct Case {
        const char* label;
        bool topology;
        bool load;
        // Empty when the exact words are not fixed; the test then checks just that no core kind is
        // named and that the strip does not claim to have no data.
        std::string summary;
    };
    const Case cases[] = {
        {"topology known", true, true,
         "4 performance cores, average 61 percent; 4 efficiency cores, average 20 percent"},
        {"topology unknown", false, true, ""},
        {"no load", true, false, "No data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CPUPage::Inputs inputs = laptop();
        if (!c.topology) {
            // Without the kinds the strip still has its loads, so it must draw them ungrouped.
            inputs.kinds.reset();
        }
        if (!c.load) {
            inputs.cpu.load.reset();
        }
        const Rendered r = render(inputs);
        const auto strips = r.probe().shown<HeatStrip>();
        ASSERT_EQ(strips.size(), 1u);
        const std::string summary = strips[0]->accessibleDescription().toStdString();
        if (c.summary.empty()) {
            EXPECT_EQ(summary.find("performance"), std::string::npos) << summary;
            // This separates an unknown topology from a missing load: here there are readings, and
            // the summary has to reflect that.
            EXPECT_NE(summary, "No data");
        } else {
            EXPECT_EQ(summary, c.summary);
        }
        // The height is the same in all three cases, so the page does not jump when the load or
        // the topology arrives.
        EXPECT_EQ(strips[0]->height(), 72);
    }
}

// The strip's summary moves with every reading. A screen reader reads the
// newest when it asks and is not sent each one.
TEST(CPUPageTests, TheHeatStripTellsAScreenReaderNothingAsTheLoadsMove) {
    CPUPage::Inputs inputs = laptop();
    Rendered r = render(inputs);
    const auto strips = r.probe().shown<HeatStrip>();
    ASSERT_EQ(strips.size(), 1u);
    // Listening starts after the page is built, so what is announced during construction does not
    // count against the updates.
    testing::HeardAccessibility heard;
    for (int i = 1; i <= 4; ++i) {
        // The page was built from the fixture's revision; the updates carry 2 to 5, each with a
        // different load, so every pass changes the summary.
        inputs.revision = i + 1;
        auto& cores = inputs.cpu.load->perCore;
        // Every core gets the same load, 0.1 to 0.4 over the four passes, so both groups end at an
        // average of 40 percent.
        cores.assign(cores.size(), 0.1f * static_cast<float>(i));
        CPUPage::updatePage(*r.page, inputs);
    }
    EXPECT_TRUE(heard.about(strips[0], QAccessible::DescriptionChanged).empty()) << heard.told();
    EXPECT_TRUE(heard.about(strips[0], QAccessible::NameChanged).empty()) << heard.told();
    // Silence alone would also pass if the strip had stopped updating. Asking for the description
    // directly proves that the newest reading is there.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(strips[0]);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->text(QAccessible::Description).toStdString(),
              "4 performance cores, average 40 percent; 4 efficiency cores, average 40 percent");
}

TEST(CPUPageTests, ANewRevisionUpdatesThePageInPlace) {
    Rendered r = render(laptop());
    // Keeps the pointers in tree order; the comparison after the update fails if a widget was
    // added, removed, replaced or moved among its siblings.
    const auto before = r.page->findChildren<QWidget*>();
    CPUPage::Inputs next = laptop();
    next.cpu.load->user = 0.5f;
    // Changes a cluster together with the load, so that two separate parts of the page have to
    // refill during the same update.
    next.clusters.sample->clusters[0].activeResidency = 0.9;
    next.revision = 2;
    CPUPage::updatePage(*r.page, next);
    EXPECT_EQ(r.page->findChildren<QWidget*>(), before) << "no widget made or destroyed";
    EXPECT_TRUE(r.probe().says("User, 50%"));
    EXPECT_TRUE(r.probe().says("Performance 1 cluster"));
}

// Until the first listing comes, the CPU and Memory pages' Top Processes
// card says what it waits for, as the popovers and the Overview tile do;
// then it lists the processes.
TEST(TopProcessesCardTests, SaysReadingProcessesUntilTheFirstListing) {
    // Both helpers give the full fixture and drop just the listing, so the pages before and after
    // differ in nothing else.
    const auto cpuPage = [](bool listed) {
        CPUPage::Inputs inputs = laptop();
        if (!listed) {
            inputs.processes.reset();
        }
        return inputs;
    };
    const auto memoryPage = [](bool listed) {
        MemoryPage::Inputs inputs = fixtures::laptopMemory(Theme::ChartPalette::standard);
        if (!listed) {
            inputs.processes.reset();
        }
        return inputs;
    };
    const std::string reading = "Reading processes\u2026";
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        // The appearance belongs to the whole application, so it is applied before the pages are
        // built and put back to light at the end for the tests that follow.
        ApplicationAppearance::apply(appearance);
        const std::string scheme = appearance.isDark() ? "dark" : "light";
        {
            SCOPED_TRACE("CPU, " + scheme);
            Rendered r = render(cpuPage(false));
            EXPECT_TRUE(r.probe().says(reading));
            testing::saveScreenshot(testing::renderWidget(*r.host),
                                    "Pages/cpu-page-before-listing-" + scheme);
            // The same page gets the listing, so the waiting line has to go from a live card and
            // not merely be absent from a new one.
            CPUPage::updatePage(*r.page, cpuPage(true));
            EXPECT_FALSE(r.probe().says(reading));
        }
        {
            SCOPED_TRACE("Memory, " + scheme);
            // Built by hand because render() makes CPU pages.
            std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
            host->resize(1000, 1100);
            auto* layout = new QVBoxLayout(host.get());
            ModulePage* page = MemoryPage::makePage(memoryPage(false), host.get());
            layout->addWidget(page);
            EXPECT_TRUE(PageProbe{page}.says(reading));
            testing::saveScreenshot(testing::renderWidget(*host),
                                    "Pages/memory-page-before-listing-" + scheme);
            MemoryPage::updatePage(*page, memoryPage(true));
            EXPECT_FALSE(PageProbe{page}.says(reading));
        }
    }
    ApplicationAppearance::apply(Appearance::light());
}

// The keyboard on a Top Processes row whose process drops out stays on the
// list, on the row now in that place, which a screen reader hears with its
// words; the list is still one stop: Tab leaves it, Shift+Tab comes back.
TEST(TopProcessesCardTests, AFocusedRowThatDropsOutLeavesTheKeyboardInItsPlace) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> next;  // the pids listed after, busiest first
        QString held;                    // the row with the keyboard after
    };
    // Xorg (1022) has the keyboard, third of firefox, code, Xorg, pipewire.
    const Case cases[] = {
        {"the row that took its place", {4211, 3120, 2290, 5001}, "2290/0"},
        {"the remainder now in its place when the list shrinks", {2290, 5001}, "system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPUPage::Inputs inputs = laptop();
        inputs.openProcess = [](std::int32_t) {};
        Rendered r = render(inputs);
        r.host->show();
        // A widget gets the keyboard focus only in an active window, so the host is shown and
        // activated before the row is focused.
        QApplication::setActiveWindow(r.host.get());
        auto* list = r.page->findChild<TopList*>();
        ASSERT_NE(list, nullptr);
        // Rows are found by object name, which starts with the pid; the remainder row is called
        // \"system\" instead.
        QWidget* xorg = list->findChild<QWidget*>(QStringLiteral("1022/0"));
        ASSERT_NE(xorg, nullptr);
        xorg->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(xorg->hasFocus());

        // Created after the row has the focus, so the last focus heard can come only from the
        // update.
        testing::HeardAccessibility heard;
        // A copy, because the list in the inputs is cleared next and refilled from it.
        const ProcessSnapshot before = *inputs.processes;
        inputs.processes->topCPU.clear();
        // Walks the wanted pids on the outside, so the new list takes their order. With 2290 and
        // 5001 left, the third place, where Xorg was, falls to the remainder row.
        for (const std::int32_t pid : c.next) {
            for (const ProcessUsage& usage : before.topCPU) {
                if (usage.pid == pid) {
                    inputs.processes->topCPU.push_back(usage);
                }
            }
        }
        // The revision is unchanged here, so the list must follow the new processes without it.
        CPUPage::updatePage(*r.page, inputs);
        // The focus must have moved by itself during the update; the test does not set it again.
        QWidget* held = QApplication::focusWidget();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->objectName(), c.held) << heard.told();
        EXPECT_EQ(heard.lastFocused(), held) << heard.told();
        EXPECT_FALSE(testing::spokenName(held).isEmpty());
        // Runs the pending layout now, so the screenshot shows the rows in their final places.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        testing::saveScreenshot(testing::renderWidget(*list->parentWidget()),
                                "Pages/cpu-page-top-processes-holding-the-keyboard");

        // Tab must leave the list in one step even though other rows follow the held one.
        QTest::keyClick(held, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_FALSE(list->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->objectName().toStdString();
        // Sent to whichever widget took the focus. Coming back must land on the held row, not on
        // the first or last of the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), held);
    }
}

struct ClusterCase {
    const char* label;
    // May hold a sample, a reason, both or neither; the cases cover all four.
    FeedState<CPUClusterSample> state;
    std::string notice;               // the reason shown; empty: none
    bool dash;                        // the placeholder alone
    std::vector<std::string> meters;  // spoken labels of the meter rows
};

TEST(ClusterTableTests, ShowsTheReasonTheRowsOrTheDash) {
    FeedState<CPUClusterSample> failed;
    failed.unavailableReason = "Cluster frequencies are not available on this system.";
    FeedState<CPUClusterSample> empty;
    empty.sample = CPUClusterSample{};
    FeedState<CPUClusterSample> laptop;
    laptop.sample = fixtures::laptopClusters();
    // Keeps the laptop's sample and adds a reason, as when a feed breaks after it has worked. The
    // reason has to hide the old rows.
    FeedState<CPUClusterSample> failedAfterSample = laptop;
    failedAfterSample.unavailableReason = "lost";
    const ClusterCase cases[] = {
        {"no sample yet", {}, "", true, {}},
        {"a sample without clusters", empty, "", true, {}},
        {"the feed failed",
         failed,
         "Cluster frequencies are not available on this system.",
         false,
         {}},
        {"a failure wins over an old sample", failedAfterSample, "lost", false, {}},
        {"a laptop",
         laptop,
         "",
         false,
         {"Performance 1 cluster", "Performance 2 cluster", "Efficiency cluster"}},
    };
    // One table refilled through every state, as a live page does, and a
    // fresh one for each: both must show the same.
    QWidget host;
    // Owned by the host and kept across the cases, so each state is set on top of what the one
    // before left behind. The laptop comes last, which makes the rows appear right after two
    // failures.
    auto* live = new ClusterTable({}, &host);
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(c.label);
        live->setState(c.state);
        ClusterTable fresh(c.state);
        // The casts give both pointers one type, which the braced list needs.
        for (const ClusterTable* table :
             {static_cast<const ClusterTable*>(live), static_cast<const ClusterTable*>(&fresh)}) {
            const PageProbe probe{table};
            const auto notices = probe.shown<UnavailableNotice>();
            EXPECT_EQ(notices.size(), c.notice.empty() ? 0u : 1u);
            if (!notices.empty()) {
                EXPECT_EQ(notices[0]->reason(), c.notice);
            }
            // Looks for a line that is just a dash, so the laptop case also proves that the
            // placeholder is gone once there are rows.
            EXPECT_EQ(probe.hasText("\u2013"), c.dash);
            std::vector<std::string> meters;
            for (auto* row : probe.shown<MeterRow>()) {
                // Collected in tree order, so the comparison checks the order of the clusters as
                // well as their names.
                meters.push_back(row->accessibleName().toStdString());
            }
            EXPECT_EQ(meters, c.meters);
        }
    }
}

TEST(ClusterTableTests, AMeterSaysItsClusterFigures) {
    FeedState<CPUClusterSample> state;
    state.sample = fixtures::laptopClusters();
    ClusterTable table(state);
    const auto rows = PageProbe{&table}.shown<MeterRow>();
    // Stops the test here if a row is missing, since rows[2] is read next.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]->accessibleName(), "Efficiency cluster");
    EXPECT_EQ(rows[2]->accessibleDescription(), "47% active at 1.19 GHz, peak 3.40 GHz");
    EXPECT_TRUE(PageProbe{&table}.hasText("1.19 GHz of 3.40 GHz"));
}

// intel_pstate gives no frequency statistics: a cluster whose frequency and
// peak are both unknown says so once, not "– of –".
TEST(ClusterTableTests, AClusterWithoutFrequenciesSaysSoOnce) {
    FeedState<CPUClusterSample> state;
    // Both empty values are the frequencies; the 1.0 at the end is the active share, which becomes
    // \"100% active\".
    state.sample =
        CPUClusterSample{{{"PCPU", CoreKind::performance, std::nullopt, std::nullopt, 1.0}}};
    ClusterTable table(state);
    const PageProbe probe{&table};
    const auto rows = probe.shown<MeterRow>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->accessibleDescription(), "100% active");
    EXPECT_FALSE(probe.hasText("\u2013 of \u2013"));
    // The single dash stands where the pair of frequencies would be.
    EXPECT_TRUE(probe.hasText("\u2013"));
}

// Efficiency clusters are drawn in the CPU hue at 0.55 opacity, the others
// at full strength.
TEST(ClusterTableTests, EfficiencyMetersAreDrawnFainter) {
    FeedState<CPUClusterSample> state;
    // Every cluster is fully active, so the middle of each bar lies inside its filled part and can
    // be sampled there.
    state.sample = CPUClusterSample{{{"PCPU", CoreKind::performance, 3000, 4000, 1.0},
                                     {"SCPU", CoreKind::superCore, 3000, 4000, 1.0},
                                     {"ECPU", CoreKind::efficiency, 1000, 2000, 1.0}}};
    ClusterTable table(state);
    // Lets show() lay the table out and give the bars their real sizes without a window appearing.
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(400, 200);
    table.show();
    QApplication::processEvents();
    const auto bars = table.findChildren<MeterBar*>();
    ASSERT_EQ(bars.size(), 3u);
    const QColor hue = toQColor(Theme::hue(Theme::ChartPalette::standard, Theme::Metric::cpu));
    std::vector<int> alphas;
    for (auto* bar : bars) {
        QImage image(bar->size(), QImage::Format_ARGB32);
        // The image starts transparent, so the alpha read back is what the bar itself painted.
        image.fill(Qt::transparent);
        // Leaves out the window background, which would otherwise be painted under the bar and
        // hide its opacity.
        bar->render(&image, {}, {}, QWidget::DrawChildren);
        const QColor middle = image.pixelColor(bar->width() / 2, bar->height() / 2);
        alphas.push_back(middle.alpha());
        // Compares the hue without alpha, so a faint bar must still have the CPU colour; the
        // strength is checked separately below.
        EXPECT_TRUE(testing::colorsNear(QColor(middle.red(), middle.green(), middle.blue()),
                                        QColor(hue.red(), hue.green(), hue.blue()), 24))
            << middle.name().toStdString();
    }
    EXPECT_GE(alphas[0], 245);
    EXPECT_GE(alphas[1], 245);
    // 0.55 * 255 is about 140. The tolerance of 40 leaves room for what the track under the bar
    // adds, and still keeps the result well below the 245 asked of the other two.
    EXPECT_NEAR(alphas[2], 0.55 * 255, 40) << "an efficiency bar over its track";
}

// The CPU chart carries the user's CPU alert line; the Memory chart never
// carries one.
TEST(ModulePageChartTests, OnlyTheCPUChartShowsTheCPUAlertLine) {
    struct Case {
        const char* label;
        bool controller;
        bool enabled;
        // The lines expected on the CPU chart; the Memory chart must have none in any case.
        std::vector<LiveChart::Threshold> cpu;
    };
    const Case cases[] = {
        {"rule enabled at 90%", true, true, {{0.9f, StatusLevel::high, "Alert at 90%"}}},
        {"rule disabled", true, false, {}},
        {"no insights controller", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::SessionFixture fixture;
        std::vector<AlertRule> rules = fixture.settings->alertRules();
        for (AlertRule& rule : rules) {
            // Every other rule is enabled too, so a line that leaked from one of them onto either
            // chart would fail the test.
            rule.isEnabled = true;
            if (rule.kind == AlertRule::Kind::cpuAbove) {
                rule.threshold = 0.9;
                rule.isEnabled = c.enabled;
            }
        }
        fixture.settings->setAlertRules(rules);
        if (c.controller) {
            InsightsController::Environment environment;
            environment.main = fixture.harness.executor;
            // Both clocks stand still at zero and there is no recorder, so the controller's result
            // depends on the rules alone.
            environment.monotonic = [] { return std::uint64_t{0}; };
            environment.currentDate = [] { return 0.0; };
            environment.recorder = [] { return nullptr; };
            fixture.services->insights =
                InsightsController::make(InsightsFeeds::from(fixture.models, false),
                                         fixture.settings, false, nullptr, environment);
        }
        auto session = fixture.makeSession();
        {
            // The inner block ends both pages before the session they were built on is torn down.
            CPUPage cpu(*session);
            MemoryPage memory(*session);
            const auto* cpuChart = cpu.findChild<ModulePage*>()->chartCard();
            const auto* memoryChart = memory.findChild<ModulePage*>()->chartCard();
            ASSERT_NE(cpuChart, nullptr);
            ASSERT_NE(memoryChart, nullptr);
            // An enabled rule is not enough: without the controller the line does not appear
            // either. A threshold of 0.9 reads \"Alert at 90%\".
            EXPECT_EQ(cpuChart->chart()->chart()->settings().thresholds, c.cpu);
            EXPECT_TRUE(memoryChart->chart()->chart()->settings().thresholds.empty());
        }
        session->tearDown();
    }
}

}  // namespace
}  // namespace quillmere
