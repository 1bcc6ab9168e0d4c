/*
 * Turns a metrics snapshot into plain text, either as a table with aligned labels or as one line
 * for a chosen section. Both paths build their strings from the same number helpers, which round,
 * limit and attach units, and sanitize the value text as the last step. Parts the snapshot lacks
 * are left out. Nothing is kept between calls.
 */
#include "Integration/SnapshotText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "Platform/Utf8.h"

namespace quillmere::SnapshotText {

namespace {

// Bytes step by 1024 and rates by 1000, so the base passed to scaled has to match the table. The
// last entry has no step above it: 5000 TB stays in TB.
constexpr std::array<std::string_view, 5> byteUnits{"B", "KB", "MB", "GB", "TB"};
constexpr std::array<std::string_view, 4> rateUnits{"B/s", "kB/s", "MB/s", "GB/s"};

// Tab (9) and line feed (10) fall in the first range, so line breaks have to be added after
// sanitizing, as status does.
bool isUnsafe(char32_t scalar) {
    return scalar <= 31 || (scalar >= 127 && scalar <= 159) ||
           (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069);
}

// Counts decoding steps, not bytes: "°C" takes three bytes in UTF-8 but counts as 2. The loop
// relies on decodeFront reporting a length of at least 1 for non-empty text.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(Utf8::decodeFront(text).length);
        ++count;
    }
    return count;
}

// An empty list gives an empty string, and a single part comes back without a separator.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.append(separator);
        }
        out.append(parts[i]);
    }
    return out;
}

// The separator is left to the caller because status lists with commas while value uses two
// spaces.
std::string fans(const std::vector<MetricsSnapshot::Fan>& list, std::string_view separator) {
    std::vector<std::string> parts;
    for (const auto& fan : list) {
        parts.push_back(number(fan.rpm) + " rpm");
    }
    return join(parts, separator);
}

}  // namespace

// The largest double has 309 digits before the point; with a sign and the point, 89 of the 400
// characters remain for decimals. The callers here ask for 1 or 2 and test for non-finite values
// first, because to_chars would write those as words such as "inf".
std::string fixed(double x, int decimals) {
    // Large enough for any double in fixed notation.
    std::array<char, 400> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                      std::chars_format::fixed, decimals);
    // to_chars adds no terminating zero, so the end pointer has to supply the length.
    return std::string(buffer.data(), end);
}

std::string number(double x) {
    if (!std::isfinite(x)) {
        return "?";
    }
    // The limit lies below 2^63, about 9.22e18, so the cast stays in range; casting a larger
    // double would be undefined. The cast also drops the sign of a negative zero, so -0.4 prints
    // as "0".
    const double rounded = std::clamp(std::round(x), -9e18, 9e18);
    return std::to_string(static_cast<std::int64_t>(rounded));
}

std::string percent(double fraction) {
    if (!std::isfinite(fraction)) {
        return "?%";
    }
    // Fractions outside the range stick to its ends: 1.2 reads "100%" and -0.1 reads "0%". A share
    // that may exceed one whole has to use number instead, as the process rows in status do.
    return number(std::clamp(fraction, 0.0, 1.0) * 100) + "%";
}

std::string watts(double watts) {
    if (!std::isfinite(watts)) {
        return "? W";
    }
    // Large figures lose the decimal: 104.6 reads "105 W", while 12.34 reads "12.3 W".
    if (watts >= 100) {
        return number(watts) + " W";
    }
    return fixed(watts, 1) + " W";
}

// Needs at least two units, because the loop steps up once before it looks at the size. A negative
// x counts as 0 and so reads in the first unit.
std::string scaled(double x, std::span<const std::string_view> units, double base) {
    if (!std::isfinite(x)) {
        return "? " + std::string(units.front());
    }
    double d = x < 0 ? 0 : x;
    // Moves to the next unit just before rounding would print the base itself. For 1024 the
    // threshold is 1023.488: 1023.4 reads "1023 B", while 1023.6 is divided first and reads "1.00
    // KB".
    const double threshold = base * 0.9995;
    if (d < threshold) {
        return number(d) + " " + std::string(units.front());
    }
    std::size_t unit = 0;
    // d is at or above the threshold here, so one division is certain. 1536 gives 1.5 in KB;
    // 1048576 is divided twice and gives 1 in MB. At the last unit the loop stops however large d
    // still is.
    do {
        d /= base;
        ++unit;
    } while (d >= threshold && unit < units.size() - 1);
    std::string digits;
    if (d >= 100) {
        digits = number(d);
    } else if (d >= 10) {
        digits = fixed(d, 1);
    } else {
        digits = fixed(d, 2);
    }
    return digits + " " + std::string(units[unit]);
}

