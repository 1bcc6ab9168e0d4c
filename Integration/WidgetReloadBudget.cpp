/*
 * Decides whether a widget may reload now and keeps the tally. allows only asks; recordReload must
 * follow a reload that took place, and repeats the same routine test so that both agree on which
 * ones are free. Tokens are worked out on demand from the time since countedAt_.
 */
#include "Integration/WidgetReloadBudget.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

// With 2 tokens and 3600 seconds since the last counted reload this gives 2.5. The initial
// countedAt_ yields infinity, cut to 4, and a clock set back adds nothing.
double WidgetReloadBudget::available(double time) const {
    double sinceCounted = time - countedAt_;
    if (std::isnan(sinceCounted)) {
        sinceCounted = 0;
    }
    return std::min(tokens_ + std::max(sinceCounted, 0.0) / refillInterval,
                    static_cast<double>(burst));
}

bool WidgetReloadBudget::allows(Change change, double time) const {
    const double elapsed = time - lastReload_;
    // The initial lastReload_ makes elapsed infinite, so the first reload passes. A negative value
    // means the clock went back; without that case minor changes would wait until it caught up.
    if (elapsed >= routineInterval || elapsed < 0) {
        return true;
    }
    if (change == Change::minor) {
        return false;
    }
    // Written so that a NaN elapsed time refuses too.
    if (change == Change::significant && !(elapsed >= spacing)) {
        return false;
    }
    return available(time) >= 1;
}

void WidgetReloadBudget::recordReload(double time) {
    const double elapsed = time - lastReload_;
    if (elapsed >= routineInterval || elapsed < 0) {
        // Routine: free, and refilling carries on from the last counted one.
        lastReload_ = time;
        return;
    }
    double sinceCounted = time - countedAt_;
    if (std::isnan(sinceCounted)) {
        sinceCounted = 0;
    }
    const double refilled = tokens_ + std::max(sinceCounted, 0.0) / refillInterval;
    // A full bucket drops to 3, which also keeps an infinite refill out of tokens_. Otherwise 1.5
    // leaves 0.5, and a reload booked without a whole token stops at 0.
    tokens_ = refilled >= burst ? burst - 1.0 : std::max(refilled - 1, 0.0);
    // The refill up to now is already in tokens_, so leaving countedAt_ behind would count it
    // twice.
    countedAt_ = time;
    lastReload_ = time;
}

}  // namespace quillmere
