/*
 * Turns two readings of the kernel's CPU counters into one idle and frequency breakdown per
 * cluster. The constructor fixes the layout once: it groups CPUs by kind and cpufreq policy and
 * builds `clusters_` and `channels_` side by side, so one index serves both. Each `sample()` fills
 * `current_` through `readCounters` and `readStats`, swaps it with `previous_`, and computes the
 * delta from the pair. The per-state residencies of all clusters lie in one flat array, which
 * `readCounters` and `sample()` both walk with a running `first` in cluster order.
 */
#include "Providers/LinuxCPUClusterSource.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Core/MetricError.h"
#include "Platform/CPUTimes.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Providers/CoreKind.h"
#include "Providers/LinuxCPUClusterTypes.h"
#include "Providers/LinuxFrequencyTables.h"

namespace quillmere {

namespace {

// A counter that went backwards counts as no change. Plain subtraction would wrap: 5 after 7 would
// give a number near 2^64 and swamp every share computed from it.
constexpr std::uint64_t saturatingDifference(std::uint64_t now, std::uint64_t before) {
    return now > before ? now - before : 0;
}

// The test subtracts from the maximum instead of adding first, because the addition itself could
// already have wrapped.
constexpr std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

LinuxCPUClusterSource::LinuxCPUClusterSource(SystemRoot root, const FrequencyTables& tables,
                                             Clock clock)
    : statPath_(root.path("/proc/stat")), clock_(std::move(clock)) {
    const auto types = readCPUClusterTypes(root);
    const auto policies = LinuxFrequencyTables::policies(root);
    std::map<int, std::size_t> policyOf;  // CPU → index in `policies`
    for (std::size_t p = 0; p < policies.size(); ++p) {
        for (const int cpu : policies[p].cpus) {
            // `emplace` keeps the first policy found for a CPU, so a CPU listed by two policies
            // still belongs to one.
            policyOf.emplace(cpu, p);
        }
    }
    struct KindTable {
        CoreKind kind;
        const char* prefix;
        const std::vector<double>* megahertz;
    };
    // This order is also the channel order: efficiency clusters come before performance clusters.
    const KindTable kinds[] = {{CoreKind::efficiency, "ECPU", &tables.efficiency},
                               {CoreKind::performance, "PCPU", &tables.performance}};
    std::size_t stateOffset = 0;
    for (const KindTable& kind : kinds) {
        std::vector<int> cpus;
        for (const auto& [cpu, type] : types) {
            if (coreKindForClusterType(type) == kind.kind) {
                // `types` is ordered by CPU number, so `cpus` and every group made from it are
                // ascending. The search for the highest CPU below relies on that.
                cpus.push_back(static_cast<int>(cpu));
            }
        }
        if (cpus.empty()) {
            continue;
        }
        // A policy that drives several CPUs is a shared clock: a cluster.
        const bool perPolicy = std::all_of(cpus.begin(), cpus.end(),
                                           [&](int cpu) { return policyOf.contains(cpu); }) &&
                               std::any_of(cpus.begin(), cpus.end(), [&](int cpu) {
                                   // `at` cannot throw here, because `&&` reaches this test only
                                   // when every CPU of the kind has a policy. One shared policy is
                                   // enough: with policies {0-3} and {4}, the kind gets two
                                   // clusters, the second holding a single CPU.
                                   return policies[policyOf.at(cpu)].cpus.size() > 1;
                               });
        std::vector<std::pair<std::vector<int>, std::vector<std::size_t>>>
            groups;  // CPUs, policies
        if (perPolicy) {
            for (const int cpu : cpus) {
                const std::size_t policy = policyOf.at(cpu);
                auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
                    // A group made in this branch holds exactly one policy, so the first entry
                    // identifies it.
                    return g.second.front() == policy;
                });
                if (group == groups.end()) {
                    groups.push_back({{}, {policy}});
                    group = groups.end() - 1;
                }
                group->first.push_back(cpu);
            }
        } else {
            // One cluster for the whole kind. Each policy is taken once, or its time would be
            // added again for each of its CPUs. A CPU without a policy still counts towards the
            // busy share but brings no frequency data.
            std::vector<std::size_t> used;
            for (const int cpu : cpus) {
                const auto policy = policyOf.find(cpu);
                if (policy != policyOf.end() &&
                    std::find(used.begin(), used.end(), policy->second) == used.end()) {
                    used.push_back(policy->second);
                }
            }
            groups.push_back({cpus, used});
        }
        std::vector<std::uint64_t> kilohertz;
        for (const double mhz : *kind.megahertz) {
            // `readStats` looks for an exact match in kHz, so the product is rounded: 599999.9999
            // must become 600000, where truncation would give 599999 and never match.
            kilohertz.push_back(static_cast<std::uint64_t>(std::llround(mhz * 1000.0)));
        }
        int index = 0;
        for (auto& [groupCPUs, groupPolicies] : groups) {
            // The table is copied because every cluster of the kind needs it, while the CPU list
            // is moved as this is its last use.
            Cluster cluster{std::move(groupCPUs), {}, kilohertz};
            for (const std::size_t policy : groupPolicies) {
                cluster.statsPaths.push_back(policies[policy].directory + "/stats/time_in_state");
            }
            IOReportChannel channel{"CPU Stats",
                                    "CPU Complex Performance States",
                                    index == 0 ? kind.prefix : kind.prefix + std::to_string(index),
                                    "ns",
                                    IOReportChannel::Format::state,
                                    {"IDLE"}};
            // `sample()` writes by position and depends on this order. With a table of three
            // entries, IDLE is value 0, P0 to P2 are values 1 to 3, and ON is value 4.
            for (std::size_t state = 0; state < kilohertz.size(); ++state) {
                channel.states.push_back("P" + std::to_string(state));
            }
            channel.states.push_back("ON");
            // Counts table states only, without IDLE and ON, since those two have no slot in
            // `residency`.
            stateOffset += kilohertz.size();
            clusters_.push_back(std::move(cluster));
            channels_.push_back(std::move(channel));
            ++index;
        }
    }
    offsets_ = IOReportDelta::offsetsFor(channels_);
    // Stays -1 without clusters, which makes the per-CPU arrays below empty.
    int highest = -1;
    for (const Cluster& cluster : clusters_) {
        highest = std::max(highest, cluster.cpus.back());
    }
    // Both sets get the same sizes, so they can be swapped and compared index by index.
    for (Counters* counters : {&previous_, &current_}) {
        counters->total.assign(static_cast<std::size_t>(highest + 1), 0);
        counters->idle.assign(static_cast<std::size_t>(highest + 1), 0);
        counters->seen.assign(static_cast<std::size_t>(highest + 1), false);
        counters->residency.assign(stateOffset, 0);
    }
}

