#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>

#include "App/Desktop/Qt/PlaceholderPage.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "App/Pages/InsightsContent.h"
#include "App/Pages/Qt/AlertSettings.h"
#include "App/Pages/Qt/EventStrip.h"
#include "App/Pages/Qt/HistoryChartCard.h"
#include "App/Pages/Qt/SegmentedPicker.h"
#include "Providers/LinuxProcessSource.h"
#include "tests/Pages/ActivityPagesFixture.h"

namespace quillmere {
namespace {

using testing::ActivityPageHarness;
using Page = ActivityPageHarness::Page;

HistoryPage* historyOf(ActivityPageHarness& h) { return qobject_cast<HistoryPage*>(h.page); }

TEST(HistoryPageTests, ADayShowsEveryChartWithOnlyTheLastLabellingTime) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable,
                          [](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(true); });
    h.loadDay();
    auto* page = historyOf(h);
    ASSERT_TRUE(page->panel());
    EXPECT_FALSE(page->emptyState());
    EXPECT_FALSE(page->recordingNotice());
    EXPECT_EQ(page->subtitle(), "24 Hours · Recording");
    ASSERT_EQ(page->chartCards().size(), 11u);
    for (std::size_t i = 0; i < page->chartCards().size(); ++i) {
        SCOPED_TRACE(i);
        // The battery card is the last one on a Mac with a battery.
        EXPECT_EQ(page->chartCards()[i]->sizeHint().height() >
                      page->chartCards()[0]->sizeHint().height(),
                  i == 10);
    }
    EXPECT_EQ(page->chartCards().back()->accessibleName(), "Battery");
    // The spoken summary of each card is its description.
    const QString cpuSummary = page->chartCards()[0]->accessibleDescription();
    EXPECT_TRUE(cpuSummary.startsWith("Total averaged ")) << cpuSummary.toStdString();
    EXPECT_TRUE(cpuSummary.contains(". User averaged ")) << cpuSummary.toStdString();
    // Thresholds of the default rules reach the CPU card.
    EXPECT_EQ(page->chartCards()[0]->readout(0).empty(), false);
}

TEST(HistoryPageTests, NoticesAndEmptyStatesFollowRecordingAndTheLoad) {
    struct Case {
        const char* name;
        bool recording;
        bool loadsNothing;  // a completed load that found nothing
        bool panel;
        bool recordingNotice;
        QString emptyTitle;
    };
    const Case cases[] = {
        {"recording, not loaded yet: the panel without charts", true, false, true, false, {}},
        {"recording, nothing found", true, true, false, false, "Collecting History"},
        {"off, nothing found: the empty state offers the switch", false, true, false, false,
         "History Is Off"},
        {"off, not loaded: the notice over the panel", false, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(Page::history, Theme::Density::comfortable,
                              [&](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(c.recording); });
        if (c.loadsNothing) {
            h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                      testing::activityDayEnd);
            h.settle();
        }
        auto* page = historyOf(h);
        EXPECT_EQ(page->panel() != nullptr, c.panel);
        EXPECT_EQ(page->recordingNotice() != nullptr, c.recordingNotice);
        EXPECT_EQ(page->emptyState() ? page->emptyState()->accessibleName() : QString(), c.emptyTitle);
        if (!c.recording && c.loadsNothing) {
            auto* button = page->emptyState()->findChild<QPushButton*>();
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), "Turn On Recording");
            button->click();
            EXPECT_TRUE(h.fixture.settings->historyEnabled());
            // The recorder opens its database and answers on the test's
            // queue; the page then waits for history to come in.
            h.settle();
            EXPECT_TRUE(h.session->history->controller()->state().isRecording());
            ASSERT_TRUE(page->emptyState());
            EXPECT_EQ(page->emptyState()->accessibleName(), "Collecting History");
        }
    }
}

QString noticeText(QWidget* notice) {
    auto* label = notice ? notice->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
}

TEST(HistoryPageTests, TheStoreNoticeTellsTheHistoryStateAboveTheRecordingNotice) {
    const QString newer =
        "The history file was saved by a newer version of Quillmere. It is kept as it is, and "
        "nothing new is saved.";
    const QString cannotSave =
        "History cannot be saved right now. Recent readings stay available until Quillmere quits.";
    struct Case {
        const char* name;
        HistoryState state;
        bool recording;
        QString storeNotice;
    };
    const Case cases[] = {
        {"a newer file", HistoryState::readOnly(3, 2), true, newer},
        {"a store that cannot be written", HistoryState::failed("History cannot be saved (io)."),
         true, cannotSave},
        {"a newer file with recording off", HistoryState::readOnly(3, 2), false, newer},
        {"recording: no notice", HistoryState::recording(), true, {}},
        {"stopped: no notice", HistoryState::stopped(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(Page::history, Theme::Density::comfortable,
                              [&](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(c.recording); });
        h.loadDay();
        h.fixture.services->history->stateValue().set(c.state);
        h.settle();
        auto* page = historyOf(h);
        EXPECT_EQ(noticeText(page->storeNotice()), c.storeNotice);
        EXPECT_EQ(page->recordingNotice() != nullptr, !c.recording);
        EXPECT_TRUE(page->panel()) << "the loaded day stays on screen";
        if (page->storeNotice() && page->recordingNotice()) {
            EXPECT_LT(page->storeNotice()->mapTo(page, QPoint()).y(),
                      page->recordingNotice()->mapTo(page, QPoint()).y());
        }
    }
}

TEST(HistoryPageTests, PickingATimeMovesEveryCardAndTheFocusCaption) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable,
                          [](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(true); });
    h.loadDay();
    auto* page = historyOf(h);
    const auto date = dateOfWallSeconds(testing::activityDayEnd - 86400 + 15.25 * 3600);
    page->chartCards()[3]->onSelect(date);
    h.settle();
    for (auto* card : page->chartCards()) {
        EXPECT_EQ(card->selection(), date);
    }
    EXPECT_EQ(h.session->history->processFocus(), ProcessFocus::time(date));
    EXPECT_NE(page->subtitle(), "24 Hours · Recording") << "the header names the picked time";
}

