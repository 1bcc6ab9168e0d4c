/*
 * Tells apart a machine that is merely warm, one slowed by low power mode and one that really
 * throttles. Each observation may first teach the reference frequency ratio, then is classified on
 * its own against that reference. A classification becomes the state only after a run of it has
 * lasted long enough, with a grace for rises and a separate, clearing time for falls. Only the
 * beginning and end of throttling are reported, and observations must arrive in time order.
 */
#include "Insights/ThrottleAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "Insights/SampleTime.h"

namespace quillmere {

namespace {

bool isLoaded(const ThrottleAnalyzer::Observation& observation,
              const ThrottleAnalyzer::Configuration& configuration) {
    if (!observation.performanceActive) {
        // Without a residency the cluster counts as loaded only when any
        // load does.
        return configuration.loadThreshold <= 0;
    }
    return *observation.performanceActive >= configuration.loadThreshold;
}

// A drop is relative to the reference: with a dropRatio of 0.8 and a reference of 0.9, a loaded
// cluster is slowed below 0.72. An idle cluster or a missing ratio never counts, as a low clock
// proves nothing without load.
bool isCPUSlowed(const ThrottleAnalyzer::Observation& observation,
                 const ThrottleAnalyzer::Configuration& configuration, double reference) {
    return isLoaded(observation, configuration) && observation.performanceFrequencyRatio &&
           *observation.performanceFrequencyRatio < configuration.dropRatio * reference;
}

bool isGPUSlowed(const ThrottleAnalyzer::Observation& observation,
                 const ThrottleAnalyzer::Configuration& configuration) {
    // A missing figure counts as 0, which reaches the limit only when gpuLimitedFraction is 0 or
    // less.
    return configuration.gpuLimitedFraction <= observation.gpuThermalLimited.value_or(0);
}

}  // namespace

ThrottleAnalyzer::ThrottleAnalyzer(const Configuration& configuration)
    : configuration_(configuration) {}

// A thermal limit takes precedence over low power mode. A slowed CPU with neither cause present is
// classified as none.
ThrottleAnalyzer::State ThrottleAnalyzer::classify(const Observation& observation) const {
    const bool cpuSlowed = isCPUSlowed(observation, configuration_, referenceRatio());
    if (observation.thermalLimited) {
        return cpuSlowed || isGPUSlowed(observation, configuration_) ? State::throttling
                                                                     : State::thermalPressureOnly;
    }
    return observation.lowPowerMode && cpuSlowed ? State::powerLimited : State::none;
}

ThrottleAnalyzer::Evidence ThrottleAnalyzer::evidence(const Observation& observation,
                                                      double since) const {
    const double reference = referenceRatio();
    Evidence result;
    // The ratio is recorded only under load, the same condition that lets it count as slowed.
    if (isLoaded(observation, configuration_)) {
        result.frequencyRatio = observation.performanceFrequencyRatio;
    }
    result.referenceRatio = reference;
    result.gpuThermalLimited = observation.gpuThermalLimited;
    result.cpuSlowed = isCPUSlowed(observation, configuration_, reference);
    result.gpuSlowed = isGPUSlowed(observation, configuration_);
    result.since = since;
    return result;
}

// Keeps a slowly decaying maximum. Observations that pass the first check are ones classify calls
// none, so a throttled clock never teaches the reference.
void ThrottleAnalyzer::learn(const Observation& observation) {
    // Only a busy cluster that nothing holds back shows the frequency it can
    // reach.
    if (observation.thermalLimited || observation.lowPowerMode ||
        !isLoaded(observation, configuration_)) {
        return;
    }
    const auto& ratio = observation.performanceFrequencyRatio;
    // Written as a negated comparison so that NaN is rejected along with zero and negative ratios.
    if (!ratio || !(*ratio > 0) || !std::isfinite(*ratio)) {
        return;
    }
    double reference = *ratio;
    if (learnedReference_ && learnedAt_) {
        const double elapsed = std::max(0.0, observation.time - *learnedAt_);
        const double decayed =
            *learnedReference_ * std::pow(configuration_.referenceDecayPerSecond, elapsed);
        // A learned 0.9 that has decayed to 0.81 yields to an observed 0.85 but holds against 0.7.
        reference = std::max(reference, decayed);
    }
    learnedReference_ = std::min(reference, 1.0);
    // The stored value already includes the decay up to now, so its time must move with it or the
    // same seconds would be decayed twice.
    learnedAt_ = observation.time;
}

std::optional<ThrottleAnalyzer::Transition> ThrottleAnalyzer::update(
    const Observation& observation) {
    const double time = observation.time;
    if (!SampleTime::advances(lastTime_, time)) {
        return std::nullopt;
    }
    if (lastTime_) {
        const double gap = time - *lastTime_;
        if (gap > configuration_.maximumGap) {
            // Time without observations must not count towards a change, in either direction.
            run_ = {};
            if (state_ == State::throttling && gap > configuration_.endAfterGap && evidence_) {
                // Nothing is known about the silence: throttling counts as
                // over at the last observation before it, and this one can
                // only start a new run.
                const Evidence held = *evidence_;
                const double lastBeforeSilence = *lastTime_;
                state_ = State::none;
                candidate_ = State::none;
                evidence_.reset();
                learn(observation);
                lastTime_ = time;
                const State classified = classify(observation);
                if (classified != State::none) {
                    candidate_ = classified;
                    run_.since = time;
                }
                return Transition::ended(held, lastBeforeSilence);
            }
            // With the run gone, the candidate returns to the state, so no half-built rise is left
            // for the grace check below.
            candidate_ = state_;
        }
    }

    learn(observation);
    lastTime_ = time;
    const State classified = classify(observation);
    const bool throttling = state_ == State::throttling && evidence_.has_value();
    // While throttling the figures are renewed but the start time stays that of the run which
    // began it.
    const Evidence refreshed = evidence(observation, throttling ? evidence_->since : time);

    // A rise that is still building tolerates less severe classifications
    // for a while.
    if (rank(candidate_) > rank(state_) && rank(classified) < rank(candidate_)) {
        if (run_.since) {
            if (!run_.breakSince) {
                run_.breakSince = time;
            }
            // With a grace of 20, milder observations at 130 and 140 are tolerated, and one at 150
            // drops the rise. The dropped rise does not end the call: that observation is still
            // judged below and can start a run of its own.
            if (time - *run_.breakSince < configuration_.grace) {
                return std::nullopt;
            }
        }
        candidate_ = state_;
        run_ = {};
    }

    // One observation that matches the state cancels a fall at once; falls get no grace.
    if (classified == state_) {
        candidate_ = state_;
        run_ = {};
        if (state_ == State::throttling) {
            evidence_ = refreshed;
        }
        return std::nullopt;
    }

    run_.breakSince.reset();
    // A different candidate starts its own run, so time spent in one classification is not
    // credited to another.
    if (classified != candidate_ || !run_.since) {
        candidate_ = classified;
        run_.since = time;
    }
    const double runStart = *run_.since;
    // Only a fall in rank uses the clearing time.
    const double needed =
        rank(classified) < rank(state_) ? configuration_.clear : configuration_.sustain;
    if (time - runStart < needed) {
        if (state_ == State::throttling) {
            evidence_ = refreshed;
        }
        return std::nullopt;
    }

    const State previous = state_;
    state_ = classified;
    run_ = {};
    if (classified == State::throttling) {
        // Rebuilt because refreshed carries this observation's time as its start, while the
        // finding dates from the start of the run.
        evidence_ = evidence(observation, runStart);
        return Transition::began(*evidence_);
    }
    if (previous == State::throttling && evidence_) {
        // The ending reports the evidence stored before this observation, together with the time
        // clearing completed.
        const Evidence held = *evidence_;
        evidence_.reset();
        return Transition::ended(held, time);
    }
    return std::nullopt;
}

}  // namespace quillmere
