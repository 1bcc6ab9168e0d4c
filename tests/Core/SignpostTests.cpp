/*
 * Checks the wrapper that marks intervals and single events for tracing. A capture attached by the
 * test collects the records; without one the wrapper must stay out of the way and still run the
 * body. Intervals are either wrapped around a body or opened and closed by hand with a state
 * token.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Core/LogSubsystem.h"
#include "Core/Signpost.h"
#include "Platform/RecordingSinks.h"

namespace quillmere {
namespace {

TEST(SignpostTests, IntervalWrapsTheBodyAndReturnsItsResult) {
    SignpostCapture capture;
    const Signpost signpost(LogSubsystem::providers, "cpu");
    const int result = signpost.interval("cpu.sample", [] { return 7; });
    EXPECT_EQ(result, 7);
    const auto records = capture.records();
    // One call leaves two records, a begin and an end, and the body's result passes through
    // untouched.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, SignpostKind::intervalBegin);
    EXPECT_EQ(records[1].kind, SignpostKind::intervalEnd);
    EXPECT_EQ(records[1].name, "cpu.sample");
    EXPECT_EQ(records[1].subsystem, "com.kestrova.quillmere.providers");
    EXPECT_EQ(records[1].message, "");
}

TEST(SignpostTests, AFailingBodyStillEndsTheIntervalAndPassesTheErrorOn) {
    SignpostCapture capture;
    const Signpost signpost(LogSubsystem::core, "sampling");
    // The end must be recorded while the exception is on its way out, or the interval would stay
    // open in the trace.
    EXPECT_THROW(signpost.interval("provider.create", []() -> int { throw std::logic_error("x"); }),
                 std::logic_error);
    EXPECT_EQ(capture.names(SignpostKind::intervalEnd),
              std::vector<std::string>{"provider.create"});
}

TEST(SignpostTests, DisabledSignpostsRunTheBodyOnceAndEmitNothing) {
    const Signpost signpost(LogSubsystem::core, "sampling");
    int calls = 0;
    // Tracing being off must not skip the body, since callers put real work inside it.
    signpost.interval("timer.fire", [&] { ++calls; });
    signpost.event("timer.fire");
    EXPECT_EQ(calls, 1);
    SignpostCapture capture;  // attached only now: nothing was recorded before
    EXPECT_TRUE(capture.records().empty());
}

TEST(SignpostTests, EndingAnIntervalTwiceIsReported) {
    SignpostCapture capture;
    const Signpost signpost(LogSubsystem::store, "recorder");
    // The token remembers whether its interval has been closed. The second end is still recorded,
    // as a third record, but carries an error message instead of an empty one.
    auto state = signpost.beginInterval("history.flush");
    signpost.endInterval("history.flush", state);
    signpost.endInterval("history.flush", state);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].message, "");
    EXPECT_EQ(records[2].message, "[Error] Interval already ended");
}

}  // namespace
}  // namespace quillmere
