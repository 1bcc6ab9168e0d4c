/*
 * Checks how the network model turns download and upload rates into menu bar content, a sparkline,
 * an accessibility label and change notices. Tests push readings into the model's feed and then
 * ask it for the content of a style; only the lease test involves the scheduler. Current rates and
 * history are kept apart: an unavailable reading clears the first and leaves the second. Later
 * expectations in a test therefore depend on the readings fed before them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/NetworkModel.h"
#include "tests/MenuBar/ModelTestSupport.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::SchedulerHarness;
using Reading = MetricReading<NetworkRates>;

// Builds a reading with one physical interface that carries the full traffic, so the totals and
// the interface list agree.
NetworkRates rates(double down, double up) {
    NetworkRates r;
    r.receivedPerSecond = down;
    r.sentPerSecond = up;
    r.interfaces = {InterfaceRate{"eth0", InterfaceKind::physical, true, down, up}};
    return r;
}

// Formats an expected rate with the same function and decimal scale the model's values are
// compared to, so those checks are about which number is shown, not how it is spelled.
DisplayValue decimal(double rate) {
    return DisplayValue::fromByteRate(rate, ByteScale::decimal);
}

class NetworkModelTest : public ::testing::Test {
protected:
    void feed(double down, double up) {
        // Raising the counter first gives each reading a later time than the last.
        model->feed().receive(Reading::value(rates(down, up), ++now));
    }

    SchedulerHarness harness;
    std::shared_ptr<NetworkModel> model =
        NetworkModel::create(harness.scheduler, harness.executor, testing::silentNetworkProvider);
    std::uint64_t now = 0;
};

TEST_F(NetworkModelTest, EachStyleShowsItsOwnValues) {
    // With no upload, the sum equals the download, so the glyphValue row alone cannot tell them
    // apart; the second reading at the end does.
    feed(1'000'000, 0);
    struct Case {
        ItemStyle style;
        std::optional<std::string> symbol;
        std::string value;
        std::optional<std::string> secondary;
    };
    const Case cases[] = {
        {ItemStyle::twoLine, std::nullopt, "0 B/s", "1.00 MB/s"},  // upload first
        {ItemStyle::sparkline, std::nullopt, "1.00 MB/s", std::nullopt},
        {ItemStyle::glyphValue, "network", "1.00 MB/s", std::nullopt},  // the sum
        {ItemStyle::tinyBar, "network", "1.00 MB/s", std::nullopt},     // never offered
        {ItemStyle::miniPie, "network", "1.00 MB/s", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.style));
        const ItemContent content = model->itemContent(c.style);
        EXPECT_EQ(content.symbol, c.symbol);
        EXPECT_EQ(content.value.text(), c.value);
        // Turns the optional display value into optional text, so a missing second line compares
        // equal to nullopt instead of being dereferenced.
        EXPECT_EQ(content.secondary ? std::optional(content.secondary->text()) : std::nullopt,
                  c.secondary);
        EXPECT_EQ(content.fraction, std::nullopt);
        EXPECT_EQ(content.status, StatusLevel::normal);
    }
    feed(600'000, 500'000);
    // 600,000 down plus 500,000 up gives 1,100,000, which neither direction alone would show.
    EXPECT_EQ(model->itemContent(ItemStyle::glyphValue).value, decimal(1'100'000));
    EXPECT_EQ(model->accessibilityLabel(), "Network, download " + decimal(600'000).text() +
                                               ", upload " + decimal(500'000).text());
}

// Heights run from 0 to 28 and are rounded: 0.2 × 28 = 5.6 becomes 6. The floor of 1 keeps a
// trickle of bytes from being drawn as a full-height peak. Fewer than two readings give no line at
// all.
TEST_F(NetworkModelTest, TheSparklineScalesToTheBusiestReadingHeldButNeverBelowOne) {
    EXPECT_TRUE(model->itemContent(ItemStyle::sparkline).sparkline.empty());
    feed(0.4, 0);
    EXPECT_TRUE(model->itemContent(ItemStyle::sparkline).sparkline.empty());  // one entry
    feed(0.2, 0);
    // Peak 0.4 is below 1: the scale is 1, so 0.4 is 11 of 28 and 0.2 is 6.
    EXPECT_EQ(model->itemContent(ItemStyle::sparkline).sparkline,
              (std::vector<std::uint8_t>{11, 6}));
    feed(2000, 0);
    feed(1000, 0);
    // The older readings are scaled again to the new peak of 2000: 0.4 and 0.2 round down to 0,
    // 2000 fills 28 and 1000 gives 14.
    EXPECT_EQ(model->itemContent(ItemStyle::sparkline).sparkline,
              (std::vector<std::uint8_t>{0, 0, 28, 14}));
}

TEST_F(NetworkModelTest, AnOverflowingReadingDoesNotFlattenTheSparkline) {
    feed(1e300, 0);  // beyond a 32-bit float: the ring buffer holds infinity
    feed(0.5, 0);
    // Infinity is left out when the peak is sought and is drawn as 0. The scale is then 1, and 0.5
    // gives 14; dividing by an infinite peak would have drawn 0 there too.
    EXPECT_EQ(model->itemContent(ItemStyle::sparkline).sparkline,
              (std::vector<std::uint8_t>{0, 14}));
}

TEST_F(NetworkModelTest, AnUnavailableReadingClearsTheRatesButKeepsTheHistory) {
    feed(100, 10);
    feed(200, 20);
    model->feed().receive(Reading::unavailable(MetricError::unavailable("No interfaces.")));
    EXPECT_EQ(model->rates(), std::nullopt);
    EXPECT_EQ(model->unavailableReason(), "No interfaces.");
    EXPECT_EQ(model->status(), StatusLevel::normal);
    // The unavailable reading counts as a revision as well, after the two with values.
    EXPECT_EQ(model->revision(), 3);
    EXPECT_EQ(model->accessibilityLabel(), "Network unavailable");
    const ItemContent twoLine = model->itemContent(ItemStyle::twoLine);
    EXPECT_EQ(twoLine.value, DisplayValue::placeholder());
    EXPECT_EQ(twoLine.secondary, DisplayValue::placeholder());
    const ItemContent sparkline = model->itemContent(ItemStyle::sparkline);
    EXPECT_EQ(sparkline.value, DisplayValue::placeholder());
    // Still two entries: the failed reading added none, not even a zero, so the line keeps its
    // shape of half and full height.
    EXPECT_EQ(sparkline.sparkline, (std::vector<std::uint8_t>{14, 28}));
}

// An observer of the whole model runs for each reading received, while one bound to the rates
// property runs only when the rates differ from those held. The first 5/5 replaces no rates and
// counts as a change; the second does not.
TEST_F(NetworkModelTest, EqualRatesBumpTheRevisionButTellTheRatesWatchersOnce) {
    struct Counter {
        int calls = 0;
    };
    auto all = std::make_shared<Counter>();
    auto ratesWatcher = std::make_shared<Counter>();
    auto t1 = model->observe(all, [](Counter& c) { ++c.calls; });
    auto t2 = model->observe(NetworkModel::Property::rates, ratesWatcher,
                             [](Counter& c) { ++c.calls; });
    feed(5, 5);
    feed(5, 5);
    EXPECT_EQ(model->revision(), 2);
    EXPECT_EQ(all->calls, 2);
    EXPECT_EQ(ratesWatcher->calls, 1);
}

// The model alone leaves the scheduler idle; the network metric is active exactly while the lease
// is held.
TEST_F(NetworkModelTest, ALeaseSubscribesTheNetworkMetric) {
    EXPECT_TRUE(harness.activeMetrics().empty());
    auto lease = model->lease(std::chrono::seconds(2));
    auto active = harness.activeMetrics();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, MetricID::network);
    lease->release();
    EXPECT_TRUE(harness.activeMetrics().empty());
}

}  // namespace
}  // namespace quillmere
