#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "App/Pages/HistoryTimeAxis.h"

namespace quillmere {
namespace {

// 2026-07-15 12:34:00 UTC and 2026-01-15 12:34:00 UTC.
constexpr double july = 1'784'118'840;
constexpr double january = 1'768'480'440;
// Berlin's changes in 2026: to summer time at 2026-03-29 01:00 UTC, back at
// 2026-10-25 01:00 UTC.
constexpr double springForward = 1'774'746'000;
constexpr double fallBack = 1'792'890'000;

long berlin(double t) {
    return t >= springForward && t < fallBack ? 7200 : 3600;
}

// The local hour and minute of each tick under `offset`.
std::vector<std::string> localTimes(const std::vector<double>& ticks,
                                    const HistoryTimeAxis::UTCOffset& offset) {
    std::vector<std::string> times;
    for (const double t : ticks) {
        const long local = (static_cast<long>(t) + offset(t)) % 86400;
        times.push_back(std::to_string(local / 3600) + ":" + std::to_string(local / 60 % 60));
    }
    return times;
}

// Runs with the process's time zone set to `zone`, then puts it back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(HistoryTimeAxisTests, StepsGiveAtMostSixLabels) {
    const struct {
        double span;
        double step;
    } cases[] = {
        {300, 60},       // 5 minutes
        {900, 300},      // 15 minutes: 1 and 2 minutes give too many
        {3600, 600},     // an hour
        {21600, 3600},   // 6 hours
        {86400, 14400},  // a day
        {90000, 21600},  // beyond a day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_EQ(HistoryTimeAxis::step(c.span), c.step);
    }
}

TEST(HistoryTimeAxisTests, LabelsFallOnTheLocalClockOfTheDayShown) {
    const struct {
        const char* name;
        double end;
        double span;
        HistoryTimeAxis::UTCOffset offset;
        std::vector<std::string> times;
    } cases[] = {
        {"UTC, a day",
         july,
         86400,
         [](double) { return 0L; },
         {"16:0", "20:0", "0:0", "4:0", "8:0", "12:0"}},
        // Summer time: the offset of the day shown, not that of January 1970.
        {"Berlin in July, a day",
         july,
         86400,
         berlin,
         {"16:0", "20:0", "0:0", "4:0", "8:0", "12:0"}},
        {"Berlin in January, a day",
         january,
         86400,
         berlin,
         {"16:0", "20:0", "0:0", "4:0", "8:0", "12:0"}},
        {"India's half hour, six hours",
         july,
         21600,
         [](double) { return 19800L; },
         {"13:0", "14:0", "15:0", "16:0", "17:0", "18:0"}},
        {"Berlin, an hour",
         july,
         3600,
         berlin,
         {"13:40", "13:50", "14:0", "14:10", "14:20", "14:30"}},
        // Across a change the labels stay on the local clock's steps.
        {"Berlin, the day summer time begins",
         springForward + 43200,
         86400,
         berlin,
         {"16:0", "20:0", "0:0", "4:0", "8:0", "12:0"}},
        {"Berlin, the day summer time ends",
         fallBack + 43200,
         86400,
         berlin,
         {"16:0", "20:0", "0:0", "4:0", "8:0", "12:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ticks = HistoryTimeAxis::ticks(c.end - c.span, c.end, c.offset);
        EXPECT_EQ(localTimes(ticks, c.offset), c.times);
        for (const double t : ticks) {
            EXPECT_GE(t, c.end - c.span);
            EXPECT_LE(t, c.end);
        }
    }
}

TEST(HistoryTimeAxisTests, ADomainOfNoLengthCountsAsOneSecond) {
    const auto utc = [](double) { return 0L; };
    // 12:34:00 itself is a whole minute; 12:33:28 has none within its second.
    EXPECT_EQ(HistoryTimeAxis::ticks(july, july, utc), std::vector<double>{july});
    EXPECT_EQ(HistoryTimeAxis::ticks(july - 32, july - 32, utc), std::vector<double>{});
}

// The default reads the process's time zone: in Berlin in July a day's labels
// sit on whole four hours of local summer time.
TEST(HistoryTimeAxisTests, TheLocalOffsetFollowsTheTimeZoneOnThatDay) {
    TimeZone zone("Europe/Berlin");
    EXPECT_EQ(HistoryTimeAxis::localUTCOffset(july), 7200);
    EXPECT_EQ(HistoryTimeAxis::localUTCOffset(january), 3600);
    const auto ticks = HistoryTimeAxis::ticks(july - 86400, july);
    EXPECT_EQ(localTimes(ticks, berlin),
              (std::vector<std::string>{"16:0", "20:0", "0:0", "4:0", "8:0", "12:0"}));
}

}  // namespace
}  // namespace quillmere
