/*
 * Runs the four intents, each in the same two stages: wait for the app's published context, then
 * do the work with it. withContext handles the wait and the not-ready answer, so the bodies passed
 * to it can rely on a context. The completion travels by move from perform through the wait into
 * the last callback, which calls it with the result. The metric and summary intents ask the
 * snapshot service for a snapshot, Explain prefers active insights to a reading, and the page
 * intent only calls the context's show hook.
 */
#include "App/Publishing/QuillmereIntents.h"

#include <utility>

#include "Integration/SnapshotText.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// Runs `body` with the published context, or answers not ready.
void withContext(MainExecutor& main,
                 std::function<void(std::shared_ptr<IntentContext>, IntentCompletion)> body,
                 IntentCompletion done) {
    // The callback is mutable so that it can move body's arguments out of its captures. That
    // leaves done empty, so the callback is good for one call.
    IntentContext::current(main, intentContextTimeout,
                           [body = std::move(body), done = std::move(done)](
                               std::shared_ptr<IntentContext> context) mutable {
                               if (!context) {
                                   done(IntentResult::notReady());
                                   return;
                               }
                               body(std::move(context), std::move(done));
                           });
}

std::string trimmedNewlines(std::string text) {
    // Newlines inside the text stay. For "\nab\n" first is 1 and last is 2, so substr(1, 2) gives
    // "ab". Text that is empty or holds newlines only gives an empty string.
    const auto first = text.find_first_not_of('\n');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of('\n');
    return text.substr(first, last - first + 1);
}

}  // namespace

// The default "cpu" is the raw value of the metric member's own default, so the two have to change
// together.
const IntentMetadata GetMetricIntent::metadata{
    "Get Metric", IntentMetadata::Parameter{"Metric", "cpu"}, "Get ", " from Quillmere", false};
const IntentMetadata GetSystemSummaryIntent::metadata{"Get System Summary", std::nullopt,
                                                      std::nullopt, std::nullopt, false};
const IntentMetadata ExplainIntent::metadata{"Explain What's Unusual", std::nullopt, std::nullopt,
                                             std::nullopt, false};
const IntentMetadata OpenQuillmerePageIntent::metadata{
    "Open Quillmere Page", IntentMetadata::Parameter{"Page", "overview"}, "Open ",
    " in Quillmere", true};

void GetMetricIntent::perform(MainExecutor& main, IntentCompletion done) const {
    // Looked up now and captured by value: the intent may be a temporary, as in IntentsService,
    // and be gone when the callback runs, so capturing this would dangle.
    const auto section = info(metric).section;
    withContext(
        main,
        [section](std::shared_ptr<IntentContext> context, IntentCompletion done) {
            context->snapshots->snapshot(
                LiveSnapshotService::metricIntentRequest(section), [section, done = std::move(done)](MetricsSnapshot s) {
                    // A section without a value still counts as a successful answer, with the
                    // fixed text in its place; only a missing context is a failure.
                    const auto text = SnapshotText::value(s, section);
                    done(IntentResult::answer(text ? *text
                                                   : std::string(IntentTexts::notAvailable)));
                });
        },
        std::move(done));
}

void GetSystemSummaryIntent::perform(MainExecutor& main, IntentCompletion done) const {
    withContext(
        main,
        [](std::shared_ptr<IntentContext> context, IntentCompletion done) {
            context->snapshots->snapshot(
                LiveSnapshotService::summaryIntentRequest(),
                [done = std::move(done)](MetricsSnapshot snapshot) {
                    done(IntentResult::answer(trimmedNewlines(SnapshotText::status(snapshot))));
                });
        },
        std::move(done));
}

void ExplainIntent::perform(MainExecutor& main, IntentCompletion done) const {
    withContext(
        main,
        [](std::shared_ptr<IntentContext> context, IntentCompletion done) {
            explanation(std::move(context), [done = std::move(done)](std::string text) {
                done(IntentResult::answer(std::move(text)));
            });
        },
        std::move(done));
}

std::optional<std::vector<ExplainText::Finding>> ExplainIntent::activeFindings(
    const IntentContext& context) {
    if (!context.insights) {
        return std::nullopt;
    }
    const auto active = context.insights->active();
    // An empty list becomes none, so that explanation goes on to take a reading instead of
    // answering with no findings.
    if (active.empty()) {
        return std::nullopt;
    }
    std::vector<ExplainText::Finding> findings;
    findings.reserve(active.size());
    for (const auto& insight : active) {
        findings.push_back({insight.explanation.headline, insight.explanation.details});
    }
    return findings;
}

void ExplainIntent::explanation(std::shared_ptr<IntentContext> context,
                                std::function<void(std::string)> done) {
    if (const auto findings = activeFindings(*context)) {
        done(ExplainText::findings(*findings));
        return;
    }
    // Taken out first because context itself moves into the callback, which checks its insights
    // again after the wait.
    auto snapshots = context->snapshots;
    snapshots->reading(3s, 5s, [context = std::move(context),
                                done = std::move(done)](ExplainText::Reading reading) {
        // An insight that began during the wait wins over the reading.
        if (const auto findings = activeFindings(*context)) {
            done(ExplainText::findings(*findings));
            return;
        }
        // Without an insights controller this is false, and the reading is still explained.
        const bool analyzing = context->insights && context->insights->analyzesInBackground();
        done(ExplainText::reading(reading, analyzing));
    });
}

void OpenQuillmerePageIntent::perform(MainExecutor& main, IntentCompletion done) const {
    const auto section = info(page).section;
    withContext(
        main,
        [section](std::shared_ptr<IntentContext> context, IntentCompletion done) {
            // The show hook may be unset; the intent then opens nothing but still answers with
            // empty text.
            if (context->show) {
                context->show(section);
            }
            done(IntentResult::answer({}));
        },
        std::move(done));
}

}  // namespace quillmere
