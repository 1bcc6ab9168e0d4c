/*
 * Checks what the store reads from the host: the kernel's boot identifier, changes to the system
 * clock and the wall time. The boot identifier is first read from files made in a temporary
 * directory, so that empty, malformed, missing and linked files can be tried, and then from the
 * machine itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/SystemClockChanges.h"
#include "Store/BootSession.h"
#include "Store/WallClock.h"
#include "tests/Store/StoreTestSupport.h"

namespace quillmere {
namespace {

TEST(BootSessionTests, ReadsTheKernelsBootIdOrSaysUnknown) {
    testing::TempDirectory dir;
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"0f3c2a9e-4b1d-4c55-9a0e-1d2c3b4a5f60\n", "0f3c2a9e-4b1d-4c55-9a0e-1d2c3b4a5f60"},
        {"", "unknown"},
        {"\n", "unknown"},
        {"not a uuid; rm -rf /\n", "unknown"},
    };
    for (const auto& c : cases) {
        testing::writeFile(dir / "boot_id", c.content);
        EXPECT_EQ(readBootSessionID((dir / "boot_id").c_str()), c.expected) << c.content;
    }
    EXPECT_EQ(readBootSessionID((dir / "missing").c_str()), "unknown");
    testing::writeFile(dir / "target", "0f3c2a9e-4b1d-4c55-9a0e-1d2c3b4a5f60\n");
    // The link's target holds a valid identifier, so "unknown" can only come from refusing the
    // link itself.
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(readBootSessionID((dir / "link").c_str()), "unknown");

    // This machine's, read once.
    EXPECT_EQ(&bootSessionID(), &bootSessionID());
    EXPECT_FALSE(bootSessionID().empty());
}

TEST(SystemClockChangesTests, ObservationsStartAndEndCleanly) {
    // Setting the real clock is not something a test may do; this only shows
    // that watching and stopping work and call nothing on their own.
    std::atomic<int> calls{0};
    for (int i = 0; i < 3; ++i) {
        // The observation lives for one pass of the loop, so each watch ends before the next
        // begins.
        auto observation = SystemClockChanges::system()->observe([&] { ++calls; });
        ASSERT_TRUE(observation);
    }
    EXPECT_EQ(calls.load(), 0);
}

TEST(SystemWallClockTests, ReadsSecondsSince1970) {
    const double now = SystemWallClock().now();
    // 1.6e9 seconds falls in September 2020, which rules out a clock that counts from boot.
    EXPECT_GT(now, 1.6e9);
    EXPECT_NEAR(now, static_cast<double>(::time(nullptr)), 2);
}

}  // namespace
}  // namespace quillmere
