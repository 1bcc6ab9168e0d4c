/*
 * Checks the CPU and memory models behind the menu bar items. Readings go straight into each
 * model's feed, and the tests then compare status, item content, spoken label and revision. The
 * CPU status depends on earlier readings, since a rise needs three in a row, whereas the memory
 * status follows the pressure of the latest one. A lease test watches the scheduler's active
 * metrics instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/CPUModel.h"
#include "App/Models/MemoryModel.h"
#include "tests/MenuBar/ModelTestSupport.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::SchedulerHarness;
using CPUReading = MetricReading<CPULoad>;
using MemoryReading = MetricReading<MemoryUsage>;

constexpr auto N = StatusLevel::normal;
constexpr auto E = StatusLevel::elevated;
constexpr auto H = StatusLevel::high;
constexpr auto C = StatusLevel::critical;

// User and system each get half of the total, so a load of 1.0 has a user share of 0.5, which the
// history check of the sparkline test counts on.
CPULoad load(float total, std::vector<float> perCore = {}) {
    return CPULoad{total, total / 2, total / 2, std::move(perCore)};
}

MemoryUsage usage(std::uint64_t used, std::uint64_t total, MemoryPressure pressure) {
    MemoryUsage u;
    u.used = used;
    u.total = total;
    // The counts are unsigned, so subtracting a larger used from total would wrap to a huge
    // number; free stops at 0 instead.
    u.free = total > used ? total - used : 0;
    u.pressure = pressure;
    return u;
}

struct Watcher {
    int calls = 0;
};

class CPUModelTest : public ::testing::Test {
protected:
    void feed(float total) { model->feed().receive(CPUReading::value(load(total), ++now)); }
    void fail(const std::string& reason) {
        model->feed().receive(CPUReading::unavailable(MetricError::unavailable(reason)));
    }

    // Declared before the model that is built from it, so it is destroyed after it.
    SchedulerHarness harness;
    std::shared_ptr<CPUModel> model =
        CPUModel::create(harness.scheduler, harness.executor, testing::silentCPUProvider);
    std::uint64_t now = 0;
};

TEST_F(CPUModelTest, StatusRisesOnlyAfterThreeBusyReadingsAndFallsWithAMargin) {
    // Each step: the total read and the status after it.
    struct Step {
        float total;
        StatusLevel status;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Rising takes three busy readings in a row and goes to the level of the mildest: of 0.90,
    // 0.75 and 0.96 the 0.75 decides, giving elevated. Falling takes one reading but has to clear
    // a margin: 0.82 still holds high and 0.79 does not. NaN drops even critical to normal.
    const Case cases[] = {
        {"three at 0.90 rise to high on the third", {{0.90f, N}, {0.90f, N}, {0.90f, H}}},
        {"the mildest of the three wins", {{0.90f, N}, {0.75f, N}, {0.96f, E}}},
        {"a calm reading restarts the count",
         {{0.90f, N}, {0.90f, N}, {0.50f, N}, {0.90f, N}, {0.90f, N}, {0.90f, H}}},
        {"0.82 keeps high, 0.79 falls to elevated",
         {{0.90f, N}, {0.90f, N}, {0.90f, H}, {0.82f, H}, {0.79f, E}}},
        {"a drop to calm goes straight to normal",
         {{0.97f, N}, {0.97f, N}, {0.97f, C}, {0.10f, N}}},
        {"a reading that is not a number drops to normal at once",
         {{0.97f, N}, {0.97f, N}, {0.97f, C}, {std::nanf(""), N}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh scheduler and model, or the readings of one case would
        // affect the next. The fixture's own model is replaced, because feed sends to that member.
        SchedulerHarness local;
        model = CPUModel::create(local.scheduler, local.executor, testing::silentCPUProvider);
        int i = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(i++);
            feed(step.total);
            EXPECT_EQ(model->status(), step.status);
            EXPECT_EQ(model->itemContent(ItemStyle::glyphValue).status, step.status);
        }
        // The member would otherwise outlive the local harness it was built from, which is
        // destroyed at the end of this pass.
        model.reset();
    }
}

TEST_F(CPUModelTest, AnUnavailableReadingDropsTheLoadAndTheStatusAndForgetsAPendingRise) {
    for (int i = 0; i < 3; ++i) {
        feed(0.97f);
    }
    ASSERT_EQ(model->status(), C);
    // Takes the status back to normal, so that the next two busy readings start a new count.
    feed(0.10f);
    feed(0.97f);
    feed(0.97f);  // two of three towards a rise
    fail("The processor counters could not be read.");
    EXPECT_EQ(model->status(), N);
    EXPECT_EQ(model->load(), std::nullopt);
    EXPECT_EQ(model->unavailableReason(), "The processor counters could not be read.");
    EXPECT_EQ(model->accessibilityLabel(), "CPU unavailable");
    const ItemContent content = model->itemContent(ItemStyle::tinyBar);
    EXPECT_EQ(content.value, DisplayValue::placeholder());
    EXPECT_EQ(content.fraction, std::nullopt);

    feed(0.97f);  // the pending rise was forgotten: one busy reading is not three
    EXPECT_EQ(model->status(), N);
    EXPECT_EQ(model->unavailableReason(), std::nullopt);
}

// Even the sparkline style adds no levels while the history is empty, so nothing but the symbol
// differs from a default item.
TEST_F(CPUModelTest, BeforeTheFirstReadingItShowsThePlaceholder) {
    EXPECT_EQ(model->revision(), 0);
    EXPECT_EQ(model->status(), N);
    EXPECT_EQ(model->accessibilityLabel(), "CPU unavailable");
    ItemContent expected;
    expected.symbol = "cpu";
    EXPECT_EQ(model->itemContent(ItemStyle::sparkline), expected);
}

TEST_F(CPUModelTest, ContentAndLabelFollowTheLoadInEveryStyle) {
    struct Case {
        float total;
        int percent;
        std::string label;
    };
    const Case cases[] = {
        {0.42f, 42, "CPU 42 percent"},
        {0.005f, 1, "CPU 1 percent"},  // half rounds away from zero
        {0.0f, 0, "CPU 0 percent"},
        {1.0f, 100, "CPU 100 percent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        feed(c.total);
        EXPECT_EQ(model->accessibilityLabel(), c.label);
        for (ItemStyle style : allItemStyles) {
            SCOPED_TRACE(rawValue(style));
            const ItemContent content = model->itemContent(style);
            EXPECT_EQ(content.symbol, "cpu");
            EXPECT_EQ(content.value, DisplayValue::fromFraction(c.total));
            EXPECT_EQ(content.value.text(), std::to_string(c.percent) + "%");
            EXPECT_EQ(content.fraction, c.total);
            EXPECT_EQ(content.secondary, std::nullopt);
        }
    }
}

TEST_F(CPUModelTest, ALoadThatIsNotANumberHasNoFractionAndSpeaksThePlaceholder) {
    feed(std::numeric_limits<float>::quiet_NaN());
    const ItemContent content = model->itemContent(ItemStyle::miniPie);
    EXPECT_EQ(content.fraction, std::nullopt);
    EXPECT_EQ(content.value, DisplayValue::placeholder());
    EXPECT_EQ(model->accessibilityLabel(), "CPU \xE2\x80\x93 percent");
}

// A full load is drawn as level 28, so 0.5 gives 14. The levels appear once the history holds a
// second entry.
TEST_F(CPUModelTest, OnlyTheSparklineStyleCarriesLevels) {
    feed(0.5f);
    EXPECT_TRUE(model->itemContent(ItemStyle::sparkline).sparkline.empty());  // one entry
    feed(1.0f);
    EXPECT_EQ(model->itemContent(ItemStyle::sparkline).sparkline,
              (std::vector<std::uint8_t>{14, 28}));
    EXPECT_TRUE(model->itemContent(ItemStyle::glyphValue).sparkline.empty());
    EXPECT_EQ(model->feed().history(1).last()->value, 0.5f);  // user share
}

// The first two readings differ in time, 10 and 20, yet hold equal loads. The revision and the
// general observer count both; the load observer counts the first. The status observer stays at 0
// because 0.3 is normal, the level the model starts with.
TEST_F(CPUModelTest, EqualReadingsBumpTheRevisionButTellTheLoadsWatchersOnce) {
    auto watcher = std::make_shared<Watcher>();
    auto loadWatcher = std::make_shared<Watcher>();
    auto statusWatcher = std::make_shared<Watcher>();
    auto token = model->observe(watcher, [](Watcher& w) { ++w.calls; });
    auto loadToken =
        model->observe(CPUModel::Property::load, loadWatcher, [](Watcher& w) { ++w.calls; });
    auto statusToken =
        model->observe(CPUModel::Property::status, statusWatcher, [](Watcher& w) { ++w.calls; });

    model->feed().receive(CPUReading::value(load(0.3f, {0.2f, 0.4f}), 10));
    model->feed().receive(CPUReading::value(load(0.3f, {0.2f, 0.4f}), 20));
    EXPECT_EQ(model->revision(), 2);
    EXPECT_EQ(watcher->calls, 2);
    EXPECT_EQ(loadWatcher->calls, 1);
    EXPECT_EQ(statusWatcher->calls, 0);

    // Only one core differs: the load changed.
    model->feed().receive(CPUReading::value(load(0.3f, {0.2f, 0.5f}), 30));
    EXPECT_EQ(loadWatcher->calls, 2);
}

// The callback reads the model itself, so the log proves that revision, label and reason are
// updated before observers are called. It holds a plain pointer, so the model has to live as long
// as the callback can run.
TEST_F(CPUModelTest, AnObserverSeesTheNewStateAlready) {
    auto watcher = std::make_shared<std::vector<std::string>>();
    auto token = model->observe(watcher, [m = model.get()](std::vector<std::string>& log) {
        log.push_back(std::to_string(m->revision()) + " " + m->accessibilityLabel() + " " +
                      m->unavailableReason().value_or("-"));
    });
    feed(0.25f);
    fail("Gone.");
    EXPECT_EQ(*watcher, (std::vector<std::string>{"1 CPU 25 percent -", "2 CPU unavailable Gone."}));
}

TEST_F(CPUModelTest, LeasesAreFeedSubscriptionsAndBuildingSamplesNothing) {
    EXPECT_TRUE(harness.activeMetrics().empty());
    // Two leases make one active metric with two subscribers, sampled at the shorter interval: 2 s
    // and 1 s give 1 s. Once the fast lease ends, the interval goes back to 2 s.
    auto slow = model->lease(std::chrono::seconds(2));
    auto fast = model->lease(std::chrono::seconds(1));
    auto active = harness.activeMetrics();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, MetricID::cpu);
    EXPECT_EQ(active[0].subscribers, 2);
    EXPECT_EQ(active[0].interval, std::chrono::seconds(1));

    fast->release();
    // A second release that counted again would take away the slow lease's subscription, and the
    // metric would be gone from the list below.
    fast->release();  // once only
    active = harness.activeMetrics();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].interval, std::chrono::seconds(2));
    slow->release();
    EXPECT_TRUE(harness.activeMetrics().empty());
}

class MemoryModelTest : public ::testing::Test {
protected:
    void feed(MemoryUsage u) { model->feed().receive(MemoryReading::value(u, ++now)); }

    SchedulerHarness harness;
    std::shared_ptr<MemoryModel> model =
        MemoryModel::create(harness.scheduler, harness.executor, testing::silentMemoryProvider);
    std::uint64_t now = 0;
};

// Usage is the same 4 of 16 in each case, so pressure alone sets the status, and it does so with
// one reading, without the three that the CPU needs. Unknown pressure leaves the status normal but
// is named in the label.
TEST_F(MemoryModelTest, PressureSetsTheStatusAndTheLabelNamesIt) {
    struct Case {
        MemoryPressure pressure;
        StatusLevel status;
        const char* label;
    };
    const Case cases[] = {
        {MemoryPressure::normal, N, "Memory 25 percent used, pressure Normal"},
        {MemoryPressure::warning, E, "Memory 25 percent used, pressure Warning"},
        {MemoryPressure::critical, C, "Memory 25 percent used, pressure Critical"},
        {MemoryPressure::unknown, N, "Memory 25 percent used, pressure Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        feed(usage(4, 16, c.pressure));
        EXPECT_EQ(model->status(), c.status);
        EXPECT_EQ(model->accessibilityLabel(), c.label);
        const ItemContent content = model->itemContent(ItemStyle::glyphValue);
        EXPECT_EQ(content.status, c.status);
        EXPECT_EQ(content.symbol, "memorychip");
        EXPECT_EQ(content.fraction, 0.25f);
        EXPECT_EQ(content.value.text(), "25%");
    }
}

// Zero over zero would be NaN, which is no figure to show; the model gives 0 instead, in the
// history as well as in the item.
TEST_F(MemoryModelTest, ATotalOfZeroReadsAsZeroPercent) {
    feed(usage(0, 0, MemoryPressure::normal));
    const ItemContent content = model->itemContent(ItemStyle::tinyBar);
    EXPECT_EQ(content.fraction, 0.0f);
    EXPECT_EQ(content.value.text(), "0%");
    EXPECT_EQ(model->accessibilityLabel(), "Memory 0 percent used, pressure Normal");
    EXPECT_EQ(model->feed().history(0).last()->value, 0.0f);
}

// The label is the same before the first reading and after a failed one. The failure also clears a
// critical status, which would otherwise describe a usage no longer shown.
TEST_F(MemoryModelTest, AnUnavailableReadingClearsUsageAndStatus) {
    EXPECT_EQ(model->accessibilityLabel(), "Memory unavailable");
    feed(usage(15, 16, MemoryPressure::critical));
    ASSERT_EQ(model->status(), C);
    model->feed().receive(
        MemoryReading::unavailable(MetricError::unavailable("Memory statistics are unavailable.")));
    EXPECT_EQ(model->status(), N);
    EXPECT_EQ(model->usage(), std::nullopt);
    EXPECT_EQ(model->unavailableReason(), "Memory statistics are unavailable.");
    EXPECT_EQ(model->accessibilityLabel(), "Memory unavailable");
    EXPECT_EQ(model->itemContent(ItemStyle::glyphValue).value, DisplayValue::placeholder());
    EXPECT_EQ(model->revision(), 2);
}

// The used shares 0, 0.5 and 1 give levels 0, 14 and 28, oldest first, on the same scale as the
// CPU sparkline.
TEST_F(MemoryModelTest, TheSparklineDrawsTheUsedFractionHistory) {
    feed(usage(0, 16, MemoryPressure::normal));
    feed(usage(8, 16, MemoryPressure::normal));
    feed(usage(16, 16, MemoryPressure::normal));
    EXPECT_EQ(model->itemContent(ItemStyle::sparkline).sparkline,
              (std::vector<std::uint8_t>{0, 14, 28}));
    EXPECT_TRUE(model->itemContent(ItemStyle::miniPie).sparkline.empty());
}

}  // namespace
}  // namespace quillmere
