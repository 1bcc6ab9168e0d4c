/*
 * Checks how intents get hold of the app's context and turn it into a result. The context is
 * shared by the whole process: publish sets it, current hands it over at once or waits with a time
 * limit, and resetForTesting clears it around the fixture's tests. An intent's perform goes
 * through that wait, then may ask the fake source for data, which arrives when the test calls
 * answer or answerReading. ManualExecutor holds the clock, so waits pass through advance without
 * real time. The tests at the end cover names and spoken phrases and need no context.
 */
#include <gtest/gtest.h>

#include "App/Publishing/IntentContext.h"
#include "App/Publishing/QuillmereIntents.h"
#include "App/Publishing/QuillmereShortcuts.h"
#include "Integration/SnapshotText.h"
#include "Platform/ManualExecutor.h"
#include "tests/Publishing/PublishingFakes.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::FakeSnapshotSource;

// Compared with ends_with below, so the explanation in front of it may change freely.
constexpr std::string_view askToAnalyze =
    "Turn on Analyze in Background in Quillmere for a fuller answer.";

class IntentFixture : public ::testing::Test {
protected:
    // Cleared on both sides of a test, since a context left over from another one would answer at
    // once where a wait is expected.
    void SetUp() override { IntentContext::resetForTesting(); }
    void TearDown() override { IntentContext::resetForTesting(); }

    // The callbacks read the fixture's members when they are called, so a test can change active
    // or analyzing after publishing. They hold a plain this, so the context must not be used once
    // the fixture is gone.
    std::shared_ptr<IntentContext> context() {
        auto made = std::make_shared<IntentContext>();
        made->snapshots = source;
        made->insights = IntentContext::Insights{[this] { return active; },
                                                 [this] { return analyzing; }};
        made->show = [this](DesktopSection section) { shown.push_back(section); };
        return made;
    }

    // Performs the intent and runs what is ready, without moving the clock or answering the
    // source. An empty return therefore means that the intent is still waiting for one of them.
    template <class Intent>
    std::optional<IntentResult> run(const Intent& intent) {
        std::optional<IntentResult> result;
        intent.perform(*main, [&result](IntentResult r) { result = std::move(r); });
        main->runUntilIdle();
        return result;
    }

    static InsightsController::Insight insight(std::string headline,
                                               std::vector<std::string> details) {
        InsightsController::Insight made;
        made.explanation.headline = std::move(headline);
        made.explanation.details = std::move(details);
        return made;
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeSnapshotSource> source = std::make_shared<FakeSnapshotSource>();
    std::vector<InsightsController::Insight> active;
    bool analyzing = true;
    std::vector<DesktopSection> shown;
};

// --- The context ---

TEST_F(IntentFixture, ACallAfterPublicationGetsTheContextWithoutWaiting) {
    const auto published = context();
    IntentContext::publish(published);
    std::shared_ptr<IntentContext> got;
    IntentContext::current(*main, 5s, [&](auto c) { got = c; });
    EXPECT_EQ(got, published) << "answered inside the call";
    // Nothing may stay queued either, or the callback could run a second time later.
    EXPECT_EQ(main->readyCount(), 0u);
}

TEST_F(IntentFixture, WaitingCallersAreAllResumedByOnePublicationAndTheirTimersDoNothing) {
    int calls = 0;
    std::vector<std::shared_ptr<IntentContext>> got;
    for (int i = 0; i < 3; ++i) {
        IntentContext::current(*main, 5s, [&](auto c) {
            ++calls;
            got.push_back(c);
        });
    }
    // Three of the five seconds pass, so the callers are still waiting when the context arrives.
    main->advance(3s);
    EXPECT_EQ(calls, 0);
    const auto published = context();
    IntentContext::publish(published);
    // The executor is not run between publish and this check, so publish itself has to resume the
    // waiters.
    EXPECT_EQ(got, (std::vector<std::shared_ptr<IntentContext>>(3, published)));
    // The clock reaches 13 seconds, well past the limit of 5. A timer left active would call back
    // with null and raise the count above 3.
    main->advance(10s);
    EXPECT_EQ(calls, 3) << "each waiter is resumed once";
}

TEST_F(IntentFixture, NoPublicationWithinTheTimeOutGivesNone) {
    // The outer optional tells "not called yet" from "called with null", which one pointer could
    // not.
    std::optional<std::shared_ptr<IntentContext>> got;
    IntentContext::current(*main, 5s, [&](auto c) { got = c; });
    // The limit is tested to the millisecond: at 4999 ms there is no answer, and 1 ms later the
    // null one comes.
    main->advance(4999ms);
    EXPECT_FALSE(got);
    main->advance(1ms);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, nullptr);
    IntentContext::publish(context());  // later publication finds no waiter left
}

