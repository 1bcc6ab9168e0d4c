/*
 * Supplies the sample inputs from which page tests and gallery entries build their pages: charted
 * histories, and snapshots of CPU, memory and network readings. Charts draw on two sets of models
 * kept for the whole process, one fed and one left empty, while each snapshot is built afresh, so
 * a caller can edit its own copy. The figures are fixed, and tests expect their formatted text.
 */
#include "tests/PagesViews/ModulePageFixtures.h"

#include "App/Pages/ModuleChartSpecs.h"

namespace quillmere::fixtures {

namespace {

constexpr std::uint64_t GiB = testing::PopoverFixture::GiB;

}  // namespace

testing::PopoverFixture& laptopModels() {
    // Never destroyed: charts made from it may be drawn until the process ends.
    static auto* fixture = [] {
        auto* made = new testing::PopoverFixture;
        for (int minute = 0; minute < 5; ++minute) {
            made->feedMinute();
        }
        return made;
    }();
    return *fixture;
}

// The reference is mutable and shared: feeding these models anywhere would fill the charts of
// later users in the same process.
testing::PopoverFixture& freshModels() {
    static auto* fixture = new testing::PopoverFixture;  // never destroyed, as above
    return *fixture;
}

CPUClusterSample laptopClusters() {
    return {{
        {"PCPU", CoreKind::performance, 3180, 4700, 0.58},
        {"PCPU1", CoreKind::performance, 2420, 4700, 0.31},
        {"ECPU", CoreKind::efficiency, 1190, 3400, 0.47},
    }};
}

CPUPage::Inputs laptopCPU(Theme::ChartPalette palette) {
    auto& laptop = laptopModels();
    CPUPage::Inputs in;
    // 0.42 is the sum of 0.29 and 0.13, and the eight values after it match the laptop's eight
    // cores.
    in.cpu.load = CPULoad{0.42f, 0.29f, 0.13f,
                          {0.81f, 0.64f, 0.52f, 0.47f, 0.22f, 0.18f, 0.31f, 0.09f}};
    in.cpu.status = StatusLevel::normal;
    in.clusters.sample = laptopClusters();
    in.processes = testing::PopoverFixture::processes();
    in.chart = modelChartSpec(DashboardModule::cpu, laptop.models, MemoryPageState{}, true, palette);
    in.revision = 1;
    in.kinds = laptop.models.silicon.topology->kinds;
    // Copies the processes handle into the callback, which is used after this function has
    // returned.
    in.identity = [processes = laptop.models.processes](const ProcessUsage& usage) {
        return processes->identity(usage);
    };
    return in;
}

MemoryPage::Inputs laptopMemory(Theme::ChartPalette palette) {
    auto& laptop = laptopModels();
    MemoryUsage usage;
    usage.total = 16 * GiB;
    usage.app = 6 * GiB + GiB / 5;
    usage.wired = 2 * GiB + GiB / 4;
    usage.compressed = GiB / 2 + GiB / 8;
    usage.cached = 4 * GiB;
    usage.used = usage.app + usage.wired + usage.compressed;
    // What the other parts leave: 16 - 6.2 - 2.25 - 0.625 - 4 = 2.925 GiB, shown as 2.93 GB.
    // Deriving it keeps the parts adding up to the total.
    usage.free = usage.total - usage.used - usage.cached;
    usage.swapUsed = GiB / 3;
    usage.swapTotal = 8 * GiB;
    usage.pressure = MemoryPressure::normal;
    MemoryPage::Inputs in;
    in.memory.usage = usage;
    in.memory.status = StatusLevel::normal;
    in.processes = testing::PopoverFixture::processes();
    // Built after in.memory is filled, because the spec takes its byte labels from the total in
    // it.
    in.chart = modelChartSpec(DashboardModule::memory, laptop.models, in.memory, false, palette);
    in.revision = 1;
    in.identity = [processes = laptop.models.processes](const ProcessUsage& usage) {
        return processes->identity(usage);
    };
    return in;
}

NetworkPageState laptopNetwork() {
    NetworkRates rates;
    rates.receivedPerSecond = 1'840'000;
    rates.sentPerSecond = 96'400;
    // Order matters, as a test reaches tun0 by index 1. The totals above are set separately and do
    // not follow a changed row.
    rates.interfaces = {
        {"wlp2s0", InterfaceKind::physical, true, 1'472'000, 67'500},
        {"tun0", InterfaceKind::tunnel, true, 368'000, 28'900},
        {"enp0s31f6", InterfaceKind::physical, false, 0, 0},
        {"docker0", InterfaceKind::bridge, true, 0, 0},
    };
    NetworkPageState state;
    state.rates = rates;
    return state;
}

ChartSpec networkChart(Theme::ChartPalette palette) {
    return networkChart(palette, laptopModels().models);
}

ChartSpec networkChart(Theme::ChartPalette palette, const ModuleModels& models) {
    return modelChartSpec(DashboardModule::network, models, MemoryPageState{}, false, palette);
}

}  // namespace quillmere::fixtures