TEST(HistoryPageTests, TopProcessesRankByEnergyOnlyWhereEnergyIsMeasured) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable,
                          [](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(true); });
    h.loadDay();
    auto& model = *h.session->history;
    h.fixture.settings->setHistoryProcesses(true);
    model.processSummaryValue().set(testing::busyProcesses());
    model.processSummaryWindowValue().set(model.processWindow());
    model.processesLoadedValue().set(true);
    h.settle();
    auto* page = historyOf(h);
    ASSERT_TRUE(page->topProcesses());
    SegmentedPicker* rank = page->topProcesses()->findChild<SegmentedPicker*>();
    ASSERT_TRUE(rank);
    QStringList titles;
    for (int i = 0; rank->segment(i); ++i) titles << rank->segment(i)->text();
    const QStringList expected = LinuxProcessSource::measuresEnergy
                                     ? QStringList{"CPU", "Energy", "Memory"}
                                     : QStringList{"CPU", "Memory"};
    EXPECT_EQ(titles, expected);
    // Each segment picks its own ranking.
    rank->onPick(static_cast<int>(expected.indexOf("Memory")));
    EXPECT_EQ(model.processRanking(), ProcessRanking::memory);
}

TEST(HistoryPageTests, WithoutHistoryControlThePageIsThePlaceholder) {
    testing::SessionFixture fixture;
    auto session = fixture.makeSession();
    HistoryPage page(*session);
    EXPECT_FALSE(page.content());
    auto* placeholder = page.findChild<PlaceholderPage*>();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->section(), DesktopSection::history);
    session->tearDown();
}

TEST(InsightsPageTests, CardsAndNoticeFollowThePageState) {
    struct Case {
        const char* name;
        bool busy;
        bool recording;
        bool notice;
        bool recent;
        bool showInHistory;
    };
    const Case cases[] = {
        {"quiet, background on: no notice, no Recent card", false, true, false, false, false},
        {"busy, recording: rows offer the History", true, true, true, true, true},
        {"busy, recording off: no Show in History", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(Page::insights, Theme::Density::comfortable, [&](ActivityPageHarness& f) {
            f.fixture.settings->setHistoryEnabled(c.recording);
            InsightsPageState state;
            if (c.busy) {
                state = testing::busyInsightsState();
            } else {
                state.analyzesInBackground = true;
                state.rules = AlertRule::defaults();
            }
            f.showInsights(state);
        });
        auto* page = qobject_cast<InsightsPage*>(h.page);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->notice() != nullptr, c.notice);
        EXPECT_EQ(page->recentCard() != nullptr, c.recent);
        EXPECT_EQ(page->findChild<QPushButton*>("showInHistory") != nullptr, c.showInHistory);
        if (!c.busy) {
            auto* text = page->nowCard()->findChild<QLabel*>("nothingUnusual");
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), "Nothing unusual right now.");
        }
    }
}

TEST(InsightsPageTests, AlertEditsReachTheControllerAndTheSettings) {
    ActivityPageHarness h(Page::insights, Theme::Density::comfortable);
    h.session->insights->refresh();
    auto* page = qobject_cast<InsightsPage*>(h.page);
    ASSERT_TRUE(page && page->alerts());
    auto rows = page->alerts()->findChildren<RuleRow*>();
    ASSERT_EQ(rows.size(), 3);
    // CPU above 90 %: one step up stores 95 %.
    rows[0]->findChild<QToolButton*>("stepUp")->click();
    EXPECT_DOUBLE_EQ(h.fixture.settings->alertRules()[0].threshold, 0.95);
    // Unticking the battery rule greys its stepper and keeps its value.
    rows[2]->enabledBox()->click();
    EXPECT_FALSE(h.fixture.settings->alertRules()[2].isEnabled);
    EXPECT_DOUBLE_EQ(h.fixture.settings->alertRules()[2].threshold, 0.1);
    // Analyze in Background goes to the setting; the page shows it once its
    // state refreshes.
    page->alerts()->backgroundSwitch()->click();
    EXPECT_TRUE(h.fixture.settings->insightsInBackground());
}

}  // namespace
}  // namespace quillmere