TEST_F(IntentFixture, ASecondPublicationReplacesTheFirstForLaterCalls) {
    IntentContext::publish(context());
    // Each call to context() builds a new object, so comparing pointers is enough to tell the
    // second publication from the first.
    const auto second = context();
    IntentContext::publish(second);
    std::shared_ptr<IntentContext> got;
    IntentContext::current(*main, 5s, [&](auto c) { got = c; });
    EXPECT_EQ(got, second);
}

// --- The intents ---

TEST_F(IntentFixture, EveryIntentFailsWithTheStartingTextWhenTheAppNeverPublishes) {
    // The four waits begin at the same virtual time, so a single advance of five seconds ends them
    // together.
    std::vector<std::optional<IntentResult>> results(4);
    GetMetricIntent{}.perform(*main, [&](IntentResult r) { results[0] = r; });
    GetSystemSummaryIntent{}.perform(*main, [&](IntentResult r) { results[1] = r; });
    ExplainIntent{}.perform(*main, [&](IntentResult r) { results[2] = r; });
    OpenQuillmerePageIntent{}.perform(*main, [&](IntentResult r) { results[3] = r; });
    main->advance(5s);
    for (const auto& result : results) {
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->ok());
        EXPECT_STREQ(result->failure->what(), "Quillmere is still starting. Try again in a moment.");
    }
    // Without a context an intent has no source to ask, so giving up must leave no request behind.
    EXPECT_TRUE(source->requests.empty());
}

TEST_F(IntentFixture, AnIntentAskedWhileStartingAnswersOnceTheContextArrives) {
    std::optional<IntentResult> result;
    GetMetricIntent{QuillmereMetric::cpu}.perform(*main, [&](IntentResult r) { result = r; });
    main->advance(2s);
    // Publishing resumes the waiting intent, which then sends its request. The source can be
    // answered only after this step, because before it there is no request to answer.
    IntentContext::publish(context());
    MetricsSnapshot snapshot(0);
    snapshot.cpu = MetricsSnapshot::CPU{0.46, 0.3, 0.16, std::nullopt};
    source->answer(snapshot);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok());
    EXPECT_EQ(result->text, SnapshotText::value(snapshot, SnapshotSection::cpu));
}

TEST_F(IntentFixture, TheMetricIntentAsksForItsOneSectionFreshAndSaysWhenTheMacLacksIt) {
    IntentContext::publish(context());
    std::optional<IntentResult> result;
    GetMetricIntent{QuillmereMetric::battery}.perform(*main, [&](IntentResult r) { result = r; });
    // No executor run is needed first: with the context already published, the request goes out
    // inside perform.
    ASSERT_EQ(source->requests.size(), 1u);
    const auto& request = source->requests[0];
    EXPECT_EQ(request.sections, SnapshotSectionSet{SnapshotSection::battery});
    EXPECT_EQ(request.interval, 1s);
    EXPECT_FALSE(request.maxAge) << "only readings taken after the request";
    EXPECT_EQ(request.timeout, 3s);
    EXPECT_EQ(request.hold, 5s);
    // This snapshot has no battery section. The intent still answers with a sentence, so the
    // caller is not left with empty text.
    source->answer(MetricsSnapshot(0));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "Not available on this computer");
}