// Adds the times of all the cluster's policies into its slots, which start at `first`. It only
// adds, so the caller must have zeroed `residency`. A file that cannot be read is skipped and
// leaves the other policies' times in place.
void LinuxCPUClusterSource::readStats(const Cluster& cluster, std::size_t first,
                                      Counters& counters) {
    for (const std::string& path : cluster.statsPaths) {
        if (ProcFile::read(path, text_, 64 * 1024) != 0) {
            continue;
        }
        for (std::string_view rest = text_; !rest.empty();) {
            std::string_view line = ProcText::nextLine(rest);
            const auto kilohertz = DecimalText::parseUnsigned(ProcText::nextField(line));
            const auto time = DecimalText::parseUnsigned(ProcText::nextField(line));
            // Only a line of exactly two numbers counts; a third field rejects it.
            if (!kilohertz || !time || !ProcText::nextField(line).empty()) {
                continue;
            }
            const auto state =
                std::find(cluster.tableKilohertz.begin(), cluster.tableKilohertz.end(), *kilohertz);
            if (state == cluster.tableKilohertz.end()) {
                // Time at a frequency outside the table is dropped, so the busy time is later
                // divided among the known frequencies alone.
                continue;
            }
            std::uint64_t& slot =
                counters.residency[first + static_cast<std::size_t>(
                                               state - cluster.tableKilohertz.begin())];
            slot = saturatingSum(slot, *time);
        }
    }
}

