#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Publishing/IntentContext.h"
#include "App/Publishing/IntentFailure.h"
#include "App/Publishing/QuillmereMetric.h"
#include "App/Publishing/QuillmerePage.h"
#include "Integration/ExplainText.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// What an intent answers: its text (the value and what is shown or spoken;
// empty for the page intent), or the failure that kept it from answering.
struct IntentResult {
    std::string text;
    std::optional<IntentFailure> failure;

    bool ok() const { return !failure; }
    static IntentResult answer(std::string text) { return {std::move(text), std::nullopt}; }
    static IntentResult notReady() { return {{}, IntentFailure()}; }
};

using IntentCompletion = std::function<void(IntentResult)>;

// How an intent presents itself: its title, its one parameter if any (title
// and default raw value), the summary around the parameter, and whether
// running it brings the app forward.
struct IntentMetadata {
    struct Parameter {
        std::string_view title;
        std::string_view defaultValue;
    };
    std::string_view title;
    std::optional<Parameter> parameter;
    std::optional<std::string_view> summaryPrefix;  // "Get ", the value, summarySuffix
    std::optional<std::string_view> summarySuffix;
    bool opensApp = false;
};

// The four intents. Each perform waits up to five seconds for the app's
// context, then answers once on the main thread.
struct GetMetricIntent {
    static const IntentMetadata metadata;
    QuillmereMetric metric = QuillmereMetric::cpu;
    void perform(MainExecutor& main, IntentCompletion done) const;
};

struct GetSystemSummaryIntent {
    static const IntentMetadata metadata;
    void perform(MainExecutor& main, IntentCompletion done) const;
};

struct ExplainIntent {
    static const IntentMetadata metadata;
    void perform(MainExecutor& main, IntentCompletion done) const;

    // The active insights as findings; none without an insights controller
    // or when nothing is active.
    static std::optional<std::vector<ExplainText::Finding>> activeFindings(
        const IntentContext& context);
    // The findings when there are some (no sampling); otherwise a fresh
    // reading explained, unless an insight began during the wait.
    static void explanation(std::shared_ptr<IntentContext> context,
                            std::function<void(std::string)> done);
};

struct OpenQuillmerePageIntent {
    static const IntentMetadata metadata;
    QuillmerePage page = QuillmerePage::overview;
    void perform(MainExecutor& main, IntentCompletion done) const;
};

namespace IntentTexts {
inline constexpr std::string_view notAvailable = "Not available on this computer";
}

// How long an intent waits for the app's context.
inline constexpr Duration intentContextTimeout = std::chrono::seconds(5);

}  // namespace quillmere