TEST_F(IntentFixture, TheSummaryCoversTheStandardSectionsAndHasNoOuterNewlines) {
    IntentContext::publish(context());
    std::optional<IntentResult> result;
    GetSystemSummaryIntent{}.perform(*main, [&](IntentResult r) { result = r; });
    // at(0) throws when no request was made, which fails the test cleanly where an unchecked index
    // would read past the end.
    EXPECT_EQ(source->requests.at(0).sections, standardSnapshotSections());
    MetricsSnapshot snapshot(0);
    snapshot.cpu = MetricsSnapshot::CPU{0.5, 0.25, 0.25, std::nullopt};
    snapshot.network = MetricsSnapshot::Network{1000, 2000};
    source->answer(snapshot);
    ASSERT_TRUE(result);
    // front and back are undefined on an empty string, so the test has to stop here if there is no
    // text.
    ASSERT_FALSE(result->text.empty());
    EXPECT_NE(result->text.front(), '\n');
    EXPECT_NE(result->text.back(), '\n');
    EXPECT_NE(result->text.find('\n'), std::string::npos) << "inner lines stay";
}

TEST_F(IntentFixture, WithAnActiveInsightTheExplanationListsFindingsAndSamplesNothing) {
    active = {insight("CPU use is unusually high", {"It is 92%."})};
    IntentContext::publish(context());
    const auto result = run(ExplainIntent{});
    ASSERT_TRUE(result);
    // The headline and its details are joined by single spaces into one line.
    EXPECT_EQ(result->text, "CPU use is unusually high It is 92%.");
    // The source is not answered in this test, so the result had to come from the insight alone.
    EXPECT_TRUE(source->pendingReadings.empty());
}

TEST_F(IntentFixture, WithoutInsightsTheExplanationSamplesAndExplainsTheReading) {
    struct Case {
        const char* name;
        bool withController;
        bool analyzing;
        bool asksToAnalyze;
    };
    // The advice to turn on analysis is expected unless a controller exists and is analysing. The
    // last case leaves the flag true but removes the controller, which counts as not analysing.
    const Case cases[] = {
        {"analysing in background", true, true, false},
        {"background analysis off", true, false, true},
        {"no insights controller", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The context of the previous round would otherwise still be in place when this one
        // begins.
        IntentContext::resetForTesting();
        analyzing = c.analyzing;
        auto published = context();
        if (!c.withController) {
            published->insights.reset();
        }
        IntentContext::publish(published);
        std::optional<IntentResult> result;
        ExplainIntent{}.perform(*main, [&](IntentResult r) { result = r; });
        // Exactly one pending reading in every round also shows that answerReading took the
        // earlier one off the list.
        ASSERT_EQ(source->pendingReadings.size(), 1u);
        EXPECT_EQ(source->pendingReadings[0].timeout, 3s);
        EXPECT_EQ(source->pendingReadings[0].hold, 5s);
        const ExplainText::Reading reading(0.5, 0.5);
        source->answerReading(reading);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, ExplainText::reading(reading, c.analyzing && c.withController));
        EXPECT_EQ(result->text.ends_with(askToAnalyze), c.asksToAnalyze);
    }
}

TEST_F(IntentFixture, AnInsightThatBeginsDuringTheWaitWinsOverTheReading) {
    IntentContext::publish(context());
    std::optional<IntentResult> result;
    ExplainIntent{}.perform(*main, [&](IntentResult r) { result = r; });
    // The insight appears after the reading was requested, so the intent has to look at the
    // insights again when the reading arrives. A check made only at the start would explain the
    // reading.
    active = {insight("Memory pressure is high", {})};
    source->answerReading(ExplainText::Reading(0.5, 0.5));
    ASSERT_TRUE(result);
    // With no details, the headline stands without a trailing space.
    EXPECT_EQ(result->text, "Memory pressure is high");
}