// Fails before it changes `counters`. The statistics lines must be fully parsed before `readStats`
// runs, because that reuses `text_` and would overwrite the text being walked.
bool LinuxCPUClusterSource::readCounters(Counters& counters) {
    if (ProcFile::read(statPath_, text_) != 0) {
        return false;
    }
    // An offline CPU has no line, and its old `total` and `idle` stay in the array. `seen` is what
    // marks them as stale.
    std::fill(counters.seen.begin(), counters.seen.end(), false);
    for (std::string_view rest = text_; !rest.empty();) {
        const auto times = CPUTimes::parse(ProcText::nextLine(rest));
        // Skips the "cpu" total line, which has no number, and CPUs above the highest one in a
        // cluster, which would index past the arrays.
        if (times && times->cpu && *times->cpu < counters.seen.size()) {
            const auto cpu = static_cast<std::size_t>(*times->cpu);
            counters.total[cpu] = times->total();
            counters.idle[cpu] = times->notBusy();
            counters.seen[cpu] = true;
        }
    }
    std::fill(counters.residency.begin(), counters.residency.end(), 0);
    std::size_t first = 0;
    for (const Cluster& cluster : clusters_) {
        readStats(cluster, first, counters);
        first += cluster.tableKilohertz.size();
    }
    return true;
}

std::optional<IOReportDelta> LinuxCPUClusterSource::sample() {
    if (clusters_.empty()) {
        throw MetricError::unavailable(unavailableText);
    }
    const std::uint64_t now = clock_();
    if (!readCounters(current_)) {
        throw MetricError::unavailable(unavailableText);
    }
    // Testing the clock here also keeps the subtraction below from wrapping.
    const bool baselineOnly = !previousTime_ || now <= *previousTime_;
    const std::uint64_t interval = baselineOnly ? 0 : now - *previousTime_;
    // Swapped only after a successful read, so a failed one leaves the baseline alone. The older
    // set becomes the buffer for the next read.
    std::swap(previous_, current_);
    previousTime_ = now;
    if (baselineOnly) {
        return std::nullopt;
    }
    // previous_ now holds this read, current_ the one before.
    const Counters& after = previous_;
    const Counters& before = current_;
    IOReportDelta delta{channels_, offsets_, {}, interval};
    delta.values.assign(static_cast<std::size_t>(offsets_.empty() ? 0 : offsets_.back()) +
                            channels_.back().valueCount(),
                        0);
    std::size_t first = 0;
    for (std::size_t c = 0; c < clusters_.size(); ++c) {
        const Cluster& cluster = clusters_[c];
        double busy = 0;
        int counted = 0;
        for (const int cpu : cluster.cpus) {
            const auto i = static_cast<std::size_t>(cpu);
            if (!after.seen[i] || !before.seen[i]) {
                continue;  // offline now or then
            }
            const std::uint64_t all = saturatingDifference(after.total[i], before.total[i]);
            // Capped at `all`, so that `all - idle` cannot wrap when the idle count grew by more
            // than the total.
            const std::uint64_t idle =
                std::min(all, saturatingDifference(after.idle[i], before.idle[i]));
            // A CPU whose ticks did not move is left out of the mean instead of counting as idle.
            if (all > 0) {
                busy += static_cast<double>(all - idle) / static_cast<double>(all);
                ++counted;
            }
        }
        // Shares of 0.5 and 0.25 give 0.375, so over 1,000,000,000 ns the cluster is active for
        // 375,000,000 and idle for 625,000,000. With no CPU counted, the whole interval is idle.
        busy = counted > 0 ? busy / counted : 0.0;
        // The cap keeps rounding from pushing `active` past `interval`, which would wrap the idle
        // value.
        const auto active = std::min<std::uint64_t>(
            interval,
            static_cast<std::uint64_t>(std::llround(busy * static_cast<double>(interval))));
        const auto offset = static_cast<std::size_t>(offsets_[c]);
        const std::size_t states = cluster.tableKilohertz.size();
        delta.values[offset] = static_cast<std::int64_t>(interval - active);
        std::uint64_t spread = 0;
        for (std::size_t s = 0; s < states; ++s) {
            spread = saturatingSum(spread, saturatingDifference(after.residency[first + s],
                                                                before.residency[first + s]));
        }
        if (spread > 0) {
            for (std::size_t s = 0; s < states; ++s) {
                const double share = static_cast<double>(saturatingDifference(
                                         after.residency[first + s], before.residency[first + s])) /
                                     static_cast<double>(spread);
                // With `active` at 375,000,000 and residency increases of 30 and 10, the states
                // get 281,250,000 and 93,750,000. Each is rounded alone, so their sum can differ
                // from `active` by a few nanoseconds.
                delta.values[offset + 1 + s] = std::llround(share * static_cast<double>(active));
            }
        } else {
            delta.values[offset + 1 + states] = static_cast<std::int64_t>(active);
        }
        first += states;
    }
    return delta;
}

}  // namespace quillmere
