/*
 * Drives LiveIOReportSource against a fake IOReport library, covering a subscription that cannot
 * be made and a sample that fails after one was made. The fixture owns the fake, the library made
 * from it, the channel cache and the log capture, and hands pointers to them to the source, so a
 * source must not outlive its test. Callers get the one reason given at construction, while the
 * detailed cause goes to the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Platform/RecordingSinks.h"
#include "Providers/LiveIOReportSource.h"
#include "tests/Shims/FakeIOReport.h"

namespace quillmere {
namespace {

using testing::channelDictionary;
using testing::FakeChannel;
using testing::FakeIOReport;

const std::string reason = "GPU activity is not available on this computer";
const IOReportSelector gpuStats{"GPU Stats", std::nullopt, std::nullopt};

// Turns the outcome of one sample() call into text. A nullopt result also counts as "(delivered)",
// because only a thrown MetricError leads to the other two answers.
std::string unavailableReason(IOReportSource& source) {
    try {
        (void)source.sample();
    } catch (const MetricError& error) {
        return error.isUnavailable() ? error.reason() : "(not ready)";
    }
    return "(delivered)";
}

class LiveIOReportSourceTests : public ::testing::Test {
protected:
    FakeIOReport fake;
    IOReportLibrary library = fake.library();
    IOReportChannelCache cache;
    LogCapture logs;

    IOReportSampler::Environment environment() {
        return {&library, &cache, [] { return 0; }};
    }
};

TEST_F(LiveIOReportSourceTests, WithoutASubscriptionEveryCallGivesTheReason) {
    LiveIOReportSource source(reason, {gpuStats}, environment());
    EXPECT_FALSE(source.hasSampler());
    EXPECT_EQ(logs.messages("apple-silicon"),
              std::vector<std::string>{
                  "IOReport source unavailable: No IOReport channels for GPU Stats/*"});
    EXPECT_TRUE(logs.contains(LogLevel::info,
                              "IOReport source unavailable: No IOReport channels for GPU Stats/*"));
    // Drops the message from construction, so that the emptiness check below sees only what the
    // three sample() calls log.
    logs.clear();
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(unavailableReason(source), reason);
    }
    EXPECT_TRUE(logs.messages("apple-silicon").empty());
    EXPECT_EQ(fake.calls.copyChannelsInGroup, 1);  // never tried again
}

TEST_F(LiveIOReportSourceTests, AFailedSampleIsLoggedAndToldWithTheReason) {
    fake.addGroup("GPU Stats", std::nullopt, channelDictionary({FakeChannel::other("GPUPH")}));
    LiveIOReportSource source(reason, {gpuStats}, environment());
    ASSERT_TRUE(source.hasSampler());

    fake.samplesFail = true;
    EXPECT_EQ(unavailableReason(source), reason);
    EXPECT_TRUE(
        logs.contains(LogLevel::debug, "IOReport sample failed: IOReportCreateSamples failed"));

    // The sampler stays: the next calls take the baseline, then a delta.
    fake.samplesFail = false;
    EXPECT_EQ(source.sample(), std::nullopt);
    // Queued after the baseline call has returned nullopt, so the next sample() is the one that
    // yields this delta.
    fake.deltas.push_back(channelDictionary({FakeChannel::simple("GPU Stats", "", "a", "", 3)}));
    const auto delta = source.sample();
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->values, std::vector<std::int64_t>{3});
}

TEST_F(LiveIOReportSourceTests, AnEmptyHiddenListIsNoSubscription) {
    LiveIOReportSource source(reason, std::vector<IOReportHiddenChannel>{}, environment());
    EXPECT_FALSE(source.hasSampler());
    EXPECT_TRUE(
        logs.contains(LogLevel::info, "IOReport source unavailable: No hidden channels requested"));
}

}  // namespace
}  // namespace quillmere
