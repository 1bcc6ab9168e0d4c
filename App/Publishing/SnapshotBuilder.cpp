/*
 * Copies the latest samples of the module models into the plain values that snapshots and
 * explanations are made of. buildMetricsSnapshot fills the requested sections through one helper
 * each, and a section whose model has no sample is left out rather than filled with zeros.
 * buildExplainReading takes its samples as arguments instead and adds flags for what counts as
 * unusual load. The snapshotText overloads supply the words that stand for enum values in the
 * results, so changing one changes what readers of those results see.
 */
#include "App/Publishing/SnapshotBuilder.h"

#include <cmath>
#include <string>

#include "App/Models/ThermalAlert.h"
#include "Core/Thresholds.h"

namespace quillmere {

namespace {

using S = MetricsSnapshot;

std::optional<S::CPU> cpuPart(const ModuleModels& models) {
    const auto& load = models.cpu->load();
    if (!load) {
        return std::nullopt;
    }
    S::CPU cpu;
    cpu.usage = load->total;
    cpu.user = load->user;
    cpu.system = load->system;
    // Clusters come from a different model than the load, so either may be missing. Without a
    // cluster sample the load is still reported and clusters stays unset.
    if (const auto& sample = models.silicon.clusters->sample()) {
        std::vector<S::Cluster> clusters;
        clusters.reserve(sample->clusters.size());
        for (const auto& cluster : sample->clusters) {
            clusters.push_back({std::string(snapshotText(cluster.kind)), cluster.name,
                                cluster.activeResidency, cluster.frequencyMHz});
        }
        cpu.clusters = std::move(clusters);
    }
    return cpu;
}

std::optional<S::Memory> memoryPart(const ModuleModels& models) {
    const auto& usage = models.memory->usage();
    if (!usage) {
        return std::nullopt;
    }
    // Doubles hold byte counts exactly up to 2^53, about 9 petabytes. The values below are matched
    // to the fields by position, and since all but the last are doubles, a swapped pair would
    // compile unnoticed.
    auto d = [](std::uint64_t bytes) { return static_cast<double>(bytes); };
    return S::Memory{d(usage->total),  d(usage->used),   d(usage->app),
                     d(usage->wired),  d(usage->compressed), d(usage->cached),
                     d(usage->free),   d(usage->swapUsed),
                     std::string(snapshotText(usage->pressure))};
}

std::optional<S::Network> networkPart(const ModuleModels& models) {
    const auto& rates = models.network->rates();
    if (!rates) {
        return std::nullopt;
    }
    return S::Network{rates->receivedPerSecond, rates->sentPerSecond};
}

std::optional<S::Battery> batteryPart(const ModuleModels& models, bool hasBattery) {
    // Checked before the model, so a battery value the model may hold is ignored when the caller
    // says there is no battery.
    if (!hasBattery) {
        return std::nullopt;
    }
    const auto& battery = models.battery->battery();
    if (!battery) {
        return std::nullopt;
    }
    return S::Battery{battery->charge, std::string(snapshotText(battery->state)),
                      battery->minutesRemaining};
}

std::optional<S::Power> powerPart(const ModuleModels& models) {
    const auto& sample = models.silicon.power->sample();
    // Either a chip or a system figure is enough to report power; a sample with neither counts as
    // no reading.
    if (!sample || (!sample->chip() && !sample->system)) {
        return std::nullopt;
    }
    return S::Power{sample->cpu, sample->gpu, sample->neuralEngine, sample->system};
}

std::optional<S::Thermal> thermalPart(const ModuleModels& models) {
    const auto& status = models.silicon.thermal->sample();
    if (!status) {
        return std::nullopt;
    }
    S::Thermal thermal;
    thermal.level = snapshotText(status->level);
    // The pressure word is optional on its own: when it is none, the level and the throttling flag
    // are still reported.
    if (auto pressure = snapshotText(status->pressure)) {
        thermal.pressure = std::string(*pressure);
    }
    thermal.throttling = status->isThrottling;
    // The temperature comes from the sensors model, so it may be missing while the thermal state
    // is known; the section does not depend on it.
    if (const auto& sensors = models.silicon.sensors->sample()) {
        if (auto hottest = sensors->hottest()) {
            thermal.hottestCelsius = hottest->maximum;
        }
    }
    return thermal;
}

std::optional<S::GPU> gpuPart(const ModuleModels& models) {
    const auto& sample = models.silicon.gpu->sample();
    // The residency is dereferenced below, so a sample without it gives no section. The frequency
    // is passed on as it is and decides nothing.
    if (!sample || !sample->activeResidency) {
        return std::nullopt;
    }
    return S::GPU{*sample->activeResidency, sample->frequencyMHz};
}

std::optional<std::vector<S::Fan>> fansPart(const ModuleModels& models) {
    const auto& sample = models.silicon.sensors->sample();
    // An empty fan list is treated like a missing sample, so the result is either none or at least
    // one fan.
    if (!sample || sample->fans.empty()) {
        return std::nullopt;
    }
    std::vector<S::Fan> fans;
    fans.reserve(sample->fans.size());
    for (const auto& fan : sample->fans) {
        fans.push_back({fan.index, fan.rpm});
    }
    return fans;
}

// Keeps the order of the input and only the headline of each explanation. Unlike fansPart, empty
// input gives an empty list rather than none.
std::vector<S::Insight> insightsPart(const std::vector<InsightsController::Insight>& insights) {
    std::vector<S::Insight> result;
    result.reserve(insights.size());
    for (const auto& insight : insights) {
        result.push_back({std::string(rawValue(insight.finding.id.kind)),
                          std::string(snapshotText(insight.finding.severity)), insight.started,
                          insight.explanation.headline});
    }
    return result;
}

std::optional<std::vector<S::Process>> processesPart(const ModuleModels& models) {
    const auto& snapshot = models.processes->snapshot();
    if (!snapshot) {
        return std::nullopt;
    }
    // Keeps the order of topCPU. A snapshot with no top processes gives an empty list, while a
    // missing snapshot gives none.
    std::vector<S::Process> processes;
    processes.reserve(snapshot->topCPU.size());
    for (const auto& process : snapshot->topCPU) {
        processes.push_back({process.name, process.cpu, static_cast<double>(process.footprint)});
    }
    return processes;
}

// NaN and both infinities become none; every other value, zero and negatives included, passes
// through.
std::optional<double> finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

MetricsSnapshot buildMetricsSnapshot(const SnapshotSectionSet& sections, const ModuleModels& models,
                                     const std::vector<InsightsController::Insight>& insights,
                                     bool hasBattery, double time) {
    MetricsSnapshot snapshot(time);
    // Sections outside the set are not computed at all and keep the value the MetricsSnapshot
    // constructor gave them.
    auto wants = [&](SnapshotSection section) { return sections.count(section) > 0; };
    if (wants(SnapshotSection::cpu)) {
        snapshot.cpu = cpuPart(models);
    }
    if (wants(SnapshotSection::memory)) {
        snapshot.memory = memoryPart(models);
    }
    if (wants(SnapshotSection::network)) {
        snapshot.network = networkPart(models);
    }
    if (wants(SnapshotSection::battery)) {
        snapshot.battery = batteryPart(models, hasBattery);
    }
    if (wants(SnapshotSection::power)) {
        snapshot.power = powerPart(models);
    }
    if (wants(SnapshotSection::thermal)) {
        snapshot.thermal = thermalPart(models);
    }
    if (wants(SnapshotSection::gpu)) {
        snapshot.gpu = gpuPart(models);
    }
    if (wants(SnapshotSection::fans)) {
        snapshot.fans = fansPart(models);
    }
    if (wants(SnapshotSection::insights)) {
        snapshot.insights = insightsPart(insights);
    }
    if (wants(SnapshotSection::processes)) {
        snapshot.topProcesses = processesPart(models);
    }
    // The helpers copy numbers without checking them, so NaN and infinity are dealt with here,
    // once for all sections. Keep this as the last step: a value filled in after it would escape
    // the check.
    return snapshot.droppingNonFiniteValues();
}

ExplainText::Reading buildExplainReading(const std::optional<CPULoad>& cpu,
                                         const std::optional<MemoryUsage>& memory,
                                         const std::optional<ThermalStatus>& thermal,
                                         const std::optional<ProcessSnapshot>& processes) {
    ExplainText::Reading reading(0.5, 0.5);
    // Readings do not pass through droppingNonFiniteValues, so each number is checked here. A load
    // that is not finite leaves the CPU part unset.
    if (cpu && std::isfinite(cpu->total)) {
        reading.cpu = ExplainText::Reading::CPU{
            cpu->total, Thresholds::cpuLoad.level(cpu->total) > StatusLevel::normal};
    }
    if (memory) {
        reading.memory = ExplainText::Reading::Memory{
            std::string(snapshotText(memory->pressure)),
            memory->pressure == MemoryPressure::warning ||
                memory->pressure == MemoryPressure::critical};
    }
    if (thermal) {
        ExplainText::Reading::Thermal part;
        part.level = snapshotText(thermal->level);
        if (auto pressure = snapshotText(thermal->pressure)) {
            part.pressure = std::string(*pressure);
        }
        part.throttling = thermal->isThrottling;
        // The decision is left to ThermalAlert, so a change to its rule changes the explanation
        // too.
        part.isBusy = ThermalAlert::of(thermal).has_value();
        reading.thermal = std::move(part);
    }
    if (processes) {
        std::vector<ExplainText::Reading::Process> top;
        for (const auto& process : processes->topCPU) {
            // A process whose share is not finite is dropped whole, and the others keep their
            // order. If none remain, topProcesses is set to an empty list.
            if (std::isfinite(process.cpu)) {
                top.push_back({process.name, process.cpu});
            }
        }
        reading.topProcesses = std::move(top);
        reading.unattributedCPU = finite(processes->otherCPU);
        reading.machineCPU = finite(processes->machineCPU);
        // Falls back to 0 where the two figures above become none, so an unusable rate reads the
        // same as no process having ended.
        reading.endedPerMinute =
            std::isfinite(processes->endedPerMinute) ? processes->endedPerMinute : 0;
        reading.hidesProcesses = processes->hidesProcesses;
    }
    return reading;
}

const SnapshotSectionSet& widgetSnapshotSections() {
    // GPU, fans and processes are not in this set, so a snapshot built with it leaves them out.
    // The set is built on the first call and shared by reference afterwards.
    static const SnapshotSectionSet sections{
        SnapshotSection::cpu,   SnapshotSection::memory,  SnapshotSection::network,
        SnapshotSection::battery, SnapshotSection::power, SnapshotSection::thermal,
        SnapshotSection::insights,
    };
    return sections;
}

std::string_view snapshotText(CoreKind kind) {
    switch (kind) {
        case CoreKind::superCore:
            return "super";
        case CoreKind::performance:
            return "performance";
        case CoreKind::efficiency:
            return "efficiency";
        // Leaves the switch for the return below, which also covers a value outside the enum. With
        // no default label, compilers that check enum switches can warn when a new kind has no
        // case.
        case CoreKind::unknown:
            break;
    }
    return "unknown";
}

std::string_view snapshotText(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal:
            return "normal";
        case MemoryPressure::warning:
            return "warning";
        case MemoryPressure::critical:
            return "critical";
        case MemoryPressure::unknown:
            break;
    }
    return "unknown";
}

std::string_view snapshotText(BatteryState state) {
    switch (state) {
        case BatteryState::discharging:
            return "discharging";
        case BatteryState::charging:
            return "charging";
        case BatteryState::charged:
            return "charged";
        // Shares the final return, so a value outside the enum would read as "not-charging" too.
        case BatteryState::acNotCharging:
            break;
    }
    return "not-charging";
}

std::string_view snapshotText(ThermalLevel level) {
    switch (level) {
        case ThermalLevel::nominal:
            return "nominal";
        case ThermalLevel::fair:
            return "fair";
        case ThermalLevel::serious:
            return "serious";
        // The final return serves this case and any value outside the enum, so an unexpected level
        // reads as the worst one, not as nominal.
        case ThermalLevel::critical:
            break;
    }
    return "critical";
}

// None has two sources here: no pressure given, or a value that no case names. Callers then leave
// the pressure field unset instead of storing a placeholder word.
std::optional<std::string_view> snapshotText(std::optional<ThermalPressure> pressure) {
    if (!pressure) {
        return std::nullopt;
    }
    switch (*pressure) {
        case ThermalPressure::nominal:
            return "nominal";
        case ThermalPressure::moderate:
            return "moderate";
        case ThermalPressure::heavy:
            return "heavy";
        case ThermalPressure::trapping:
            return "trapping";
        case ThermalPressure::sleeping:
            return "sleeping";
    }
    return std::nullopt;
}

std::string_view snapshotText(StatusLevel level) {
    switch (level) {
        case StatusLevel::normal:
            return "normal";
        case StatusLevel::elevated:
            return "elevated";
        case StatusLevel::high:
            return "high";
        case StatusLevel::critical:
            // As with ThermalLevel, a value outside the enum ends up as "critical".
            break;
    }
    return "critical";
}

}  // namespace quillmere
