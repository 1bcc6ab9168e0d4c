#include "App/Publishing/LiveSnapshotSource.h"

#include <gtest/gtest.h>

#include "App/Publishing/WidgetSnapshotWriter.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/Publishing/PublishingFakes.h"
#include "tests/Publishing/PublishingHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// The writer over the real service: a tick leases the widget feeds at the
// tick interval and keeps them held through the pause to the next tick.
TEST(LiveSnapshotSource, TheWritersTicksKeepTheWidgetFeedsHeldBetweenThem) {
    testing::PublishingHarness harness;
    testing::TemporaryDirectory directory;
    auto presence = std::make_shared<testing::FakeWidgetPresence>();
    WidgetSnapshotWriter::Dependencies d;
    d.snapshots = std::make_shared<LiveSnapshotSource>(harness.makeService(/*hasBattery=*/false));
    d.store = WidgetSnapshotStore(directory.path());
    d.presence = presence;
    d.clock = [] { return 1.75e9; };
    d.palette = [] { return std::nullopt; };
    d.main = harness.executor;
    auto writer = WidgetSnapshotWriter::make(std::move(d));
    writer->start();
    harness.executor->runUntilIdle();
    presence->answer(true);
    harness.executor->runUntilIdle();

    // No feed has read yet, so each is leased for its first reading beside
    // the tick's hold.
    const std::map<std::string, int> held{{"cpu", 2},     {"cpu-clusters", 2}, {"memory", 2},
                                          {"network", 2}, {"power", 2},        {"thermal", 2},
                                          {"sensors", 2}};
    EXPECT_EQ(harness.subscribers(), held);
    harness.executor->advance(3s);  // nothing delivers: the tick writes what the models hold
    ASSERT_TRUE(WidgetSnapshotStore(directory.path()).read());
    harness.executor->advance(60s);  // the next tick takes the holds over
    EXPECT_EQ(harness.subscribers(), held);

    writer->stop();
    harness.executor->advance(120s);
    EXPECT_TRUE(harness.subscribers().empty()) << "holds end after the last tick";
}

}  // namespace
}  // namespace quillmere