std::string bytes(double count) {
    return scaled(count, byteUnits, 1024);
}

std::string rate(double perSecond) {
    return scaled(perSecond, rateUnits, 1000);
}

// Meant for n from 0 up: only values below 10 get the zero, and 100 keeps its three digits.
std::string twoDigits(std::int64_t n) {
    return n > 9 ? std::to_string(n) : "0" + std::to_string(n);
}

// Stops at the first offender. On a false answer sanitized returns its input unchanged, so this
// test and the one in its loop must stay the same.
bool needsSanitizing(std::string_view text) {
    while (!text.empty()) {
        const auto step = Utf8::decodeFront(text);
        if (!step.valid || isUnsafe(step.scalar)) {
            return true;
        }
        text.remove_prefix(step.length);
    }
    return false;
}

std::string sanitized(std::string_view text) {
    if (!needsSanitizing(text)) {
        return std::string(text);
    }
    std::string out;
    // The replacement takes three bytes in UTF-8, so swapping out a one-byte control character
    // adds two. The 8 spare bytes cover four of those; beyond that the string grows by itself.
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        const auto step = Utf8::decodeFront(text);
        if (!step.valid || isUnsafe(step.scalar)) {
            out.append(Utf8::replacementCharacter);
        } else {
            out.append(text.substr(0, step.length));
        }
        text.remove_prefix(step.length);
    }
    return out;
}

// Collects label and value pairs first and lays them out at the end, since the width of the label
// column depends on which rows turned up. Labels are literals from this function, so only the
// values are sanitized. A snapshot with no parts gives a single line feed.
std::string status(const MetricsSnapshot& s) {
    std::vector<std::pair<std::string, std::string>> rows;

    if (const auto& cpu = s.cpu) {
        std::string text = percent(cpu->usage) + " (user " + percent(cpu->user) + ", system " +
                           percent(cpu->system) + ")";
        // A missing cluster list and an empty one both end the text here, without a dangling
        // semicolon.
        if (cpu->clusters && !cpu->clusters->empty()) {
            std::vector<std::string> parts;
            for (const auto& cluster : *cpu->clusters) {
                parts.push_back(cluster.name + " " + percent(cluster.active));
            }
            text += "; " + join(parts, ", ");
        }
        rows.emplace_back("CPU", std::move(text));
    }
    if (const auto& m = s.memory) {
        rows.emplace_back("Memory", bytes(m->used) + " of " + bytes(m->total) + " used, " +
                                        bytes(m->compressed) + " compressed, swap " +
                                        bytes(m->swapUsed) + ", pressure " + m->pressure);
    }
    if (const auto& n = s.network) {
        rows.emplace_back("Network",
                          "down " + rate(n->receivedPerSecond) + ", up " + rate(n->sentPerSecond));
    }
    if (const auto& b = s.battery) {
        std::string text = percent(b->charge) + ", " + b->state;
        if (b->minutesRemaining) {
            // 125 minutes give 125 / 60 = 2 and 125 % 60 = 5, shown as "2:05 left".
            const std::int64_t minutes = *b->minutesRemaining;
            text += ", " + std::to_string(minutes / 60) + ":" + twoDigits(minutes % 60) + " left";
        }
        rows.emplace_back("Battery", std::move(text));
    }
    if (const auto& p = s.power) {
        std::vector<std::string> parts;
        const std::pair<const char*, const std::optional<double>*> values[] = {
            {"system", &p->system},
            {"CPU", &p->cpu},
            {"GPU", &p->gpu},
            {"Neural Engine", &p->neuralEngine},
        };
        for (const auto& [name, value] : values) {
            // One star reaches the optional and tests for presence, two reach the number, so a
            // reading of 0 W is still listed.
            if (*value) {
                parts.push_back(std::string(name) + " " + watts(**value));
            }
        }
        // With no reading present the row is dropped, so the label does not stand alone.
        if (!parts.empty()) {
            rows.emplace_back("Power", join(parts, ", "));
        }
    }
    if (const auto& t = s.thermal) {
        std::string text = t->level;
        if (t->pressure) {
            text += ", pressure " + *t->pressure;
        }
        text += t->throttling ? ", throttling" : ", not throttling";
        if (t->hottestCelsius) {
            text += ", hottest " + number(*t->hottestCelsius) + "\u00B0C";
        }
        rows.emplace_back("Thermal", std::move(text));
    }
    if (const auto& g = s.gpu) {
        std::string text = percent(g->active);
        if (g->frequencyMHz) {
            text += " at " + number(*g->frequencyMHz) + " MHz";
        }
        rows.emplace_back("GPU", std::move(text));
    }
    if (s.fans && !s.fans->empty()) {
        rows.emplace_back("Fans", fans(*s.fans, ", "));
    }
    if (const auto& insights = s.insights) {
        // A list that is present but empty gets a row of its own, while a missing list gets none.
        if (insights->empty()) {
            rows.emplace_back("Insights", "nothing unusual");
        }
        for (std::size_t i = 0; i < insights->size(); ++i) {
            const auto& insight = (*insights)[i];
            // Only the first row carries the label; the blank ones after it are padded to the same
            // column. The kind stands in when there is no headline.
            rows.emplace_back(i == 0 ? "Insights" : "",
                              insight.severity + ": " + insight.headline.value_or(insight.kind));
        }
    }
    if (const auto& processes = s.topProcesses) {
        for (std::size_t i = 0; i < processes->size(); ++i) {
            const auto& process = (*processes)[i];
            // Uses number because percent would cap the figure: a cpu of 1.5 reads "150%".
            rows.emplace_back(
                i == 0 ? "Top CPU" : "",
                process.name + "  " + number(process.cpu * 100) + "%  " + bytes(process.memory));
        }
    }

    // Only rows that are present set the width. With "Insights" (8) as the longest label, "CPU" is
    // followed by 8 - 3 + 2 = 7 spaces.
    std::size_t width = 0;
    for (const auto& row : rows) {
        width = std::max(width, characterCount(row.first));
    }
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            out.push_back('\n');
        }
        out.append(rows[i].first);
        out.append(width - characterCount(rows[i].first) + 2, ' ');
        // Sanitized one value at a time, because a pass over the finished text would replace the
        // line feeds between rows as well.
        out.append(sanitized(rows[i].second));
    }
    out.push_back('\n');
    return out;
}

