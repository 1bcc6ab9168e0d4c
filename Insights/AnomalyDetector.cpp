#include "Insights/AnomalyDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Insights/SampleTime.h"

namespace quillmere {

AnomalyDetector::AnomalyDetector(const Configuration& configuration)
    : configuration_(configuration), statistics_(configuration.halfLife) {}

std::optional<double> AnomalyDetector::score(double value) const {
    if (statistics_.isEmpty()) {
        return std::nullopt;
    }
    // A constant history has no spread; the floors keep the score finite and
    // stop tiny wobbles from scoring high.
    const double deviation =
        std::max({statistics_.standardDeviation(), configuration_.minimumStandardDeviation,
                  std::numeric_limits<double>::denorm_min()});
    return (value - statistics_.mean()) / deviation;
}

std::optional<AnomalyDetector::Transition> AnomalyDetector::update(double value, double time) {
    if (!std::isfinite(value) || !SampleTime::advances(lastTime_, time)) {
        return std::nullopt;
    }

    std::optional<Transition> result;
    if (lastTime_) {
        const double gap = time - *lastTime_;
        if (gap > configuration_.maximumGap) {
            pending_ = {};
            if (gap > configuration_.endAfterGap && isActive_ && current_) {
                // Nothing is known about the silence: the finding counts as
                // over at the last value before it.
                result = Transition::ended(*current_, *lastTime_);
                endFinding();
            }
            // The silence neither decays the baseline nor counts as observed
            // time, and this value is not learned.
            statistics_.advance(time);
        }
    }
    lastTime_ = time;

    if (statistics_.isEmpty() || statistics_.observedDuration() < configuration_.warmUp) {
        statistics_.update(value, time);
        return result;
    }

    const double z = *score(value);
    const double directional = configuration_.direction == Direction::above   ? z
                               : configuration_.direction == Direction::below ? -z
                                                                              : std::abs(z);

    if (isActive_) {
        const double since = current_ ? current_->since : time;
        if (activeSince_ && time - *activeSince_ >= configuration_.adaptAfter) {
            // A level that has lasted this long is the new normal.
            statistics_.update(value, time);
        } else {
            statistics_.advance(time);
        }
        const double baseline = statistics_.mean();
        const Evidence evidence{value, baseline, directional, since};
        if (directional >= configuration_.exitScore &&
            std::abs(value - baseline) >= configuration_.minimumDeviation) {
            clearingSince_.reset();
            current_ = evidence;
            return std::nullopt;
        }
        if (!clearingSince_) {
            clearingSince_ = time;
        }
        if (time - *clearingSince_ >= configuration_.clear) {
            endFinding();
            return Transition::ended(evidence, time);
        }
        return std::nullopt;
    }

    const bool exceeds = directional >= configuration_.enterScore &&
                         std::abs(value - statistics_.mean()) >= configuration_.minimumDeviation;
    if (exceeds) {
        pending_.breakSince.reset();
        if (!pending_.since) {
            pending_.since = time;
        }
        // An anomalous value is never learned.
        statistics_.advance(time);
        // A value that follows a silence long enough to end a finding only
        // starts a new run, so the end is never lost to a new beginning.
        if (!result && time - *pending_.since >= configuration_.sustain) {
            isActive_ = true;
            activeSince_ = time;
            current_ = Evidence{value, statistics_.mean(), directional, *pending_.since};
            pending_ = {};
            return Transition::began(*current_);
        }
        return result;
    }
    if (!pending_.since) {
        statistics_.update(value, time);
        return result;
    }
    if (!pending_.breakSince) {
        pending_.breakSince = time;
    }
    if (time - *pending_.breakSince >= configuration_.grace) {
        pending_ = {};
        statistics_.update(value, time);
    } else {
        // The baseline stays frozen through the grace time.
        statistics_.advance(time);
    }
    return result;
}

void AnomalyDetector::endFinding() {
    isActive_ = false;
    current_.reset();
    clearingSince_.reset();
    activeSince_.reset();
}

void AnomalyDetector::reset() {
    statistics_.reset();
    endFinding();
    pending_ = {};
    lastTime_.reset();
}

}  // namespace quillmere
