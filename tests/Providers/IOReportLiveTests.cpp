#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Platform/RecordingSinks.h"
#include "Providers/LiveIOReportSource.h"

namespace quillmere {
namespace {

// This machine has no IOReport library: a live source made with the real
// loader has no sampler, says why once, and answers with its own sentence.
TEST(IOReportLiveTests, OnThisMachineTheSourceAnswersItsReason) {
    LogCapture logs;
    IOReportChannelCache cache;
    const IOReportSampler::Environment real{&IOReportLibrary::shared(), &cache, {}};
    LiveIOReportSource source("Power readings are not available on this computer",
                              std::vector{IOReportHiddenChannel::clpcEnergy(1, 2, "CPU Energy")},
                              real);
    EXPECT_FALSE(source.hasSampler());
    EXPECT_TRUE(logs.contains(LogLevel::info,
                              "IOReport source unavailable: IOReport unavailable: "
                              "/usr/lib/libIOReport.dylib: cannot open shared object file: No "
                              "such file or directory"));
    try {
        (void)source.sample();
        FAIL() << "the source delivered";
    } catch (const MetricError& error) {
        EXPECT_TRUE(error.isUnavailable());
        EXPECT_EQ(error.reason(), "Power readings are not available on this computer");
    }
}

}  // namespace
}  // namespace quillmere
