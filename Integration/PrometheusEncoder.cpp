/*
 * Renders a snapshot as Prometheus text in one pass, appending to a single growing string.
 * encode() walks the sections in a fixed order and, for each one present, opens a family on the
 * Exposition helper and feeds it samples; the helper writes the headings, labels and values. A
 * family has to be opened before its samples and finished before the next is opened, since the
 * helper remembers just the current one. The two public formatting functions use the same routines
 * as the samples, so their results match the exposition.
 */
#include "Integration/PrometheusEncoder.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "Platform/Utf8.h"

namespace quillmere::PrometheusEncoder {

namespace {

using Label = std::pair<std::string_view, std::string_view>;

// Appends 42.0 as "42", 0.25 as "0.25" and 1e15 as "1e+15". std::to_chars ignores the locale, so
// the decimal separator is a point everywhere.
void appendValue(std::string& out, double value) {
    std::array<char, 32> buffer{};
    char* end = nullptr;
    // The magnitude is tested before the cast, because converting an out-of-range double to an
    // integer is undefined. Below 1e15 a double holds whole numbers exactly, so the cast loses
    // nothing. NaN and infinity fail the first test and never reach it.
    if (std::abs(value) < 1e15 && value == std::round(value)) {
        auto whole = static_cast<std::int64_t>(value);  // -0.0 becomes 0
        end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole).ptr;
    } else {
        end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    }
    // to_chars writes no terminating zero, so the text is delimited by the end pointer. Both forms
    // fit in the 32 bytes.
    out.append(buffer.data(), end);
}

// Works in one pass over the input, so a backslash added by an escape is not escaped again: a"b
// becomes a\"b. Going byte by byte is fine for UTF-8, whose multi-byte sequences contain no ASCII
// bytes.
void appendEscaped(std::string& out, std::string_view valid) {
    for (char c : valid) {
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case '"':
                out.append("\\\"");
                break;
            case '\n':
                out.append("\\n");
                break;
            default:
                out.push_back(c);
        }
    }
}

// Repair comes before escaping, and only invalid text pays for a repaired version.
void appendLabelValue(std::string& out, std::string_view value) {
    if (Utf8::isValid(value)) {
        appendEscaped(out, value);
    } else {
        appendEscaped(out, Utf8::repaired(value));
    }
}

// Writes straight into one text: a family's help and type lines come with
// its first sample, so a family without samples is left out entirely; a
// sample whose value is not finite is skipped but its family's help and type
// lines stay.
class Exposition {
public:
    // Room for a typical exposition up front, to avoid repeated regrowth; it is not a limit.
    Exposition() { text_.reserve(8192); }

    // Only records the family and writes nothing yet. The name and help are kept as views, so they
    // must outlive the family's last sample; the callers pass string literals. Neither is escaped,
    // so a help text must not contain a line feed or backslash.
    Exposition& family(std::string_view name, std::string_view help) {
        name_ = name;
        help_ = help;
        started_ = false;
        return *this;
    }

    Exposition& sample(double value, std::initializer_list<Label> labels = {}) {
        if (!started_) {
            started_ = true;
            text_.append("# HELP ").append(name_).append(" ").append(help_).append("\n");
            text_.append("# TYPE ").append(name_).append(" gauge\n");
        }
        // Checked before the name is appended, so a skipped sample leaves no half-written line.
        if (!std::isfinite(value)) {
            return *this;
        }
        text_.append(name_);
        // A sample without labels gets no braces: name, space, value. With one it reads like
        // quillmere_cpu_usage_ratio{mode="total"} 0.25. Label names are written as given; only
        // label values are repaired and escaped.
        if (labels.size() != 0) {
            text_.push_back('{');
            bool first = true;
            for (const auto& [label, labelValue] : labels) {
                if (!first) {
                    text_.push_back(',');
                }
                first = false;
                text_.append(label).append("=\"");
                appendLabelValue(text_, labelValue);
                text_.push_back('"');
            }
            text_.push_back('}');
        }
        text_.push_back(' ');
        appendValue(text_, value);
        text_.push_back('\n');
        return *this;
    }

    // Moves the text out, so this is the last call on the object.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    std::string_view name_;
    std::string_view help_;
    bool started_ = false;
};

// The numbers must agree with the help text given in encode(). Words other than these three,
// "unknown" included, give -1.
double pressureLevel(const std::string& pressure) {
    if (pressure == "normal") {
        return 0;
    }
    if (pressure == "warning") {
        return 1;
    }
    if (pressure == "critical") {
        return 2;
    }
    return -1;
}

// "nominal" has no branch of its own: it and every word not listed give 0.
double thermalLevel(const std::string& level) {
    if (level == "fair") {
        return 1;
    }
    if (level == "serious") {
        return 2;
    }
    if (level == "critical") {
        return 3;
    }
    return 0;
}

}  // namespace

std::string formatValue(double value) {
    std::string out;
    appendValue(out, value);
    return out;
}

std::string escapeLabelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 4);
    appendLabelValue(out, value);
    return out;
}

