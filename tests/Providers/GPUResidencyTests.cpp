/*
 * Checks how GPU idle time, counted in milliseconds, and neural engine busy time, counted in
 * microseconds, become state residencies in nanoseconds. Apart from the test of machines without a
 * counter, each test builds a tree of sysfs files, samples once for a baseline, moves a virtual
 * clock, and samples again after changing a counter or how it reads. The second sample is judged
 * against the first, so that order matters. A sample ends in one of three ways, which the tests
 * keep apart: a delta, an empty optional when there is no usable baseline, or a MetricError whose
 * reason is meant for the user.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Providers/LinuxGPUResidencySource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

const std::string fixtures = QUILLMERE_SYSTEM_FIXTURES;
const std::string rc6 = "/sys/devices/pci0000:00/0000:00:02.0/drm/card0/gt/gt0/rc6_residency_ms";
const std::string npu = "/sys/devices/pci0000:00/0000:00:0b.0/npu_busy_time_us";

// Time that moves only when a test moves it. The function handed to the source holds its own copy
// of the shared pointer, so adding to *now is seen by a source that already exists, and the
// callback stays valid even if this struct goes away first.
struct VirtualClock {
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(7'000'000'000'000);
    LinuxGPUResidencySource::Clock function() const {
        return [now = now] { return *now; };
    }
};

// Copies one channel's run of residencies out of the delta, in the order of the channel's states.
// A channel that is not in the delta gives an empty vector, so a comparison fails with a readable
// message instead of dereferencing an empty optional.
std::vector<std::int64_t> residencies(const IOReportDelta& delta, std::string_view channel) {
    const auto index = delta.index(channel);
    if (!index) {
        return {};
    }
    const auto run = delta.stateResidencies(static_cast<std::int64_t>(*index));
    return {run.begin(), run.end()};
}

TEST(LinuxGPUResidencySourceTests, IntelGPUIdleTimeAndNPUBusyTimeBecomeStateResidencies) {
    testing::TempTree tree(fixtures + "/laptop");
    VirtualClock clock;
    LinuxGPUResidencySource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
    // Both answers are expected before the first sample, so the counters must be found while the
    // source is being constructed.
    ASSERT_TRUE(source.hasGPU());
    ASSERT_TRUE(source.hasNeuralEngine());
    EXPECT_EQ(source.sample(), std::nullopt);  // the baseline
    *clock.now += 2'000'000'000;
    // The tree starts at 81234567 ms, so the counter moves by 1500 ms. That is 1'500'000'000 ns of
    // IDLE, and the remaining 500'000'000 ns of the 2 s interval become ON.
    tree.write(rc6, "81236067\n");  // 1.5 s in RC6 of 2 s
    // The tree starts at 52340000 µs, so this adds 500'000 µs, or 500'000'000 ns. This counter
    // measures busy time, so the difference is the ACT share and IDLE is what remains.
    tree.write(npu, "52840000\n");  // busy 0.5 s
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    EXPECT_EQ(delta->intervalNanoseconds, 2'000'000'000u);
    ASSERT_EQ(delta->channels.size(), 2u);
    const IOReportChannel& gpu = delta->channels[0];
    EXPECT_EQ(gpu.group, "GPU Stats");
    EXPECT_EQ(gpu.subgroup, "GPU Performance States");
    EXPECT_EQ(gpu.name, "GPUPH");
    EXPECT_EQ(gpu.format, IOReportChannel::Format::state);
    // State order differs between the channels: the GPU lists its idle state first, the neural
    // engine its active state. Residencies follow the same order, so swapping the names without
    // the values would turn idle into busy.
    EXPECT_EQ(gpu.states, (std::vector<std::string>{"IDLE", "ON"}));
    EXPECT_EQ(residencies(*delta, "GPUPH"),
              (std::vector<std::int64_t>{1'500'000'000, 500'000'000}));
    const IOReportChannel& ane = delta->channels[1];
    EXPECT_EQ(ane.group, "SoC Stats");
    EXPECT_EQ(ane.subgroup, "Cluster Power States");
    EXPECT_EQ(ane.states, (std::vector<std::string>{"ACT", "IDLE"}));
    EXPECT_EQ(residencies(*delta, "ANE0"), (std::vector<std::int64_t>{500'000'000, 1'500'000'000}));
    // Each offset is where a channel's run starts in the flat list of residencies. The GPU has two
    // states at positions 0 and 1, so the neural engine's run starts at 2.
    EXPECT_EQ(delta->offsets, (std::vector<std::int64_t>{0, 2}));
}

// The idle share is capped at the interval: a counter that gains 2000 ms in one second yields
// 1'000'000'000 ns idle and 0 active, never a negative active time. A counter that goes backwards
// gives an empty optional without an error, while a still or unreadable one throws, each with its
// own reason.
TEST(LinuxGPUResidencySourceTests, OddCounterMovesStayInsideTheInterval) {
    struct Case {
        const char* name;
        const char* after;  // rc6 ms after one second; it starts at 81234567
        std::optional<std::vector<std::int64_t>> gpu;
        const char* failure;  // the reason the read fails with, if it does
    };
    const char* unreadable = "GPU activity is not available on this computer";
    const Case cases[] = {
        // Millisecond counters and the clock drift apart a little.
        {"more idle than the interval", "81236567", std::vector<std::int64_t>{1'000'000'000, 0},
         nullptr},
        {"almost no idle", "81234568", std::vector<std::int64_t>{1'000'000, 999'000'000}, nullptr},
        {"stood still: no reading", "81234567", std::nullopt,
         "GPU activity counters are not updating on this computer"},
        {"went back: restarted", "12", std::nullopt, nullptr},
        {"garbage", "eighty\n", std::nullopt, unreadable},
        {"overflowing", "99999999999999999999999", std::nullopt, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tree, clock and source are new for each case, so every case starts from 81234567 and
        // none inherits a baseline or an error from the case before.
        testing::TempTree tree;
        // Relative links as sysfs has them: the class entry leads to the card, the card's device
        // link back to the PCI device, and the device's driver link ends in the driver's name.
        tree.link("/sys/class/drm/card0", "../../devices/pci0000:00/0000:00:02.0/drm/card0");
        tree.link("/sys/devices/pci0000:00/0000:00:02.0/drm/card0/device", "../../../0000:00:02.0");
        tree.link("/sys/devices/pci0000:00/0000:00:02.0/driver", "../../../bus/pci/drivers/i915");
        tree.write(rc6, "81234567\n");
        VirtualClock clock;
        LinuxGPUResidencySource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
        ASSERT_FALSE(source.hasNeuralEngine());
        source.sample();
        *clock.now += 1'000'000'000;
        tree.write(rc6, c.after);
        std::optional<IOReportDelta> delta;
        std::string failure;
        try {
            delta = source.sample();
        } catch (const MetricError& error) {
            failure = error.reason();
        }
        // An empty string stands for no exception. This separates the restarted counter, which
        // must end quietly, from the cases that also have no delta but must throw.
        EXPECT_EQ(failure, c.failure ? c.failure : "");
        EXPECT_EQ(delta ? std::optional(residencies(*delta, "GPUPH")) : std::nullopt, c.gpu);
    }
}

// The same movement is expected to read the same wherever the driver keeps its counter: 1000 to
// 1250 ms over one second is 250'000'000 ns idle and 750'000'000 ns active.
TEST(LinuxGPUResidencySourceTests, FindsTheCounterOfEachDriverGeneration) {
    struct Case {
        const char* name;
        const char* driver;
        const char* counter;  // under the card directory
    };
    const Case cases[] = {
        {"i915", "i915", "/gt/gt0/rc6_residency_ms"},
        {"i915 before multi-GT", "i915", "/power/rc6_residency_ms"},
        {"xe", "xe", "/device/tile0/gt0/gtidle/idle_residency_ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree;
        const std::string device = "/sys/devices/pci0000:00/0000:03:00.0";
        tree.link("/sys/class/drm/card0", "../../devices/pci0000:00/0000:03:00.0/drm/card0");
        tree.link(device + "/drm/card0/device", "../../../0000:03:00.0");
        tree.link(device + "/driver", std::string("../../../bus/pci/drivers/") + c.driver);
        // The links have to exist by now, because the xe counter's path runs through the card's
        // device link and so lands in the PCI device's directory.
        tree.write(device + "/drm/card0" + c.counter, "1000\n");
        VirtualClock clock;
        LinuxGPUResidencySource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
        source.sample();
        *clock.now += 1'000'000'000;
        tree.write(device + "/drm/card0" + c.counter, "1250\n");
        const auto delta = source.sample();
        ASSERT_TRUE(delta.has_value());
        EXPECT_EQ(residencies(*delta, "GPUPH"),
                  (std::vector<std::int64_t>{250'000'000, 750'000'000}));
    }
}

// With no counter at all the very first sample throws, rather than returning the empty optional
// that a baseline gives. Otherwise a caller would wait for a reading that cannot come.
TEST(LinuxGPUResidencySourceTests, MachinesWithoutACounterAreUnavailable) {
    for (const char* machine : {"amd-desktop", "asahi-m1", "container"}) {
        SCOPED_TRACE(machine);
        LinuxGPUResidencySource source{SystemRoot(fixtures + "/" + machine)};
        EXPECT_FALSE(source.hasGPU());
        try {
            source.sample();
            // Unlike FAIL, this does not return from the test, so the remaining machines are still
            // checked.
            ADD_FAILURE() << "sampled";
        } catch (const MetricError& error) {
            EXPECT_EQ(error.reason(), "GPU activity is not available on this computer");
        }
    }
}

// An idle counter that does not move is no reading, whatever came before and
// whatever the Neural Engine did: the GPU is judged on its own counter. A
// busy counter that does not move is an idle Neural Engine.
TEST(LinuxGPUResidencySourceTests, AStillIdleCounterIsNoReading) {
    testing::TempTree tree(fixtures + "/laptop");
    VirtualClock clock;
    LinuxGPUResidencySource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
    source.sample();
    struct Step {
        const char* name;
        const char* rc6;  // ms, from 81234567
        const char* npu;  // µs, from 52340000
        std::optional<std::vector<std::int64_t>> gpu, ane;
        bool notUpdating;
    };
    // Every step is measured from the step before, including one that threw. In the last step the
    // GPU gains 500 ms in 1 s, giving equal halves. Had the failed step left the baseline alone,
    // the interval would be 2 s and the active share 1'500'000'000 ns, and the neural engine would
    // show 500'000'000 ns busy instead of 0.
    const Step steps[] = {
        {"both still", "81234567", "52340000", std::nullopt, std::nullopt, true},
        {"the GPU idle half the time, the NPU still", "81235067", "52340000",
         std::vector<std::int64_t>{500'000'000, 500'000'000},
         std::vector<std::int64_t>{0, 1'000'000'000}, false},
        {"the GPU still after moving, the NPU busy half the time", "81235067", "52840000",
         std::nullopt, std::nullopt, true},
        {"the GPU moving again", "81235567", "52840000",
         std::vector<std::int64_t>{500'000'000, 500'000'000},
         std::vector<std::int64_t>{0, 1'000'000'000}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tree.write(rc6, step.rc6);
        tree.write(npu, step.npu);
        *clock.now += 1'000'000'000;
        if (step.notUpdating) {
            try {
                source.sample();
                ADD_FAILURE() << "a still GPU counter gave a reading";
            } catch (const MetricError& error) {
                EXPECT_EQ(error.reason(), LinuxGPUResidencySource::notUpdatingReason)
                    << "the NPU's channel must not hide the GPU's own reason";
            }
            continue;
        }
        const auto delta = source.sample();
        ASSERT_TRUE(delta.has_value());
        // Turns an absent channel into an empty optional, which the plain helper would report as
        // an empty vector, so it compares directly with the step's expectation.
        const auto of = [&](std::string_view channel) {
            return delta->index(channel) ? std::optional(residencies(*delta, channel))
                                         : std::nullopt;
        };
        EXPECT_EQ(of("GPUPH"), step.gpu);
        EXPECT_EQ(of("ANE0"), step.ane);
    }

    // With no Neural Engine a still GPU counter leaves nothing to give.
    testing::TempTree gpuOnly;
    gpuOnly.link("/sys/class/drm/card0", "../../devices/pci0000:00/0000:00:02.0/drm/card0");
    gpuOnly.link("/sys/devices/pci0000:00/0000:00:02.0/drm/card0/device", "../../../0000:00:02.0");
    gpuOnly.link("/sys/devices/pci0000:00/0000:00:02.0/driver", "../../../bus/pci/drivers/i915");
    gpuOnly.write(rc6, "0\n");  // RC6 switched off: the counter never moves
    LinuxGPUResidencySource alone(SystemRoot(gpuOnly.root()), SysfsReader(), clock.function());
    alone.sample();
    *clock.now += 1'000'000'000;
    try {
        alone.sample();
        ADD_FAILURE() << "a still counter gave a reading";
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "GPU activity counters are not updating on this computer")
            << "the counter is there: not the reason of a machine without one";
    }
}

TEST(LinuxGPUResidencySourceTests, AnUnreadableCounterLeavesItsChannelOutUntilItCountsAgain) {
    testing::TempTree tree(fixtures + "/laptop");
    auto failing = std::make_shared<int>(0);
    // Passes reads through to the real files except the GPU counter, which fails with the shared
    // error number while that is not zero. The shared pointer lets the test switch the fault on
    // and off after the source has taken its reader.
    SysfsReader reader([failing](const std::string& path, std::string& out) {
        if (*failing != 0 && path.ends_with("rc6_residency_ms")) {
            out.clear();
            return *failing;
        }
        return SysfsReader::readFile(path, out);
    });
    VirtualClock clock;
    LinuxGPUResidencySource source(SystemRoot(tree.root()), reader, clock.function());
    source.sample();
    const auto tick = [&] {
        *clock.now += 1'000'000'000;
        return source.sample();
    };
    *failing = EIO;
    // One unreadable counter does not fail the sample as long as the other can be read: the delta
    // arrives with the neural engine alone.
    auto delta = tick();
    ASSERT_TRUE(delta.has_value());
    EXPECT_FALSE(delta->index("GPUPH").has_value());
    EXPECT_TRUE(delta->index("ANE0").has_value());
    *failing = 0;
    // The GPU counter's baseline again is the sample's: an NPU-only delta
    // would read as a machine with no GPU counter.
    EXPECT_EQ(tick(), std::nullopt);
    // The counter has to move here, from 81234567 by 432 ms. Left as it was, it would count as
    // standing still and the sample would throw.
    tree.write(rc6, "81234999\n");
    delta = tick();
    EXPECT_TRUE(delta->index("GPUPH").has_value());
    // Nothing readable at all: the source cannot deliver.
    SysfsReader nothing([](const std::string&, std::string& out) {
        out.clear();
        return EACCES;
    });
    LinuxGPUResidencySource blind(SystemRoot(tree.root()), nothing, clock.function());
    EXPECT_THROW(blind.sample(), MetricError);
}

}  // namespace
}  // namespace quillmere