// An unset text means there is nothing to show, which differs from an empty string: a power
// section without readings, or an empty fan list, yields "".
std::optional<std::string> value(const MetricsSnapshot& s, SnapshotSection section) {
    std::optional<std::string> text;
    switch (section) {
        case SnapshotSection::cpu:
            if (s.cpu) {
                text = "CPU " + percent(s.cpu->usage) + "  user " + percent(s.cpu->user) +
                       "  system " + percent(s.cpu->system);
            }
            break;
        case SnapshotSection::memory:
            if (s.memory) {
                text = "Memory " + bytes(s.memory->used) + " used  pressure " + s.memory->pressure;
            }
            break;
        case SnapshotSection::network:
            if (s.network) {
                text = "down " + rate(s.network->receivedPerSecond) + "  up " +
                       rate(s.network->sentPerSecond);
            }
            break;
        case SnapshotSection::battery:
            if (s.battery) {
                text = "Battery " + percent(s.battery->charge) + "  " + s.battery->state;
            }
            break;
        case SnapshotSection::power:
            if (s.power) {
                std::vector<std::string> parts;
                // Shorter than the list in status: the Neural Engine reading is left out of this
                // line.
                const std::pair<const char*, const std::optional<double>*> values[] = {
                    {"system", &s.power->system},
                    {"CPU", &s.power->cpu},
                    {"GPU", &s.power->gpu},
                };
                for (const auto& [name, v] : values) {
                    if (*v) {
                        parts.push_back(std::string(name) + " " + watts(**v));
                    }
                }
                text = join(parts, "  ");
            }
            break;
        case SnapshotSection::thermal:
            if (s.thermal) {
                text = s.thermal->level + (s.thermal->throttling ? "  throttling" : "");
            }
            break;
        case SnapshotSection::gpu:
            if (s.gpu) {
                text = "GPU " + percent(s.gpu->active);
            }
            break;
        case SnapshotSection::fans:
            if (s.fans) {
                text = fans(*s.fans, "  ");
            }
            break;
        case SnapshotSection::insights:
        case SnapshotSection::processes:
            break;
    }
    if (!text) {
        return std::nullopt;
    }
    // Covers the strings copied from the snapshot, such as pressure, state and level. The text is
    // meant to be one line, so it can be passed whole.
    return sanitized(*text);
}

}  // namespace quillmere::SnapshotText
