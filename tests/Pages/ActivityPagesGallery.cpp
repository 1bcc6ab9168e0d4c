/*
 * Builds the gallery's named pictures of the Activity section, the History and Insights pages in
 * chosen states. Each table entry pairs a name with a maker from page(); when called, the maker
 * builds a harness, brings it into the wanted state through hooks, sizes it and hands it over. The
 * first hook goes to the harness constructor for settings and page state, the second runs on the
 * finished harness for loads, picks and focus. Hooks share data only through the harness they are
 * given.
 */
#include <functional>
#include <memory>

#include "App/Pages/HistoryContent.h"
#include "tests/Pages/ActivityPagesFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using testing::ActivityPageHarness;
using Page = ActivityPageHarness::Page;

gallery::MakeSubject page(Page which, std::function<void(ActivityPageHarness&)> before,
                          std::function<void(ActivityPageHarness&)> after, int height = 1400,
                          Theme::Density density = Theme::Density::comfortable,
                          std::string storedRows = {}) {
    // Captures by copy because the maker runs after page() has returned; each call builds a
    // harness of its own.
    return [=](const gallery::Context&) {
        auto harness = std::make_unique<ActivityPageHarness>(which, density, before, storedRows);
        // Entries pass {} for no second step, and calling an empty std::function would throw.
        if (after) {
            after(*harness);
        }
        harness->resize(900, height);
        // Second hooks may leave changes pending, as history-collecting does after its load; this
        // settles them, and the resize, before the handover.
        harness->settle();
        return gallery::Subject{std::move(harness)};
    };
}

void recording(ActivityPageHarness& h) { h.fixture.settings->setHistoryEnabled(true); }
void recordingOff(ActivityPageHarness& h) { h.fixture.settings->setHistoryEnabled(false); }

// Processes recorded, and the summary of the focus window in.
void busyProcessesIn(ActivityPageHarness& h) {
    // Call this after the load and after any focus is set: the summary is stamped with the process
    // window in force now, so a later focus change would leave it describing another window.
    auto& model = *h.session->history;
    h.fixture.settings->setHistoryProcesses(true);
    model.processSummaryValue().set(testing::busyProcesses());
    model.processSummaryWindowValue().set(model.processWindow());
    model.processesLoadedValue().set(true);
    h.settle();
}

// The window shows, so the page reads the stored anomalies.
void busyAndShown(ActivityPageHarness& h) {
    recording(h);
    h.showInsights(testing::busyInsightsState());
    h.session->setVisible(true);
}

const gallery::Registration entries[] = {
    {"Activity", "history-day",
     page(Page::history, recording, [](ActivityPageHarness& h) { h.loadDay(); })},
    {"Activity", "history-day-time-picked",
     page(Page::history, recording,
          [](ActivityPageHarness& h) {
              h.loadDay();
              // The day ends at 22:20 UTC, so 15.3 hours after its start is 13:38, inside the
              // throttling that runs from 13:20 for 42 minutes.
              const auto picked = dateOfWallSeconds(testing::activityDayEnd - 86400 + 15.3 * 3600);
              h.session->history->setSelection(picked);
              h.session->history->setProcessFocus(ProcessFocus::time(picked));
              busyProcessesIn(h);
          })},
    {"Activity", "history-day-event-picked",
     page(Page::history, recording,
          [](ActivityPageHarness& h) {
              h.loadDay();
              auto& model = *h.session->history;
              // There is no break, so the last throttling event would win; with none, the focus
              // stays as it was.
              for (const auto& event : model.events()) {
                  if (event.kind == EventKind::thermalThrottle) {
                      model.setProcessFocus(ProcessFocus::event(event));
                  }
              }
              busyProcessesIn(h);
          })},
    // A desktop without a battery, CPU clusters, GPU or power readings, read
    // with the keyboard and the pointer: the memory chart has the focus, the
    // pointer rests on the CPU chart.
    {"Activity", "history-desktop-day",
     page(
         Page::history,
         [](ActivityPageHarness& h) {
             h.recordDesktop();
             h.withoutBattery();
         },
         [](ActivityPageHarness& h) {
             h.loadDesktopDay();
             busyProcessesIn(h);
             auto* page = qobject_cast<HistoryPage*>(h.page);
             // Qt gives a widget keyboard focus only in the active window, so this must come
             // before setFocus.
             QApplication::setActiveWindow(&h);
             page->chartCards()[3]->setFocus(Qt::TabFocusReason);
             // A hover gives a readout without moving the selection or the process focus.
             page->content()->hoverAt(
                 dateOfWallSeconds(testing::activityDayEnd - 86400 + 15.3 * 3600));
         },
         2000)},
    {"Activity", "history-day-compact",
     page(
         Page::history, recording, [](ActivityPageHarness& h) { h.loadDay(); }, 1000,
         Theme::Density::compact)},
    {"Activity", "history-recording-off-with-data",
     page(
         Page::history, recordingOff, [](ActivityPageHarness& h) { h.loadDay(false); }, 900)},
    {"Activity", "history-collecting",
     page(
         Page::history, recording,
         [](ActivityPageHarness& h) {
             // A completed load that found nothing, over the hour from 21:20 to 22:20 UTC, brings
             // the empty state; history-loading applies no load and so keeps the panel.
             h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                       testing::activityDayEnd);
         },
         640)},
    {"Activity", "history-off-empty",
     page(
         Page::history, recordingOff,
         [](ActivityPageHarness& h) {
             // The same empty load with recording off shows the empty state that offers to turn
             // recording on.
             h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                       testing::activityDayEnd);
         },
         640)},
    {"Activity", "history-loading", page(Page::history, recording, {}, 640)},
    {"Activity", "insights-busy",
     page(Page::insights, busyAndShown, {}, 760, Theme::Density::comfortable,
          testing::earlierAnomalyRows)},
    // Read with the keyboard: "Show in History" of the active finding has
    // the focus.
    {"Activity", "insights-keyboard",
     page(
         Page::insights, busyAndShown,
         [](ActivityPageHarness& h) {
             auto* page = qobject_cast<InsightsPage*>(h.page);
             QApplication::setActiveWindow(&h);
             // The button exists only while history is recorded, which busyAndShown turns on.
             if (auto* link = page->nowCard()->findChild<QWidget*>("showInHistory")) {
                 link->setFocus(Qt::TabFocusReason);
             }
         },
         760, Theme::Density::comfortable, testing::earlierAnomalyRows)},
    {"Activity", "insights-earlier-only",
     page(
         Page::insights,
         [](ActivityPageHarness& h) {
             recording(h);
             // No active findings are set, so the findings shown come from the stored rows alone.
             InsightsPageState state;
             state.analyzesInBackground = true;
             state.notificationsEnabled = true;
             state.rules = AlertRule::defaults();
             h.showInsights(state);
             h.session->setVisible(true);
         },
         {}, 640, Theme::Density::comfortable, testing::earlierAnomalyRows)},
    {"Activity", "insights-quiet",
     page(
         Page::insights,
         [](ActivityPageHarness& h) {
             // Background analysis on keeps the notice away, and without findings or stored rows
             // the page says nothing is unusual.
             InsightsPageState state;
             state.analyzesInBackground = true;
             state.rules = AlertRule::defaults();
             h.showInsights(state);
         },
         {}, 640)},
};

}  // namespace
}  // namespace quillmere
