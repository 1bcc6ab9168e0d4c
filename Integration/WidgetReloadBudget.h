#pragma once

#include <limits>

namespace quillmere {

// Rations widget timeline reloads, which the system rations in turn. A
// reload an hour or more after the previous one is routine and free; other
// reloads spend a token from a bucket of four that refills by one every two
// hours, and a significant change waits at least five minutes after any
// reload. Times are wall-clock Unix seconds as the caller passes them.
class WidgetReloadBudget {
public:
    enum class Change {
        minor,        // nothing significant since the last reload
        significant,  // WidgetDisplay::isSignificantChange holds
        requested,    // wanted regardless: first reload, or the palette changed
    };

    static constexpr double routineInterval = 3600;
    static constexpr int burst = 4;
    static constexpr double refillInterval = 7200;
    static constexpr double spacing = 300;
    static constexpr int dailyMaximum = 40;  // for reference; the rules above stay under it

    // Full, with no reload booked yet.
    WidgetReloadBudget() = default;

    // Whether a reload may happen at `time`. Changes nothing.
    bool allows(Change change, double time) const;

    // Books a reload that has just happened at `time`.
    void recordReload(double time);

    friend bool operator==(const WidgetReloadBudget&, const WidgetReloadBudget&) = default;

    // For tests and diagnostics.
    double tokens() const { return tokens_; }

private:
    double available(double time) const;

    double lastReload_ = -std::numeric_limits<double>::infinity();
    double tokens_ = burst;
    double countedAt_ = -std::numeric_limits<double>::infinity();
};

}  // namespace quillmere
