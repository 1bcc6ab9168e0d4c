#pragma once

#include <memory>
#include <optional>

#include "Insights/TheilSenEstimator.h"
#include "Insights/TrendWindow.h"

namespace quillmere {

// Reports memory that keeps growing: one sample a minute in a window, a
// robust line through it, and a finding only when the line rises steeply,
// nearly all pairs of samples agree, the fitted growth is large in absolute
// terms and the newest half of the window still rises. Values are bytes,
// slopes bytes per second.
class LeakTrendDetector {
public:
    struct Configuration {
        double spacing = 60;
        int capacity = 60;
        double minimumWindow = 1200;
        int minimumPoints = 10;
        double minimumSlope = 0;
        double minimumConcordance = 0.8;
        double endConcordance = 0.6;
        double minimumGrowth = 268435456;

        // One process's footprint (10 MiB a minute) and the machine's used
        // memory (50 MiB a minute).
        static constexpr Configuration process() {
            return {60, 60, 1200, 10, 10.0 * 1048576 / 60, 0.8, 0.6, 268435456};
        }
        static constexpr Configuration system() {
            return {60, 60, 1200, 10, 50.0 * 1048576 / 60, 0.8, 0.6, 268435456};
        }

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    struct Evidence {
        double slope = 0;        // whole-window slope, bytes per second
        double concordance = 0;  // share of rising pairs in the window
        double from = 0;         // fitted value at `since`
        double to = 0;           // fitted value at `until`
        double since = 0;        // oldest sample in the window
        double until = 0;        // newest sample in the window

        friend bool operator==(const Evidence&, const Evidence&) = default;
    };

    struct Transition {
        enum class Kind { began, ended };
        Kind kind;
        Evidence evidence;

        static Transition began(const Evidence& evidence) { return {Kind::began, evidence}; }
        static Transition ended(const Evidence& evidence) { return {Kind::ended, evidence}; }
        friend bool operator==(const Transition&, const Transition&) = default;
    };

    // The estimator is shared working space; its capacity should be at least
    // the window's (with a smaller one only the oldest points that fit are
    // used for the whole-window fit).
    LeakTrendDetector(const Configuration& configuration,
                      std::shared_ptr<TheilSenEstimator> estimator);

    std::optional<Transition> update(double bytes, double time);
    // Empties the window and ends nothing; the configuration stays.
    void reset();

    bool isActive() const { return isActive_; }
    // While active, the evidence of the latest decision.
    const std::optional<Evidence>& current() const { return current_; }
    const Configuration& configuration() const { return configuration_; }
    const TrendWindow& window() const { return window_; }

private:
    Configuration configuration_;
    TrendWindow window_;
    bool isActive_ = false;
    std::optional<Evidence> current_;
    std::shared_ptr<TheilSenEstimator> estimator_;
};

}  // namespace quillmere
