#pragma once

#include <optional>

namespace quillmere {

// An exponentially weighted mean and variance whose weights decay with the
// time that passes (a half-life in seconds) rather than with the number of
// samples, so irregular sampling does not skew the baseline.
class EWMAStatistics {
public:
    // A half-life of 1 s or less becomes 1 s.
    explicit EWMAStatistics(double halfLife);

    // Takes one sample. A value that is not finite, or a time that does not
    // advance past the newest sample, changes nothing.
    void update(double value, double time);
    // Moves the clock to `time` without learning anything, so the next update
    // decays only by the time after it. Nothing happens before the first
    // sample, nor for a time that is not later than the clock.
    void advance(double time);
    // Back to no sample; the half-life stays.
    void reset();

    double halfLife() const { return halfLife_; }
    double mean() const { return mean_; }
    double variance() const { return variance_; }
    double standardDeviation() const;
    std::optional<double> lastTime() const { return lastTime_; }
    // The elapsed time of every decaying update together.
    double observedDuration() const { return observedDuration_; }
    bool isEmpty() const { return !lastTime_.has_value(); }

    friend bool operator==(const EWMAStatistics&, const EWMAStatistics&) = default;

private:
    double halfLife_;
    double mean_ = 0;
    double variance_ = 0;
    std::optional<double> lastTime_;
    double observedDuration_ = 0;
};

}  // namespace quillmere
