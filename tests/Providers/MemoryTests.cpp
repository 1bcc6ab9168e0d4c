/*
 * Checks the path from kernel text to memory figures: LinuxMemorySource parses /proc files into a
 * snapshot counted in pages, MemoryCalculator divides the physical memory into used, cached and
 * free bytes, and MemoryProvider joins a source to that calculation. The recurring rule is that
 * used, cached and free add up to the total, even when the counters contradict each other. Fixture
 * trees stand for whole machines, temporary trees supply broken or missing files, and a scripted
 * source drives the provider.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "Providers/LinuxMemorySource.h"
#include "Providers/MemoryCalculator.h"
#include "Providers/MemoryProvider.h"
#include "ScriptedSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

static_assert(MetricProvider<MemoryProvider>);

// Takes page counts, except for the total, which is in bytes. The page size is fixed at 4096 so
// that the calculator tests do not depend on the machine; fields not set here keep their defaults.
MemorySnapshot snapshot(std::uint64_t internal, std::uint64_t purgeable, std::uint64_t external,
                        std::uint64_t wired, std::uint64_t compressor, std::uint64_t total) {
    MemorySnapshot s;
    s.pageSize = 4096;
    s.physicalMemory = total;
    s.internalPages = internal;
    s.purgeablePages = purgeable;
    s.externalPages = external;
    s.wiredPages = wired;
    s.compressorPages = compressor;
    return s;
}

TEST(MemoryCalculatorTests, DividesPhysicalMemory) {
    struct Case {
        const char* name;
        MemorySnapshot input;
        std::uint64_t app, used, cached, free;
    };
    const std::uint64_t P = 4096;
    // In pages, the first row gives app 100 − 10 = 90, used 90 + 20 + 5 = 115, cached 50 + 10 = 60
    // and free 1000 − 175 = 825. The second shows app stopping at 0 instead of wrapping around. In
    // the third 800 + 200 + 100 = 1100 is cut to the total of 1000 and leaves no cache; in the
    // fourth the cache of 2000 is cut to the remaining 900.
    const Case cases[] = {
        {"ordinary", snapshot(100, 10, 50, 20, 5, 1000 * P), 90 * P, 115 * P, 60 * P, 825 * P},
        {"purgeable above internal", snapshot(10, 20, 0, 0, 0, 100 * P), 0, 0, 20 * P, 80 * P},
        {"overcommitted", snapshot(800, 0, 300, 200, 100, 1000 * P), 800 * P, 1000 * P, 0, 0},
        {"cache fills the rest", snapshot(100, 0, 2000, 0, 0, 1000 * P), 100 * P, 100 * P, 900 * P,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryUsage u = MemoryCalculator::usage(c.input);
        EXPECT_EQ(u.app, c.app);
        EXPECT_EQ(u.used, c.used);
        EXPECT_EQ(u.cached, c.cached);
        EXPECT_EQ(u.free, c.free);
        EXPECT_EQ(u.used + u.cached + u.free, u.total);
        EXPECT_EQ(u.wired, c.input.wiredPages * P);
        EXPECT_EQ(u.compressed, c.input.compressorPages * P);
    }
}

TEST(MemoryCalculatorTests, PressureAndAvailableFraction) {
    // Only 1, 2 and 4 have a meaning. The 3 between them shows that the level is matched exactly
    // and not by range.
    const std::pair<std::int32_t, MemoryPressure> levels[] = {
        {1, MemoryPressure::normal},  {2, MemoryPressure::warning}, {4, MemoryPressure::critical},
        {0, MemoryPressure::unknown}, {3, MemoryPressure::unknown}, {5, MemoryPressure::unknown},
        {-1, MemoryPressure::unknown}};
    for (const auto& [level, pressure] : levels) {
        EXPECT_EQ(memoryPressure(level), pressure) << level;
    }
    MemorySnapshot s = snapshot(0, 0, 0, 0, 0, 100);
    // The level is a percentage. Values outside 0 to 100 give no fraction rather than a clamped
    // one, so 101 does not turn into 1.0.
    const std::pair<std::optional<std::int32_t>, std::optional<float>> fractions[] = {
        {100, 1.0f},         {0, 0.0f},          {42, 0.42f},
        {101, std::nullopt}, {-1, std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [level, fraction] : fractions) {
        s.memorystatusLevel = level;
        EXPECT_EQ(MemoryCalculator::usage(s).availableFraction, fraction);
    }
    EXPECT_EQ(MemoryUsage{}.usedFraction(), 0.0f);
}

TEST(LinuxMemorySourceTests, PressureLevelsFromPSI) {
    struct Case {
        const char* text;
        std::int32_t level;
    };
    // The rows sit on the limits: "some" at exactly 10.00 with "full" at 9.99 is already level 2,
    // and 50.00 with 10.00 is level 4. A missing "full" line is accepted, while an unreadable
    // average or an empty text gives 0, which stands for unknown.
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 "
         "total=0\n",
         1},
        {"some avg10=10.00 avg60=0 avg300=0 total=1\nfull avg10=9.99 avg60=0 avg300=0 total=1\n",
         2},
        {"some avg10=50.00 avg60=0 avg300=0 total=1\nfull avg10=10.00 avg60=0 avg300=0 total=1\n",
         4},
        {"some avg10=5.5 avg60=0 avg300=0 total=1\n", 1},
        {"some avg10=abc\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinuxMemorySource::pressureLevel(c.text), c.level) << c.text;
    }
}

TEST(LinuxMemorySourceTests, LaptopCountersMapToTheSnapshot) {
    // The fixtures mix kB figures with page counts, so the expected values are worked out with the
    // page size of the machine that runs the test.
    const std::uint64_t P = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    LinuxMemorySource source(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/laptop"));
    const MemorySnapshot s = source.read();
    EXPECT_EQ(s.pageSize, P);
    EXPECT_EQ(s.physicalMemory, 16000000ull * 1024);
    EXPECT_EQ(s.internalPages, 1500000u);
    // A page count plus an amount in kB: with 4096-byte pages, 1500000 + 75000 = 1575000.
    EXPECT_EQ(s.externalPages, 1500000u + 300000ull * 1024 / P);
    // The two amounts are added in bytes and then rounded up, so that a partly filled page counts
    // as a whole one. At 4096 bytes per page, 33554432 + 31457280 bytes are exactly 15872 pages.
    EXPECT_EQ(s.compressorPages, (32768ull * 1024 + 31457280 + P - 1) / P);
    // Wired is the rest of MemTotal − MemAvailable: at least the kernel's
    // own unreclaimable memory and the unevictable pages.
    EXPECT_EQ(s.wiredPages, 8000000ull * 1024 / P - s.internalPages - s.compressorPages);
    EXPECT_GE(s.wiredPages, 4096u + (200000ull + 20000 + 60000) * 1024 / P);
    EXPECT_EQ(s.freePages, 500000u);
    EXPECT_EQ(s.purgeablePages, 0u);
    EXPECT_EQ(s.pressureLevel, 2);
    // 8000000 kB available out of 16000000 kB is 50 percent.
    EXPECT_EQ(s.memorystatusLevel, 50);
    EXPECT_EQ(s.swapTotal, 8388604ull * 1024);
    EXPECT_EQ(s.swapUsed, (8388604ull - 8000000) * 1024);
    const MemoryUsage usage = MemoryCalculator::usage(s);
    EXPECT_EQ(usage.total, s.physicalMemory);
    EXPECT_EQ(usage.pressure, MemoryPressure::warning);
}

TEST(LinuxMemorySourceTests, ServerAndContainer) {
    const std::uint64_t P = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const MemorySnapshot server =
        LinuxMemorySource(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/server")).read();
    EXPECT_EQ(server.pressureLevel, 4);
    // Unreclaimable slab, stacks, page tables and reserved huge pages are
    // all wired.
    EXPECT_GE(server.wiredPages, (2000000ull + 80000 + 400000 + 8388608) * 1024 / P);
    EXPECT_EQ(server.swapTotal, 0u);

    const MemorySnapshot container =
        LinuxMemorySource(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/container")).read();
    EXPECT_EQ(container.pressureLevel, 0);  // no PSI here
    // Without MemAvailable there is no percentage to give, so the level is left out instead of
    // being reported as 0.
    EXPECT_FALSE(container.memorystatusLevel.has_value());
    EXPECT_EQ(container.compressorPages, 0u);
    EXPECT_EQ(container.internalPages, 30000u);
    EXPECT_EQ(MemoryCalculator::usage(container).pressure, MemoryPressure::unknown);
}

// Memory in use must be the figure free(1) and the desktops give,
// MemTotal − MemAvailable, with app, wired and compressed adding up to it.
TEST(LinuxMemorySourceTests, InUseIsTotalLessAvailable) {
    const std::uint64_t P = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* fixture;
        std::uint64_t usedBytes;
        std::uint64_t anonymousPages;
    };
    // The container row subtracts 70000 pages of file cache as well as the free memory: with
    // 4096-byte pages that is 1024000000 − 286720000 = 737280000 bytes.
    const Case cases[] = {
        {"laptop", (16000000ull - 8000000) * 1024, 1500000},
        {"server", (263842304ull - 160000000) * 1024, 22000000},
        // No MemAvailable: free memory and the file caches are what is available.
        {"container", (4000000ull - 3000000) * 1024 - 70000 * P, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const MemorySnapshot s =
            LinuxMemorySource(SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + c.fixture))
                .read();
        const MemoryUsage u = MemoryCalculator::usage(s);
        EXPECT_EQ(u.used, c.usedBytes);
        EXPECT_EQ(u.app + u.wired + u.compressed, u.used);
        EXPECT_EQ(u.app, c.anonymousPages * P);
        EXPECT_EQ(u.used + u.cached + u.free, u.total);
    }
}

TEST(LinuxMemorySourceTests, CountersAboveInUseAreCutToIt) {
    const std::uint64_t P = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t inUse = 3200ull * 1024;  // a whole number of pages up to 64 KiB
    testing::TempTree tree;
    tree.write("/proc/meminfo", "MemTotal: 6400 kB\nMemAvailable: 3200 kB\nZswap: 640 kB\n");
    // Anonymous memory is set to twice the memory in use. Compressed keeps its full 640 kB, app
    // gets the remaining 2560 kB and nothing is left for wired, although nr_unevictable is 9.
    tree.write("/proc/vmstat", "nr_inactive_anon " + std::to_string(2 * inUse / P) +
                                   "\nnr_active_file 3\nnr_unevictable 9\n");
    const MemoryUsage u =
        MemoryCalculator::usage(LinuxMemorySource(SystemRoot(tree.root())).read());
    EXPECT_EQ(u.used, inUse);
    EXPECT_EQ(u.compressed, 640u * 1024);
    EXPECT_EQ(u.app, inUse - 640 * 1024);
    EXPECT_EQ(u.wired, 0u);
}

TEST(LinuxMemorySourceTests, MissingFilesAndTotals) {
    struct Case {
        const char* name;
        const char* meminfo;
        const char* vmstat;
        const char* reason;
    };
    // A null text means that the file is not written at all. The last row has an empty vmstat
    // instead, so that reading gets past the files and fails on the unreadable total.
    const Case cases[] = {
        {"no meminfo", nullptr, "nr_free_pages 1\n", "/proc/meminfo could not be read"},
        {"no vmstat", "MemTotal: 100 kB\n", nullptr, "/proc/vmstat could not be read"},
        {"no total", "MemFree: 100 kB\nMemTotal: abc kB\n", "", "MemTotal unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree;
        if (c.meminfo) {
            tree.write("/proc/meminfo", c.meminfo);
        }
        if (c.vmstat) {
            tree.write("/proc/vmstat", c.vmstat);
        }
        try {
            LinuxMemorySource(SystemRoot(tree.root())).read();
            FAIL();
        } catch (const MetricError& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
}

TEST(LinuxMemorySourceTests, MalformedLinesCountAsMissing) {
    testing::TempTree tree;
    // Each bad line is broken in its own way: a negative number, a missing colon, a missing value.
    // They count as absent, so the swap total is 0 while the valid MemTotal of 1000 kB still gives
    // 1024000 bytes.
    tree.write("/proc/meminfo", "MemTotal: 1000 kB\nSwapTotal: -5 kB\nSwapFree 3 kB\nZswap:\n");
    // Only the first number after a name is used, so "12 13" counts as 12; the "x" adds nothing,
    // which leaves 12 internal pages.
    tree.write("/proc/vmstat", "nr_free_pages\nnr_active_anon 12 13\nnr_inactive_anon x\n");
    const MemorySnapshot s = LinuxMemorySource(SystemRoot(tree.root())).read();
    EXPECT_EQ(s.physicalMemory, 1024000u);
    EXPECT_EQ(s.swapTotal, 0u);
    EXPECT_EQ(s.internalPages, 12u);
    EXPECT_EQ(s.freePages, 0u);
}

// The script is shared because the provider takes ownership of the source, while the test still
// has to count the reads afterwards.
class FakeMemory : public MemorySource {
public:
    explicit FakeMemory(std::shared_ptr<testing::Script<MemorySnapshot>> s)
        : script(std::move(s)) {}
    MemorySnapshot read() override { return script->next(); }
    std::shared_ptr<testing::Script<MemorySnapshot>> script;
};

TEST(MemoryProviderTests, PassesFailuresOnAndSignpostsEachSample) {
    auto script = std::make_shared<testing::Script<MemorySnapshot>>();
    script->fail(MetricError::unavailable("/proc/meminfo could not be read"))
        .then(snapshot(1, 0, 0, 0, 0, 4096 * 10));
    MemoryProvider provider(std::make_unique<FakeMemory>(script));
    // Created before the first sample, so that it also catches the signpost of the one that fails.
    SignpostCapture capture;
    EXPECT_THROW(provider.sample(), MetricError);
    EXPECT_EQ(provider.sample().used, 4096u);
    rebaselineProvider(provider);
    // Two samples make two reads, which shows that neither building the provider nor the
    // rebaseline touches the source.
    EXPECT_EQ(script->reads(), 2);
    // The interval of the sample that threw is closed too, so both names appear.
    EXPECT_EQ(capture.names(SignpostKind::intervalEnd, "memory"),
              (std::vector<std::string>{"memory.sample", "memory.sample"}));
}

}  // namespace
}  // namespace quillmere
