/*
 * Turns the energy deltas of one tick into watts, preferring the driver's delta over the Energy
 * Model's. Channel names are resolved to slots in a layout, kept per delta position, and each
 * energy figure then goes through the same conversion. The count of zero CPU ticks carries over
 * between calls, so the result depends on earlier ticks as well as the current one.
 */
#include "Providers/PowerCalculator.h"

#include <cmath>
#include <string>

namespace quillmere {
namespace {

// When a name occurs more than once, the lowest position wins.
std::optional<std::size_t> firstNamed(const std::vector<IOReportChannel>& channels,
                                      std::string_view name) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

// The first name is sought through the whole list before the second.
std::optional<std::size_t> firstNamed(const std::vector<IOReportChannel>& channels,
                                      std::string_view name, std::string_view fallback) {
    if (auto found = firstNamed(channels, name)) {
        return found;
    }
    return firstNamed(channels, fallback);
}

bool anyGroup(const std::vector<IOReportChannel>& channels, std::string_view group) {
    for (const IOReportChannel& channel : channels) {
        if (channel.group == group) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<double> PowerCalculator::joulesPerUnit(std::string_view unit) {
    if (unit == "mJ") {
        return 0.001;
    }
    if (unit == "uJ" || unit == "\xC2\xB5J") {  // µJ with the micro sign
        return 0.000001;
    }
    if (unit == "nJ") {
        return 0.000000001;
    }
    return std::nullopt;
}

PowerCalculator::Layout PowerCalculator::layout(const std::vector<IOReportChannel>& channels) {
    Layout layout;
    layout.hasCLPC = anyGroup(channels, "CLPC");
    layout.hasEnergyModel = anyGroup(channels, "Energy Model");
    // Groups are not compared: the delta's role decides which slots are read.
    layout.clpcCPU = firstNamed(channels, "CPU Energy");
    layout.clpcGPU = firstNamed(channels, "GPU Energy");
    layout.clpcANE = firstNamed(channels, "ANE Energy");
    layout.cpu = layout.clpcCPU;
    layout.gpu = layout.clpcGPU;
    layout.neuralEngine = firstNamed(channels, "ANE0", "ANE");
    layout.dram = firstNamed(channels, "DRAM0", "DRAM");
    layout.efficiencyCluster = firstNamed(channels, clusterChannels[0]);
    // Index 0 is the efficiency cluster, so the loop starts at 1. Names that are absent add
    // nothing, and the list may stay empty.
    for (std::size_t i = 1; i < clusterChannels.size(); ++i) {
        if (const auto found = firstNamed(channels, clusterChannels[i])) {
            layout.performanceClusters.push_back(*found);
        }
    }
    return layout;
}

// The slot must come from a layout of this delta's own channels, because it indexes them without a
// further check.
std::optional<double> PowerCalculator::watts(const IOReportDelta& delta,
                                             std::optional<std::size_t> slot) {
    if (!slot) {
        return std::nullopt;
    }
    const auto value = delta.simpleValue(static_cast<std::int64_t>(*slot));
    if (!value || *value < 0 || delta.intervalNanoseconds == 0) {
        return std::nullopt;
    }
    const auto factor = joulesPerUnit(delta.channels[*slot].unit);
    if (!factor) {
        return std::nullopt;
    }
    // For example, 5000 in mJ over 2 seconds is 5000 x 0.001 / 2 = 2.5 W.
    return static_cast<double>(*value) * *factor / delta.intervalSeconds();
}

PowerSample PowerCalculator::calculate(const PowerRaw& raw) {
    // Growth happens before the loop, because the loop keeps pointers to layouts that a later
    // resize could move.
    if (layouts_.size() < raw.deltas.size()) {
        layouts_.resize(raw.deltas.size());
    }
    const IOReportDelta* driver = nullptr;
    const Layout* driverLayout = nullptr;
    const IOReportDelta* energyModel = nullptr;
    const Layout* energyModelLayout = nullptr;
    for (std::size_t i = 0; i < raw.deltas.size(); ++i) {
        const Layout& layout = layouts_[i].layout(raw.deltas[i].channels, &PowerCalculator::layout);
        // The first matching delta wins. One delta that holds both groups can fill both roles.
        if (driver == nullptr && layout.hasCLPC) {
            driver = &raw.deltas[i];
            driverLayout = &layout;
        }
        if (energyModel == nullptr && layout.hasEnergyModel) {
            energyModel = &raw.deltas[i];
            energyModelLayout = &layout;
        }
    }
    // Worked out up front because it serves as the driver's GPU fallback, the Energy Model's own
    // figure and the GPU figure of a stuck sample.
    const std::optional<double> energyModelGPU =
        energyModel != nullptr ? watts(*energyModel, energyModelLayout->gpu) : std::nullopt;

    PowerSample sample;
    if (driver != nullptr) {
        sample.cpu = watts(*driver, driverLayout->clpcCPU);
        sample.gpu = watts(*driver, driverLayout->clpcGPU);
        if (!sample.gpu) {
            sample.gpu = energyModelGPU;
        }
        sample.neuralEngine = watts(*driver, driverLayout->clpcANE);
        sample.source = PowerSample::Source::clpc;
        sample.note = std::string(raw.clpcVerified ? verifiedNote : unverifiedNote);
    } else if (energyModel != nullptr) {
        const Layout& layout = *energyModelLayout;
        sample.cpu = watts(*energyModel, layout.cpu);
        sample.neuralEngine = watts(*energyModel, layout.neuralEngine);
        sample.dram = watts(*energyModel, layout.dram);
        sample.efficiencyCluster = watts(*energyModel, layout.efficiencyCluster);
        sample.gpu = energyModelGPU;
        for (const std::size_t slot : layout.performanceClusters) {
            // The sum stays empty until one cluster yields a figure, so no reading remains
            // distinct from 0 W.
            if (const auto cluster = watts(*energyModel, slot)) {
                sample.performanceClusters = sample.performanceClusters.value_or(0) + *cluster;
            }
        }
        sample.source = PowerSample::Source::energyModel;
    }
    // Rejects NaN, infinity, negative values and anything from 2000 W upwards.
    if (raw.systemWatts && std::isfinite(*raw.systemWatts) && *raw.systemWatts >= 0 &&
        *raw.systemWatts < maxSystemWatts) {
        sample.system = raw.systemWatts;
    }

    // Any nonzero CPU figure ends the streak. The moved flag is set only for the driver's counter
    // and is never cleared.
    if (sample.cpu && *sample.cpu != 0) {
        cpuZeroStreak_ = 0;
        if (sample.source == PowerSample::Source::clpc && *sample.cpu > 0) {
            clpcCPUMoved_ = true;
        }
        return sample;
    }
    // A tick without any CPU figure neither extends nor resets the streak.
    if (sample.cpu) {
        // A counter that did not move measured nothing: its tick is no
        // figure, never 0 W, and counts toward a stuck counter.
        ++cpuZeroStreak_;
        sample.cpu.reset();
    }
    // Zero readings on three ticks reach this on the third. The new sample drops neural engine,
    // memory and cluster figures and takes GPU power from the Energy Model alone, not from the
    // driver. It repeats on later ticks until a nonzero CPU figure arrives.
    if (cpuZeroStreak_ >= stuckStreak) {
        PowerSample stuck;
        stuck.gpu = energyModelGPU;
        stuck.system = sample.system;
        stuck.source = sample.source;
        stuck.note = std::string(stuckNote);
        return stuck;
    }
    // Tests for a missing channel, not a missing figure, so a single zero tick does not bring up
    // this note.
    if (sample.source == PowerSample::Source::energyModel && !energyModelLayout->cpu) {
        sample.note = std::string(noCPUNote);
    }
    return sample;
}

}  // namespace quillmere
