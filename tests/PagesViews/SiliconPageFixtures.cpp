/*
 * Supplies made-up readings for the power, sensors and GPU pages, and the charts that go with
 * them. The state functions return a fresh value on each call and fill a feed with either a sample
 * or an unavailableReason, so a caller can change its copy freely. Some states borrow from others,
 * which keeps figures shared by two pages equal. The chart functions take one current figure from
 * a state and pass it to around(), which invents a history ending on that figure. Those histories
 * sit in a static map and are reused by later calls with the same arguments.
 */
#include "tests/PagesViews/SiliconPageFixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "Core/MetricRingBuffer.h"

namespace quillmere::fixtures {

namespace {

// Nanoseconds in a second, the scale of the timestamps appended to the ring buffers.
constexpr std::uint64_t second = 1'000'000'000;

// Takes memory in GiB and stores bytes; the cast drops the fraction, so 2.4 GiB becomes
// 2576980377. Without an allocated figure, memoryAllocated keeps its default instead of being set
// to zero.
GPUAcceleratorStatistics statistics(double utilization, double inUseGiB,
                                    std::optional<double> allocatedGiB) {
    constexpr double gib = 1024.0 * 1024 * 1024;
    GPUAcceleratorStatistics a;
    a.deviceUtilization = utilization;
    a.memoryInUse = static_cast<std::uint64_t>(inUseGiB * gib);
    if (allocatedGiB) {
        a.memoryAllocated = static_cast<std::uint64_t>(*allocatedGiB * gib);
    }
    return a;
}

}  // namespace

// The figures fit together, and the tests rely on it: the two cluster figures add up to the CPU's
// 4.82 W, and CPU, GPU, Neural Engine and memory add up to 6.95 W of the 11.6 W system total.
// Changing one of them changes several expected texts.
PowerPageState laptopPower() {
    PowerSample p;
    p.cpu = 4.82;
    p.gpu = 1.37;
    p.neuralEngine = 0.12;
    p.dram = 0.64;
    p.performanceClusters = 4.05;
    p.efficiencyCluster = 0.77;
    p.system = 11.6;
    p.source = PowerSample::Source::clpc;
    BatteryStatus b;
    b.charge = 0.73f;
    b.state = BatteryState::discharging;
    // 254 minutes is the "4:14 remaining" that the tests look for.
    b.minutesRemaining = 254;
    // Negative because the battery is giving power, in step with the discharging state.
    b.batteryWatts = -11.9f;
    b.cycleCount = 212;
    b.health = 0.94f;
    b.temperatureCelsius = 31.2;
    PowerPageState state;
    state.power.sample = p;
    state.battery.battery = b;
    return state;
}

SensorsPageState laptopSensors() {
    SensorsSample s;
    // Each entry gives the average before the maximum, whereas the page speaks the hottest value
    // first.
    s.temperatures = {{TemperatureGroup::cpuPerformance, 71.4, 88.2, 8},
                      {TemperatureGroup::cpuEfficiency, 55.0, 61.3, 4},
                      {TemperatureGroup::gpu, 60.8, 66.9, 4},
                      {TemperatureGroup::soc, 63.2, 70.5, 3},
                      {TemperatureGroup::memory, 48.0, 49.6, 2},
                      {TemperatureGroup::storage, 39.5, 41.0, 1},
                      {TemperatureGroup::battery, 31.2, 31.2, 1}};
    s.fans = {{0, 3940, 1200, 6550}, {1, 3810, 1200, 6550}};
    s.isVerifiedChip = true;
    SensorsPageState state;
    state.sensors.sample = s;
    state.thermal.sample =
        ThermalStatus{ThermalLevel::serious, ThermalPressure::moderate, false, {}};
    return state;
}

GPUPageState laptopGPU() {
    GPUSample g;
    g.activeResidency = 0.58;
    g.frequencyMHz = 1020;
    g.maxFrequencyMHz = 1398;
    g.thermalLimitedFraction = 0.012;
    g.neuralEngineActive = 0.21;
    g.accelerator = statistics(0.46, 2.4, 6.1);
    GPUPageState state;
    state.gpu.sample = g;
    // Taken from laptopPower() so that both pages show the same watts.
    state.power.sample = laptopPower().power.sample;
    return state;
}

GPUPageState intelGPU() {
    GPUSample g;
    g.activeResidency = 0.34;
    GPUPageState state;
    state.gpu.sample = g;
    PowerSample p;
    p.cpu = 3.1;
    p.gpu = 0.9;
    p.dram = 0.4;
    p.system = 9.8;
    p.source = PowerSample::Source::energyModel;
    state.power.sample = p;
    return state;
}

SensorsPageState intelSensors() {
    SensorsSample s;
    s.temperatures = {{TemperatureGroup::soc, 58.0, 64.0, 1},
                      {TemperatureGroup::storage, 36.9, 36.9, 1}};
    // A stopped fan: 0 rpm is a reading, while the two limits are absent.
    s.fans = {{0, 0, std::nullopt, std::nullopt}};
    s.isVerifiedChip = false;
    // With no chip profile in use, the false isVerifiedChip above must not bring up the note about
    // unverified sensor locations.
    s.hasChipProfile = false;  // coretemp's package sensor, nvme
    SensorsPageState state;
    state.sensors.sample = s;
    state.thermal.sample = ThermalStatus{ThermalLevel::nominal, std::nullopt, false, {}};
    return state;
}

GPUPageState amdGPU() {
    GPUPageState state;
    state.gpu.sample = GPUSample::fromAccelerator(statistics(0.42, 1.3, std::nullopt));
    state.power.sample = desktopPower().power.sample;
    return state;
}

PowerPageState desktopPower() {
    PowerSample p;
    // The system total stays unset, so powerChart() falls back to the chip figure, here 38.4 W.
    p.cpu = 38.4;
    p.source = PowerSample::Source::energyModel;
    PowerPageState state;
    state.power.sample = p;
    state.battery.unavailableReason = "No battery";
    return state;
}

PowerPageState virtualMachinePower() {
    PowerPageState state;
    state.power.unavailableReason = "Power readings are not available on this computer";
    state.battery.unavailableReason = "No battery";
    return state;
}

SensorsPageState virtualMachineSensors() {
    SensorsPageState state;
    state.sensors.unavailableReason =
        "Temperature and fan sensors are not available on this computer";
    state.thermal.unavailableReason = "Thermal state is not available on this computer";
    return state;
}

GPUPageState virtualMachineGPU() {
    GPUPageState state;
    state.gpu.unavailableReason = "GPU activity is not available on this computer";
    state.power.unavailableReason = "Power readings are not available on this computer";
    return state;
}

GPUPageState stillCounterGPU() {
    GPUPageState state = intelGPU();
    // Only the GPU feed is emptied; the power sample from intelGPU() stays.
    state.gpu.sample.reset();
    state.gpu.unavailableReason = "GPU activity counters are not updating on this computer";
    return state;
}

namespace {

// Five minutes of readings every `interval` seconds that wander around
// `level` and end on it, so the chart's last label agrees with the hero.
const MetricRingBuffer& around(double level, double swing, int interval, double phase) {
    // The buffers live until the program ends, and adding a map entry does not move the others, so
    // gpuChart() can hold two of them at once.
    static std::map<std::tuple<double, double, int, double>, std::unique_ptr<MetricRingBuffer>>
        buffers;
    // A new key inserts a null pointer, which is what triggers the filling below.
    auto& buffer = buffers[{level, swing, interval, phase}];
    if (!buffer) {
        buffer = std::make_unique<MetricRingBuffer>(300);
        // Intervals of 2 and 5 seconds give 151 and 61 readings, as both ends count; both fit in
        // the buffer's 300. The interval must not be zero.
        const int count = 300 / interval;
        const auto shape = [&](int i) {
            const double x = i / 7.0 + phase;
            return std::sin(x) * std::cos(x / 4);
        };
        for (int i = 0; i <= count; ++i) {
            const auto at = 9000 * second + static_cast<std::uint64_t>(i * interval) * second;
            // Subtracting the last point's shape makes the offset zero at i == count, so the final
            // value is exactly the level.
            const double value = level + swing * (shape(i) - shape(count));
            // A low level with a wide swing would dip below zero, so such readings are held at 0.
            buffer->append(at, static_cast<float>(std::max(0.0, value)));
        }
    }
    return *buffer;
}

}  // namespace

ChartSpec powerChart(const PowerPageState& state, Theme::ChartPalette palette) {
    const auto& sample = state.power.sample;
    // Prefers the system total, then the chip's sum, then 0. A level of 0 also makes the swing 0,
    // which gives a flat line.
    const double level = sample ? sample->system.value_or(sample->chip().value_or(0)) : 0;
    return siliconChartSpec(DashboardModule::power, around(level, level * 0.3, 2, 0), nullptr,
                            GPUPageState{}, true, palette);
}

ChartSpec sensorsChart(const SensorsPageState& state, Theme::ChartPalette palette) {
    const auto& sample = state.sensors.sample;
    const auto hottest = sample ? sample->hottest() : std::nullopt;
    const double level = hottest ? hottest->maximum : 0;
    return siliconChartSpec(DashboardModule::sensors, around(level, 6, 5, 1), nullptr,
                            GPUPageState{}, true, palette);
}

ChartSpec gpuChart(const GPUPageState& state, Theme::ChartPalette palette) {
    const auto& sample = state.gpu.sample;
    const double busy = sample ? sample->utilization().value_or(0) : 0;
    const double neural = sample ? sample->neuralEngineActive.value_or(0) : 0;
    // The second history starts at another phase, so the two curves do not rise and fall together.
    return siliconChartSpec(DashboardModule::gpu, around(busy, 0.25, 2, 0),
                            &around(neural, 0.1, 2, 2), state, true, palette);
}

}  // namespace quillmere::fixtures