TEST_F(IntentFixture, ThePageIntentShowsItsSectionAndAnswersNothing) {
    IntentContext::publish(context());
    const auto result = run(OpenQuillmerePageIntent{QuillmerePage::history});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok());
    EXPECT_TRUE(result->text.empty());
    // The page is mapped to the desktop section of the same name and passed on once; the result
    // itself carries no text.
    EXPECT_EQ(shown, std::vector<DesktopSection>{DesktopSection::history});
}

// --- Enumerations and phrases ---

TEST(QuillmereEnums, RawValuesOutsideTheTablesGiveNoCase) {
    EXPECT_EQ(parseQuillmerePage("history"), QuillmerePage::history);
    EXPECT_EQ(parseQuillmereMetric("thermal"), QuillmereMetric::thermal);
    // Raw values must match exactly: a capital, a trailing space or an empty string is refused,
    // and so are words that are in neither table. The phrases further down are more lenient about
    // case and outer spaces.
    for (const auto raw : {"History", "settings", "", "cpu ", "disk"}) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(parseQuillmerePage(raw));
        EXPECT_FALSE(parseQuillmereMetric(raw));
    }
}

TEST(QuillmereShortcuts, FourShortcutsInTheOrderExplainSummaryMetricPage) {
    using Intent = QuillmereShortcuts::Intent;
    std::vector<Intent> order;
    std::vector<std::string_view> titles;
    // The order matters beyond display, as the expanded phrases follow it: the first comes from
    // explain and the last from page.
    for (const auto& shortcut : QuillmereShortcuts::shortcuts()) {
        order.push_back(shortcut.intent);
        titles.push_back(shortcut.shortTitle);
    }
    EXPECT_EQ(order, (std::vector<Intent>{Intent::explain, Intent::summary, Intent::metric,
                                          Intent::page}));
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Explain My Computer", "System Summary",
                                                     "Get Metric", "Open Page"}));
}

TEST(QuillmereShortcuts, PhrasesMatchIgnoringCaseWithTheNameAndParametersFilledIn) {
    using Intent = QuillmereShortcuts::Intent;
    using Invocation = QuillmereShortcuts::Invocation;
    struct Case {
        const char* text;
        std::optional<Invocation> expected;
    };
    // Outer white space is dropped, so "  Quillmere status\n" matches, but the doubled space
    // inside "Quillmere  status" is not collapsed. A parameter is matched by its title and not its
    // raw value: "Thermal State" is accepted and "thermal" refused. The whole text must match, so
    // a trailing "please" is refused too.
    const Case cases[] = {
        {"Why is my computer slow in Quillmere", Invocation{Intent::explain, {}, {}}},
        {"explain my computer with quillmere", Invocation{Intent::explain, {}, {}}},
        {"How is my computer doing in Quillmere", Invocation{Intent::summary, {}, {}}},
        {"  Quillmere status\n", Invocation{Intent::summary, {}, {}}},
        {"Get Thermal State from Quillmere",
         Invocation{Intent::metric, QuillmereMetric::thermal, {}}},
        {"get gpu from quillmere", Invocation{Intent::metric, QuillmereMetric::gpu, {}}},
        {"Open Insights & Alerts in Quillmere",
         Invocation{Intent::page, {}, QuillmerePage::insights}},
        // Near misses are refused, not guessed.
        {"Get thermal from Quillmere", std::nullopt},
        {"Open Settings in Quillmere", std::nullopt},
        {"Quillmere status please", std::nullopt},
        {"Quillmere  status", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuillmereShortcuts::match(c.text), c.expected);
    }
}

TEST(QuillmereShortcuts, ExpandedPhrasesNameEveryParameterValue) {
    const auto phrases = QuillmereShortcuts::expandedPhrases();
    // Explain and summary have two fixed phrases each; the metric and page phrases are repeated
    // for their 7 values, which makes 18. A new metric or page changes this sum.
    EXPECT_EQ(phrases.size(), 2u + 2u + 7u + 7u);
    EXPECT_EQ(phrases.front(), "Why is my computer slow in Quillmere");
    EXPECT_EQ(phrases.back(), "Open Insights & Alerts in Quillmere");
}

}  // namespace
}  // namespace quillmere
