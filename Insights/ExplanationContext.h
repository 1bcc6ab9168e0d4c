#pragma once

#include <optional>
#include <vector>

#include "Insights/ClusterObservation.h"
#include "Insights/Culprit.h"
#include "Insights/MemoryObservation.h"
#include "Insights/PowerObservation.h"
#include "Insights/ThrottleAnalyzer.h"

namespace quillmere {

// What the texts of a finding may use at one moment. Times are insights
// seconds; CPU shares are fractions of one core.
struct ExplanationContext {
    double now = 0;
    std::vector<Culprit> topCPU;        // biggest first, at most three
    std::vector<Culprit> topWatts;      // biggest first, at most three
    std::vector<Culprit> topFootprint;  // biggest first, at most three
    double unreadableCPU = 0;
    std::optional<double> unreadableBusySince;
    double endedPerMinute = 0;
    std::optional<double> machineCPU;
    std::optional<double> cpuLoad;  // fraction 0 to 1
    std::optional<MemoryObservation> memory;
    std::optional<PowerObservation> power;
    std::optional<double> fanRPM;
    std::optional<ClusterObservation> clusters;
    ThrottleAnalyzer::State throttleState = ThrottleAnalyzer::State::none;
    bool lowPowerMode = false;
    // Processes hidden from the app may have part of unreadableCPU.
    bool hidesProcesses = false;

    friend bool operator==(const ExplanationContext&, const ExplanationContext&) = default;
};

}  // namespace quillmere
