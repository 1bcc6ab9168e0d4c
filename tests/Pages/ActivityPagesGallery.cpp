#include <functional>
#include <memory>

#include "tests/Pages/ActivityPagesFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using testing::ActivityPageHarness;
using Page = ActivityPageHarness::Page;

gallery::MakeSubject page(Page which, std::function<void(ActivityPageHarness&)> before,
                          std::function<void(ActivityPageHarness&)> after, int height = 1400,
                          Theme::Density density = Theme::Density::comfortable) {
    return [=](const gallery::Context&) {
        auto harness = std::make_unique<ActivityPageHarness>(which, density, before);
        if (after) {
            after(*harness);
        }
        harness->resize(900, height);
        harness->settle();
        return gallery::Subject{std::move(harness)};
    };
}

void recording(ActivityPageHarness& h) { h.fixture.settings->setHistoryEnabled(true); }
void recordingOff(ActivityPageHarness& h) { h.fixture.settings->setHistoryEnabled(false); }

const gallery::Registration entries[] = {
    {"Activity", "history-day", page(Page::history, recording, [](ActivityPageHarness& h) { h.loadDay(); })},
    {"Activity", "history-day-event-picked",
     page(Page::history, recording, [](ActivityPageHarness& h) {
         h.loadDay();
         h.session->history->setSelection(dateOfWallSeconds(testing::activityDayEnd - 86400 + 15.3 * 3600));
     })},
    {"Activity", "history-day-compact",
     page(Page::history, recording, [](ActivityPageHarness& h) { h.loadDay(); }, 1000,
          Theme::Density::compact)},
    {"Activity", "history-recording-off-with-data",
     page(Page::history, recordingOff, [](ActivityPageHarness& h) { h.loadDay(false); }, 900)},
    {"Activity", "history-collecting",
     page(Page::history, recording, [](ActivityPageHarness& h) {
         h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                   testing::activityDayEnd);
     }, 640)},
    {"Activity", "history-off-empty",
     page(Page::history, recordingOff, [](ActivityPageHarness& h) {
         h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                   testing::activityDayEnd);
     }, 640)},
    {"Activity", "history-loading", page(Page::history, recording, {}, 640)},
    {"Activity", "insights-busy",
     page(Page::insights, [](ActivityPageHarness& h) { h.showInsights(testing::busyInsightsState()); }, {}, 760)},
    {"Activity", "insights-quiet",
     page(Page::insights, [](ActivityPageHarness& h) {
         InsightsPageState state;
         state.analyzesInBackground = true;
         state.rules = AlertRule::defaults();
         h.showInsights(state);
     }, {}, 640)},
};

}  // namespace
}  // namespace quillmere
