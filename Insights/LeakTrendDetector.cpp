/*
 * Judges, sample by sample, whether memory keeps growing. Once the window is long and full enough,
 * one robust line is fitted through all of it and a second through its newest half. Beginning a
 * finding needs steepness, agreement and size together, while keeping it needs only agreement and
 * recent growth, so it does not flicker around one limit. A transition is returned only when the
 * state flips.
 */
#include "Insights/LeakTrendDetector.h"

#include <algorithm>
#include <utility>

#include "Platform/Precondition.h"

namespace quillmere {

LeakTrendDetector::LeakTrendDetector(const Configuration& configuration,
                                     std::shared_ptr<TheilSenEstimator> estimator)
    : configuration_(configuration),
      window_(configuration.capacity, configuration.spacing),
      estimator_(std::move(estimator)) {
    QM_PRECONDITION(estimator_ != nullptr, "LeakTrendDetector needs an estimator");
}

std::optional<LeakTrendDetector::Transition> LeakTrendDetector::update(double bytes, double time) {
    if (!window_.append(bytes, time)) {
        return std::nullopt;
    }
    if (window_.duration() < configuration_.minimumWindow ||
        window_.count() < configuration_.minimumPoints) {
        return std::nullopt;
    }

    const int count = window_.count();
    // A smaller shared estimator fits only the oldest points that it holds.
    const int fitted = std::min(estimator_->capacity(), count);
    const auto whole =
        estimator_->estimate(fitted, [this](int offset) { return window_.point(offset); });
    if (!whole) {
        return std::nullopt;
    }
    const double since = window_.point(0).time;
    const double until = window_.last()->time;
    // The intercept belongs to time 0, so the value at each end is the intercept plus slope times
    // that end's time.
    const Evidence candidate{whole->slope,
                             whole->concordance,
                             whole->intercept + whole->slope * since,
                             whole->intercept + whole->slope * until,
                             since,
                             until};

    // The newest half tells whether the growth is still going on.
    const int half = count / 2;
    // With 11 points half is 5, and this fits the 6 points from offset 5 on. It overwrites the
    // shared buffers, but the first fit was returned by value.
    const auto recent = estimator_->estimate(
        count - half, [this, half](int offset) { return window_.point(half + offset); });
    const bool recentRises = recent && recent->slope >= 0.5 * configuration_.minimumSlope;

    if (isActive_) {
        if (!recentRises || candidate.concordance < configuration_.endConcordance) {
            isActive_ = false;
            current_.reset();
            return Transition::ended(candidate);
        }
        current_ = candidate;
        return std::nullopt;
    }

    // At exactly the process preset's 10 MiB a minute the fitted growth reaches 256 MiB only after
    // 1536 seconds, so the 1200-second minimum window alone is not enough.
    if (candidate.slope >= configuration_.minimumSlope &&
        candidate.concordance >= configuration_.minimumConcordance &&
        candidate.to - candidate.from >= configuration_.minimumGrowth && recentRises) {
        isActive_ = true;
        current_ = candidate;
        return Transition::began(candidate);
    }
    return std::nullopt;
}

void LeakTrendDetector::reset() {
    window_.reset();
    isActive_ = false;
    current_.reset();
}

}  // namespace quillmere