// Sections that are absent add no lines at all, so a scraper sees a missing series, not a zero.
std::string encode(const MetricsSnapshot& snapshot) {
    Exposition out;

    if (const auto& cpu = snapshot.cpu) {
        out.family("quillmere_cpu_usage_ratio", "Whole-machine CPU busy fraction.")
            .sample(cpu->usage, {{"mode", "total"}})
            .sample(cpu->user, {{"mode", "user"}})
            .sample(cpu->system, {{"mode", "system"}});
        if (cpu->clusters && !cpu->clusters->empty()) {
            out.family("quillmere_cpu_cluster_active_ratio",
                       "Fraction of time a CPU cluster was active.");
            for (const auto& cluster : *cpu->clusters) {
                out.sample(cluster.active, {{"cluster", cluster.name}, {"kind", cluster.kind}});
            }
            // A second loop over the same clusters, because the format wants all samples of a
            // family together. Clusters without a frequency are skipped, and if none has one the
            // heading is not written either. The unit changes from MHz to hertz: 2400 becomes
            // 2400000000.
            out.family("quillmere_cpu_cluster_frequency_hertz",
                       "Average CPU cluster frequency while active.");
            for (const auto& cluster : *cpu->clusters) {
                if (cluster.frequencyMHz) {
                    out.sample(*cluster.frequencyMHz * 1'000'000,
                               {{"cluster", cluster.name}, {"kind", cluster.kind}});
                }
            }
        }
    }

    if (const auto& memory = snapshot.memory) {
        out.family("quillmere_memory_total_bytes", "Physical memory.").sample(memory->total);
        out.family("quillmere_memory_bytes", "Memory by category.")
            .sample(memory->used, {{"kind", "used"}})
            .sample(memory->app, {{"kind", "app"}})
            .sample(memory->wired, {{"kind", "wired"}})
            .sample(memory->compressed, {{"kind", "compressed"}})
            .sample(memory->cached, {{"kind", "cached"}})
            .sample(memory->free, {{"kind", "free"}});
        out.family("quillmere_swap_used_bytes", "Swap in use.").sample(memory->swapUsed);
        out.family("quillmere_memory_pressure_level",
                   "Memory pressure: 0 normal, 1 warning, 2 critical, -1 unknown.")
            .sample(pressureLevel(memory->pressure));
    }

    if (const auto& network = snapshot.network) {
        out.family("quillmere_network_bytes_per_second",
                   "Network throughput over all physical interfaces.")
            .sample(network->receivedPerSecond, {{"direction", "receive"}})
            .sample(network->sentPerSecond, {{"direction", "send"}});
    }

    if (const auto& battery = snapshot.battery) {
        out.family("quillmere_battery_charge_ratio", "Battery charge.").sample(battery->charge);
        // Exactly "discharging" gives 1; charging, charged and not-charging all give 0.
        out.family("quillmere_battery_discharging", "1 while running on battery.")
            .sample(battery->state == "discharging" ? 1 : 0);
    }

    if (const auto& power = snapshot.power) {
        // Holds pointers to the snapshot's optionals, not copies. In the loop *value is the
        // optional and **value its number, so a reading of 0 is still written and only an absent
        // one is skipped.
        const std::pair<const char*, const std::optional<double>*> components[] = {
            {"cpu", &power->cpu},
            {"gpu", &power->gpu},
            {"neural-engine", &power->neuralEngine},
            {"system", &power->system},
        };
        out.family("quillmere_power_watts", "Power by component; system is whole-machine power.");
        for (const auto& [component, value] : components) {
            if (*value) {
                out.sample(**value, {{"component", component}});
            }
        }
    }

    if (const auto& thermal = snapshot.thermal) {
        out.family("quillmere_thermal_level",
                   "Thermal state: 0 nominal, 1 fair, 2 serious, 3 critical.")
            .sample(thermalLevel(thermal->level));
        out.family("quillmere_thermal_throttling", "1 while performance is thermally limited.")
            .sample(thermal->throttling ? 1 : 0);
        if (thermal->hottestCelsius) {
            out.family("quillmere_temperature_hottest_celsius", "Hottest temperature sensor.")
                .sample(*thermal->hottestCelsius);
        }
    }

    if (const auto& gpu = snapshot.gpu) {
        out.family("quillmere_gpu_active_ratio", "Fraction of time the GPU was active.")
            .sample(gpu->active);
        if (gpu->frequencyMHz) {
            out.family("quillmere_gpu_frequency_hertz", "Average GPU frequency while active.")
                .sample(*gpu->frequencyMHz * 1'000'000);
        }
    }

    if (snapshot.fans && !snapshot.fans->empty()) {
        out.family("quillmere_fan_rpm", "Fan speed.");
        for (const auto& fan : *snapshot.fans) {
            // A label value must be text, so the index is formatted into a local buffer; 24
            // characters hold any 64-bit integer with its sign. The view into it is valid long
            // enough, as sample() copies the characters before returning.
            std::array<char, 24> index{};
            const char* end =
                std::to_chars(index.data(), index.data() + index.size(), fan.index).ptr;
            out.sample(fan.rpm, {{"fan", std::string_view(index.data(), end - index.data())}});
        }
    }

    if (snapshot.insights && !snapshot.insights->empty()) {
        // std::map orders the kinds by byte, which is code-point order.
        std::map<std::string_view, int> counts;
        // The keys are views of the snapshot's own strings, which outlive the map. Two insights of
        // one kind and one of another give samples of 2 and 1; a kind without insights gets no
        // sample.
        for (const auto& insight : *snapshot.insights) {
            ++counts[insight.kind];
        }
        out.family("quillmere_insights_active",
                   "Insights happening now, by kind (never names a process).");
        for (const auto& [kind, count] : counts) {
            out.sample(count, {{"kind", kind}});
        }
    }

    // Stands outside any section test, so even a snapshot with no sections yields this family.
    out.family("quillmere_snapshot_timestamp_seconds",
               "When Quillmere took these readings (UNIX time).")
        .sample(snapshot.time);
    return out.take();
}

}  // namespace quillmere::PrometheusEncoder
