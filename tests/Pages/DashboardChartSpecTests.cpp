/*
 * Checks which history buffer and metric name chartSpec picks for each dashboard module. A fixture
 * supplies a session, the expected buffers are taken from that session's own models, and the spec
 * built for each module is compared with them. Disk is checked apart, by its number of series.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/Pages/DashboardChartSpec.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere {
namespace {

// Every tile charts its own feed: the models' charts for the first four,
// the CPU's for the activity tiles, the disk rates, and the chip's feeds.
TEST(DashboardChartSpecTests, EachModuleChartsTheRightFeed) {
    testing::SessionFixture f;
    auto session = f.makeSession();
    const auto& m = session->models();
    struct Case {
        DashboardModule module;
        // Compared by address, so a spec that charted a different buffer with equal contents would
        // still fail.
        const MetricRingBuffer* first;
        std::string metricName;
    };
    const Case cases[] = {
        {DashboardModule::cpu, &m.cpu->feed().history(0), "CPU"},
        {DashboardModule::memory, &m.memory->feed().history(0), "Memory used"},
        {DashboardModule::network, &m.network->feed().history(0), "Download"},
        {DashboardModule::battery, &m.battery->feed().history(0), "Battery"},
        {DashboardModule::insights, &m.cpu->feed().history(0), "CPU"},
        {DashboardModule::processes, &m.cpu->feed().history(0), "CPU"},
        {DashboardModule::cores, &m.cpu->feed().history(0), "CPU"},
        {DashboardModule::gpu, &m.silicon.gpu->feed().history(0), "GPU active"},
        {DashboardModule::sensors, &m.silicon.sensors->feed().history(0), "Hottest temperature"},
        {DashboardModule::power, &m.silicon.power->feed().history(0), "Power"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)));
        const ChartSpec spec = chartSpec(c.module, *session, false, Theme::ChartPalette::standard);
        // Must hold before series[0] is read below.
        ASSERT_FALSE(spec.series.empty());
        EXPECT_EQ(spec.series[0].history, c.first);
        EXPECT_EQ(spec.metricName, c.metricName);
    }
    // Disk is the one module here that must yield exactly two series.
    const ChartSpec disk =
        chartSpec(DashboardModule::disk, *session, false, Theme::ChartPalette::standard);
    EXPECT_EQ(disk.series.size(), 2u);
    // Comes last because m and the buffer pointers in cases refer to models reached through the
    // session.
    session->tearDown();
}

}  // namespace
}  // namespace quillmere
