/*
 * Reduces one provider sample to the few numbers the insights engine takes in. Each conversion
 * walks its sample once and keeps no state, so calls do not depend on each other or on their
 * order. Cluster and fan figures that cannot be derived stay absent instead of turning into zero.
 */
#include "App/Recording/InsightInputs.h"

#include <cmath>

namespace quillmere {

std::optional<SystemUpdate> InsightInputs::clusters(const CPUClusterSample& sample) {
    double weightedMHz = 0;
    double weight = 0;
    double residencySum = 0;
    int kept = 0;
    std::optional<double> maxMHz;
    for (const CPUCluster& cluster : sample.clusters) {
        if (cluster.kind != CoreKind::superCore && cluster.kind != CoreKind::performance) {
            continue;
        }
        ++kept;
        residencySum += cluster.activeResidency;
        // A cluster without a frequency still counts towards the residency mean but stays out of
        // both sums of the weighted one.
        if (cluster.frequencyMHz) {
            weightedMHz += *cluster.frequencyMHz * cluster.activeResidency;
            weight += cluster.activeResidency;
        }
        if (cluster.maxFrequencyMHz && (!maxMHz || *cluster.maxFrequencyMHz > *maxMHz)) {
            maxMHz = cluster.maxFrequencyMHz;
        }
    }
    // Also keeps the division by `kept` below from dividing by zero.
    if (kept == 0) {
        return std::nullopt;
    }
    ClusterObservation observation;
    // Idle clusters say nothing about the frequency the cores run at.
    if (weight > 0) {
        observation.performanceMHz = weightedMHz / weight;
    }
    observation.performanceMaxMHz = maxMHz;
    observation.performanceActive = residencySum / kept;
    return SystemUpdate::clusters(observation);
}

SystemUpdate InsightInputs::fans(const SensorsSample& sample) {
    std::optional<double> maximum;
    for (const FanReading& fan : sample.fans) {
        if (!maximum || fan.rpm > *maximum) {
            maximum = fan.rpm;
        }
    }
    return SystemUpdate::fans(maximum);
}

ProcessesObservation InsightInputs::processes(const ProcessListing& listing, double time,
                                              bool measuresEnergy) {
    ProcessesObservation observation;
    observation.time = time;
    observation.processes.reserve(listing.rows.size());
    for (const ProcessRow& row : listing.rows) {
        // The key pairs the pid with the start time, so a pid reused by a later process gives a
        // different key.
        observation.processes.push_back({
            .key = {row.pid, row.start},
            .name = row.name,
            .cpu = static_cast<double>(row.cpu),
            .footprint = static_cast<double>(row.footprint),
            .watts = measuresEnergy ? std::optional<double>(row.watts) : std::nullopt,
        });
    }
    observation.unreadableCPU = static_cast<double>(listing.otherCPU);
    // The provider's count over the minute before the listing, the same the
    // top lists carry to the explanation of what is unusual.
    observation.endedPerMinute = std::isfinite(listing.endedPerMinute) && listing.endedPerMinute > 0
                                     ? listing.endedPerMinute
                                     : 0;
    observation.hidesProcesses = listing.hidesProcesses;
    // A total that is not finite is skipped, leaving the field as the observation was constructed.
    if (std::isfinite(listing.machineCPU)) {
        observation.machineCPU = static_cast<double>(listing.machineCPU);
    }
    return observation;
}

}  // namespace quillmere
