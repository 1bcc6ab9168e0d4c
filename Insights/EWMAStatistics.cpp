/*
 * Folds samples one by one into a mean and variance, without storing them; each weighs by the time
 * since the clock, which both update and advance move. The first sample only seeds the mean and
 * starts the clock.
 */
#include "Insights/EWMAStatistics.h"

#include <cmath>

#include "Insights/SampleTime.h"

namespace quillmere {

EWMAStatistics::EWMAStatistics(double halfLife) : halfLife_(halfLife > 1 ? halfLife : 1) {}

void EWMAStatistics::update(double value, double time) {
    if (!std::isfinite(value) || !SampleTime::advances(lastTime_, time)) {
        return;
    }
    if (!lastTime_) {
        mean_ = value;
        variance_ = 0;
        lastTime_ = time;
        return;
    }
    const double elapsed = time - *lastTime_;
    // With one half-life elapsed alpha is 0.5: mean 10, variance 0 and sample 20 give mean 15 and
    // variance 0.5 * (0.5 * 100) = 25.
    const double alpha = 1 - std::exp2(-elapsed / halfLife_);
    const double delta = value - mean_;
    mean_ += alpha * delta;
    variance_ = (1 - alpha) * (variance_ + alpha * delta * delta);
    observedDuration_ += elapsed;
    lastTime_ = time;
}

void EWMAStatistics::advance(double time) {
    // Moving the clock back would let the next update decay, and count as
    // observed, time that has already been taken.
    if (lastTime_ && SampleTime::advances(lastTime_, time)) {
        lastTime_ = time;
    }
}

void EWMAStatistics::reset() {
    mean_ = 0;
    variance_ = 0;
    lastTime_.reset();
    observedDuration_ = 0;
}

double EWMAStatistics::standardDeviation() const {
    return std::sqrt(variance_);
}

}  // namespace quillmere
