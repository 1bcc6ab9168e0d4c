#include "App/Pages/HistoryTimeAxis.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace quillmere::HistoryTimeAxis {

long localUTCOffset(double wallSeconds) {
    const auto t = static_cast<std::time_t>(std::floor(wallSeconds));
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

double step(double span) {
    static constexpr double steps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 14400};
    for (const double candidate : steps) {
        if (span / candidate <= 6) {
            return candidate;
        }
    }
    return 21600;
}

namespace {

// The instant whose local time reads `local`, trying the offset in effect
// near it first; across a change of offset the offset at the first guess
// decides. A local time that a change skips maps to the instant just after.
double instantOf(double local, long guess, const UTCOffset& offset) {
    const double t = local - static_cast<double>(guess);
    const long actual = offset(t);
    return actual == guess ? t : local - static_cast<double>(actual);
}

}  // namespace

std::vector<double> ticks(double start, double end, const UTCOffset& offset) {
    std::vector<double> result;
    const double span = std::max(1.0, end - start);
    const double last = start + span;
    const double s = step(span);
    long guess = offset(start);
    double local = std::ceil((start + static_cast<double>(guess)) / s) * s;
    double previous = -INFINITY;
    // A domain holds at most a day of steps plus the steps an offset change
    // may add; the bound keeps a broken offset function from looping.
    for (int i = 0; i < 64; ++i) {
        const double t = instantOf(local, guess, offset);
        if (t > last) {
            break;
        }
        if (t >= start && t > previous) {
            result.push_back(t);
            previous = t;
        }
        guess = offset(t);
        local += s;
    }
    return result;
}

}  // namespace quillmere::HistoryTimeAxis
