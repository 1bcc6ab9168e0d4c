/*
 * Parses one line of /proc/<pid>/stat and converts between clock ticks and nanoseconds. parse
 * splits off the parenthesised name first, then walks the remaining fields by number and keeps
 * only those it needs; a missing field or a bad number among them gives nullopt. The tick
 * conversions rest on perSecond, so the times they yield are comparable.
 */
#include "Platform/ProcessStat.h"

#include <time.h>
#include <unistd.h>

#include "Platform/DecimalText.h"
#include "Platform/ProcText.h"

namespace quillmere {

std::optional<ProcessStat> ProcessStat::parse(std::string_view text) {
    const auto open = text.find('(');
    // The name may itself hold spaces and parentheses, so the last ")" ends it: "7 (a) b) S" gives
    // "a) b".
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    ProcessStat stat;
    stat.name = text.substr(open + 1, close - open - 1);
    std::string_view rest = text.substr(close + 1);
    // Field 3 is the first after the name.
    std::uint64_t values[25] = {};
    for (int field = 3; field <= 24; ++field) {
        const std::string_view token = ProcText::nextField(rest);
        if (token.empty()) {
            return std::nullopt;
        }
        if (field == 3) {
            if (token.size() != 1) {
                return std::nullopt;
            }
            stat.state = token[0];
            continue;
        }
        // Other fields must be present but are not parsed, so a negative number there does no
        // harm.
        if (field == 4 || field == 9 || field == 14 || field == 15 || field == 22 || field == 24) {
            std::optional<std::uint64_t> value;
            if (field == 24) {
                // rss is signed in the kernel; a negative value is read as 0.
                if (const auto signedValue = DecimalText::parseSigned(token)) {
                    value = *signedValue < 0 ? 0 : static_cast<std::uint64_t>(*signedValue);
                }
            } else {
                value = DecimalText::parseUnsigned(token);
            }
            if (!value) {
                return std::nullopt;
            }
            values[field] = *value;
        }
    }
    stat.parent = static_cast<std::int32_t>(values[4]);
    stat.flags = values[9];
    stat.userTicks = values[14];
    stat.systemTicks = values[15];
    stat.startTicks = values[22];
    stat.residentPages = values[24];
    return stat;
}

std::uint64_t ClockTicks::perSecond() {
    // Asked once and kept; 100 stands in when sysconf gives no positive value.
    static const std::uint64_t ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? static_cast<std::uint64_t>(value) : 100u;
    }();
    return ticks;
}

std::uint64_t ClockTicks::sinceBoot() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const std::uint64_t nanos = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                                static_cast<std::uint64_t>(now.tv_nsec);
    // At 100 ticks a second a tick is 10,000,000 ns, so 25,000,000 ns gives 2 whole ticks.
    return nanos / (1'000'000'000u / perSecond());
}

std::uint64_t ClockTicks::toNanoseconds(std::uint64_t ticks) {
    return ticks * (1'000'000'000u / perSecond());
}

}  // namespace quillmere
