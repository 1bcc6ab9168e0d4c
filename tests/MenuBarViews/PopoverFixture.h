/*
 * Builds a set of module models in memory and pushes hand-made readings into their feeds, so that
 * a view can be checked against known figures. feedMinute() moves the shared clock on and hands
 * its values to the feeds directly, while processes() and environment() are static and supply a
 * process listing and the callbacks a popover takes. Make the fixture first, feed it if data is
 * wanted, then build a view on its models. The clock carries on between feeds, so code that adds a
 * timed reading of its own advances it too.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/PopoverEnvironment.h"
#include "App/Models/ModuleModels.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere::testing {

// The menu-bar models of a plausible laptop, fed as the scheduler would feed
// them over the last minute, with nothing sampled from this machine. The
// popover tests and the screenshot gallery show them.
struct PopoverFixture {
    static constexpr std::uint64_t second = 1'000'000'000ull;
    static constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

    // Members are built in the order they stand and destroyed in reverse. The models are
    // constructed from the harness and the applications, so both have to stay above them.
    SchedulerHarness harness;
    std::shared_ptr<FakeRunningApplications> applications =
        std::make_shared<FakeRunningApplications>();
    ModuleModels models{harness.scheduler, harness.executor, applications};
    // Nanoseconds, starting at 1000 s. Each feedMinute() adds 30 steps of 2 s, so the first call
    // ends at 1060 s and a second goes on from 1062 s instead of repeating old times.
    std::uint64_t clock = 1000 * second;

    PopoverFixture() {
        // Eight cores, performance first, to match the eight per-core loads in feedMinute() and
        // the coreCount in processes(). Change them together.
        models.silicon.topology =
            CPUTopology{{CoreKind::performance, CoreKind::performance, CoreKind::performance,
                         CoreKind::performance, CoreKind::efficiency, CoreKind::efficiency,
                         CoreKind::efficiency, CoreKind::efficiency}};
    }

    // A minute of readings of every module, 2 s apart, ending in the figures
    // the tests name.
    void feedMinute() {
        for (int i = 0; i < 30; ++i) {
            // One slow swing between -1 and 1 drives the changing load, memory, network and sensor
            // figures, which makes every run repeatable. At i = 29 it is sin(7.25), about 0.82.
            const double wave = std::sin(i / 4.0);
            clock += 2 * second;
            // The last reading gets 0.04 extra: 0.34 + 0.12 * 0.82 + 0.04 is about 0.48. The
            // busiest core, at total + 0.3, then reaches about 0.78 and stays below full load.
            const float total = static_cast<float>(0.34 + 0.12 * wave + (i == 29 ? 0.04 : 0));
            models.cpu->feed().receive(CPUModel::Feed::Reading::value(
                CPULoad{total,
                        total * 0.7f,
                        total * 0.3f,
                        {total + 0.3f, total + 0.2f, total + 0.1f, total, total * 0.5f,
                         total * 0.4f, total * 0.3f, total * 0.2f}},
                clock));
            MemoryUsage memory;
            memory.total = 16 * GiB;
            memory.app = static_cast<std::uint64_t>((6.2 + 0.3 * wave) * GiB);
            memory.wired = 2 * GiB + GiB / 4;
            memory.compressed = GiB / 2 + GiB / 8;
            memory.cached = 4 * GiB;
            // Used is the sum of its three parts and free is what remains, so the figures add up
            // to the total. At the top of the swing used is 6.5 + 2.25 + 0.625 = 9.375 GiB,
            // leaving 2.625 GiB free. Much larger parts would wrap the unsigned subtraction.
            memory.used = memory.app + memory.wired + memory.compressed;
            memory.free = memory.total - memory.used - memory.cached;
            memory.swapUsed = GiB / 3;
            memory.pressure = MemoryPressure::normal;
            models.memory->feed().receive(MemoryModel::Feed::Reading::value(memory, clock));
            NetworkRates rates;
            // Receiving rises on the positive half of the wave and sending on the negative half,
            // with std::max holding the other at its base rate.
            rates.receivedPerSecond = 1'200'000 + 900'000 * std::max(0.0, wave);
            rates.sentPerSecond = 80'000 + 60'000 * std::max(0.0, -wave);
            // The first two interfaces split the totals 80/20 and 70/30 and the bridge carries
            // nothing, so the list sums to the rates above.
            rates.interfaces = {
                {"wlp2s0", InterfaceKind::physical, true, rates.receivedPerSecond * 0.8,
                 rates.sentPerSecond * 0.7},
                {"tun0", InterfaceKind::tunnel, true, rates.receivedPerSecond * 0.2,
                 rates.sentPerSecond * 0.3},
                {"docker0", InterfaceKind::bridge, true, 0, 0},
            };
            models.network->feed().receive(NetworkModel::Feed::Reading::value(rates, clock));
            // Battery and sensors come on even steps, 4 s apart. The test for 29 adds the odd last
            // step, so these feeds end at the same time as the others, with the charge at 0.78 -
            // 0.058 = 0.722.
            if (i % 2 == 0 || i == 29) {
                BatteryStatus battery;
                battery.charge = static_cast<float>(0.78 - i * 0.002);
                battery.state = BatteryState::discharging;
                battery.minutesRemaining = 187;
                battery.batteryWatts = -9.4f;
                battery.cycleCount = 212;
                battery.health = 0.91f;
                models.battery->feed().receive(BatteryModel::Feed::Reading::value(battery, clock));
                SensorsSample sensors;
                sensors.temperatures = {
                    {TemperatureGroup::cpuPerformance, 58 + 6 * wave, 64 + 7 * wave, 4},
                    {TemperatureGroup::gpu, 49 + 3 * wave, 52 + 3 * wave, 1},
                };
                sensors.fans = {{0, 2400 + 300 * wave, 1200, 5600}};
                models.silicon.sensors->feed().receive(
                    SensorsModuleModel::SensorsFeedModel::Feed::Reading::value(sensors, clock));
                models.silicon.thermal->feed().receive(
                    SensorsModuleModel::ThermalFeedModel::Feed::Reading::value(ThermalStatus{},
                                                                               clock));
            }
        }
        // A single listing, stamped with the time of the last readings.
        models.processes->feed().receive(
            ProcessesModel::Feed::Reading::value(ProcessSample{processes(), {}}, clock));
    }

    static ProcessSnapshot processes() {
        ProcessSnapshot snapshot;
        snapshot.topCPU = {
            {4211, "firefox", 0.382f, 1'400 * 1024 * 1024ull, 0},
            {3120, "code", 0.214f, 900 * 1024 * 1024ull, 0},
            {1022, "Xorg", 0.081f, 160 * 1024 * 1024ull, 0},
            {2290, "pipewire", 0.043f, 40 * 1024 * 1024ull, 0},
            {5001, "kworker/u16:3-events_unbound", 0.02f, 0, 0},
        };
        snapshot.topMemory = {
            {4211, "firefox", 0.382f, 2'300 * 1024 * 1024ull, 0},
            {3120, "code", 0.214f, 1'100 * 1024 * 1024ull, 0},
            {7780, "thunderbird", 0.01f, 620 * 1024 * 1024ull, 0},
            {2001, "gnome-shell", 0.03f, 410 * 1024 * 1024ull, 0},
        };
        snapshot.otherCPU = 0.114f;
        snapshot.readableFootprint = 6 * GiB;
        snapshot.processCount = 312;
        snapshot.coreCount = 8;
        return snapshot;
    }

    // An environment with one active CPU insight.
    static PopoverEnvironment environment() {
        PopoverEnvironment environment;
        // The lambdas capture nothing, so the environment does not depend on any fixture object. A
        // test may replace one callback and keep the rest.
        environment.insights =
            PopoverInsights{[] {
                                InsightsController::Insight insight;
                                insight.finding.id.kind = FindingKind::cpuAnomaly;
                                insight.finding.severity = StatusLevel::elevated;
                                insight.explanation.headline =
                                    "CPU use is well above its usual level for this time of day";
                                return std::vector<InsightsController::Insight>{insight};
                            },
                            [] {},
                            {}};
        environment.openProcess = OpenProcessAction{[](std::int32_t) {}};
        return environment;
    }
};

}  // namespace quillmere::testing
