/*
 * Builds snapshots and derives two reduced forms: one without the process list and insight
 * headlines, one without numbers that are not finite. Both remove data by making optionals absent
 * or dropping list items. In the second, a bad required number takes its whole section or item
 * with it, while a bad optional number is cleared alone.
 */
#include "Integration/MetricsSnapshot.h"

#include <cmath>
#include <utility>

namespace quillmere {

namespace {

bool finite(double x) {
    return std::isfinite(x);
}

void dropIfNotFinite(std::optional<double>& value) {
    if (value && !finite(*value)) {
        value.reset();
    }
}

// An absent list stays absent, and a list that loses all its items becomes empty, not absent.
// Order is kept, and `keep` sees each item before it is moved from.
template <typename T, typename Keep>
void keepOnly(std::optional<std::vector<T>>& list, Keep keep) {
    if (!list) {
        return;
    }
    std::vector<T> kept;
    kept.reserve(list->size());
    for (auto& item : *list) {
        if (keep(item)) {
            kept.push_back(std::move(item));
        }
    }
    *list = std::move(kept);
}

}  // namespace

MetricsSnapshot::MetricsSnapshot(double time, std::optional<CPU> cpu, std::optional<Memory> memory,
                                 std::optional<Network> network, std::optional<Battery> battery,
                                 std::optional<Power> power, std::optional<Thermal> thermal,
                                 std::optional<GPU> gpu, std::optional<std::vector<Fan>> fans,
                                 std::optional<std::vector<Insight>> insights,
                                 std::optional<std::vector<Process>> topProcesses)
    : time(time),
      cpu(std::move(cpu)),
      memory(std::move(memory)),
      network(std::move(network)),
      battery(std::move(battery)),
      power(std::move(power)),
      thermal(std::move(thermal)),
      gpu(std::move(gpu)),
      fans(std::move(fans)),
      insights(std::move(insights)),
      topProcesses(std::move(topProcesses)) {}

// Copies first, then calls the rvalue overload on the temporary, so the removal rules exist only
// once.
MetricsSnapshot MetricsSnapshot::redacted() const& {
    return MetricsSnapshot(*this).redacted();
}

MetricsSnapshot MetricsSnapshot::redacted() && {
    topProcesses.reset();
    if (insights) {
        for (auto& insight : *insights) {
            insight.headline.reset();
        }
    }
    // *this is an lvalue even in this overload, so without std::move the snapshot would be copied.
    return std::move(*this);
}

MetricsSnapshot MetricsSnapshot::droppingNonFiniteValues() const {
    MetricsSnapshot copy = *this;
    // The time is not optional and cannot be made absent, so 0 takes its place.
    if (!finite(copy.time)) {
        copy.time = 0;
    }
    if (copy.cpu) {
        auto& section = *copy.cpu;
        if (!finite(section.usage) || !finite(section.user) || !finite(section.system)) {
            // The reset ends the life of the object `section` refers to, so the cluster work must
            // stay in the else branch.
            copy.cpu.reset();
        } else {
            keepOnly(section.clusters, [](const Cluster& c) { return finite(c.active); });
            if (section.clusters) {
                for (auto& cluster : *section.clusters) {
                    // A cluster with a finite `active` survives a bad frequency and loses only
                    // that.
                    dropIfNotFinite(cluster.frequencyMHz);
                }
            }
        }
    }
    if (copy.memory) {
        const auto& m = *copy.memory;
        // The braced list holds copies of the numbers, so resetting the section inside the loop
        // does not disturb the iteration.
        for (double x :
             {m.total, m.used, m.app, m.wired, m.compressed, m.cached, m.free, m.swapUsed}) {
            if (!finite(x)) {
                copy.memory.reset();
                break;
            }
        }
    }
    if (copy.network &&
        (!finite(copy.network->receivedPerSecond) || !finite(copy.network->sentPerSecond))) {
        copy.network.reset();
    }
    if (copy.battery && !finite(copy.battery->charge)) {
        copy.battery.reset();
    }
    // The section stays present even when all four values are cleared.
    if (copy.power) {
        dropIfNotFinite(copy.power->cpu);
        dropIfNotFinite(copy.power->gpu);
        dropIfNotFinite(copy.power->neuralEngine);
        dropIfNotFinite(copy.power->system);
    }
    if (copy.thermal) {
        dropIfNotFinite(copy.thermal->hottestCelsius);
    }
    if (copy.gpu) {
        if (!finite(copy.gpu->active)) {
            copy.gpu.reset();
        } else {
            dropIfNotFinite(copy.gpu->frequencyMHz);
        }
    }
    keepOnly(copy.fans, [](const Fan& f) { return finite(f.rpm); });
    keepOnly(copy.insights, [](const Insight& i) { return finite(i.since); });
    // Both numbers are required, so a process with a finite cpu but a NaN memory is dropped.
    keepOnly(copy.topProcesses, [](const Process& p) { return finite(p.cpu) && finite(p.memory); });
    return copy;
}

}  // namespace quillmere
