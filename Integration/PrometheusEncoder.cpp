#include "Integration/PrometheusEncoder.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Platform/Utf8.h"

namespace quillmere::PrometheusEncoder {

namespace {

struct Label {
    std::string_view name;
    std::string value;
};

struct Sample {
    std::vector<Label> labels;
    double value;
};

class Exposition {
public:
    Exposition() { text_.reserve(4096); }

    // A family without samples is left out entirely; a sample whose value
    // is not finite is skipped but its family's help and type lines stay.
    void family(std::string_view name, std::string_view help, const std::vector<Sample>& samples) {
        if (samples.empty()) {
            return;
        }
        text_.append("# HELP ").append(name).append(" ").append(help).append("\n");
        text_.append("# TYPE ").append(name).append(" gauge\n");
        for (const auto& sample : samples) {
            if (!std::isfinite(sample.value)) {
                continue;
            }
            text_.append(name);
            if (!sample.labels.empty()) {
                text_.push_back('{');
                bool first = true;
                for (const auto& label : sample.labels) {
                    if (!first) {
                        text_.push_back(',');
                    }
                    first = false;
                    text_.append(label.name).append("=\"");
                    text_.append(escapeLabelValue(label.value)).push_back('"');
                }
                text_.push_back('}');
            }
            text_.push_back(' ');
            text_.append(formatValue(sample.value)).push_back('\n');
        }
    }

    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

Sample plain(double value) {
    return Sample{{}, value};
}

Sample labelled(std::string_view name, std::string value, double v) {
    return Sample{{Label{name, std::move(value)}}, v};
}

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
    std::array<char, 32> buffer{};
    if (std::abs(value) < 1e15 && value == std::round(value)) {
        auto whole = static_cast<std::int64_t>(value);  // -0.0 becomes 0
        auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole);
        return std::string(buffer.data(), end);
    }
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

std::string escapeLabelValue(std::string_view value) {
    std::string valid = Utf8::repaired(value);
    std::string out;
    out.reserve(valid.size() + 4);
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
    return out;
}

std::string encode(const MetricsSnapshot& snapshot) {
    Exposition out;

    if (const auto& cpu = snapshot.cpu) {
        out.family("quillmere_cpu_usage_ratio", "Whole-machine CPU busy fraction.",
                   {labelled("mode", "total", cpu->usage), labelled("mode", "user", cpu->user),
                    labelled("mode", "system", cpu->system)});
        if (cpu->clusters && !cpu->clusters->empty()) {
            std::vector<Sample> active;
            std::vector<Sample> frequency;
            for (const auto& cluster : *cpu->clusters) {
                std::vector<Label> labels{{"cluster", cluster.name}, {"kind", cluster.kind}};
                active.push_back(Sample{labels, cluster.active});
                if (cluster.frequencyMHz) {
                    frequency.push_back(Sample{labels, *cluster.frequencyMHz * 1'000'000});
                }
            }
            out.family("quillmere_cpu_cluster_active_ratio",
                       "Fraction of time a CPU cluster was active.", active);
            out.family("quillmere_cpu_cluster_frequency_hertz",
                       "Average CPU cluster frequency while active.", frequency);
        }
    }

    if (const auto& memory = snapshot.memory) {
        out.family("quillmere_memory_total_bytes", "Physical memory.", {plain(memory->total)});
        out.family(
            "quillmere_memory_bytes", "Memory by Activity Monitor category.",
            {labelled("kind", "used", memory->used), labelled("kind", "app", memory->app),
             labelled("kind", "wired", memory->wired),
             labelled("kind", "compressed", memory->compressed),
             labelled("kind", "cached", memory->cached), labelled("kind", "free", memory->free)});
        out.family("quillmere_swap_used_bytes", "Swap in use.", {plain(memory->swapUsed)});
        out.family("quillmere_memory_pressure_level",
                   "Memory pressure: 0 normal, 1 warning, 2 critical, -1 unknown.",
                   {plain(pressureLevel(memory->pressure))});
    }

    if (const auto& network = snapshot.network) {
        out.family("quillmere_network_bytes_per_second",
                   "Network throughput over all physical interfaces.",
                   {labelled("direction", "receive", network->receivedPerSecond),
                    labelled("direction", "send", network->sentPerSecond)});
    }

    if (const auto& battery = snapshot.battery) {
        out.family("quillmere_battery_charge_ratio", "Battery charge.", {plain(battery->charge)});
        out.family("quillmere_battery_discharging", "1 while running on battery.",
                   {plain(battery->state == "discharging" ? 1 : 0)});
    }

    if (const auto& power = snapshot.power) {
        std::vector<Sample> samples;
        const std::pair<const char*, const std::optional<double>*> components[] = {
            {"cpu", &power->cpu},
            {"gpu", &power->gpu},
            {"neural-engine", &power->neuralEngine},
            {"system", &power->system},
        };
        for (const auto& [component, value] : components) {
            if (*value) {
                samples.push_back(labelled("component", component, **value));
            }
        }
        out.family("quillmere_power_watts",
                   "Power by component; system is whole-machine power from the SMC.", samples);
    }

    if (const auto& thermal = snapshot.thermal) {
        out.family("quillmere_thermal_level",
                   "Thermal state: 0 nominal, 1 fair, 2 serious, 3 critical.",
                   {plain(thermalLevel(thermal->level))});
        out.family("quillmere_thermal_throttling", "1 while performance is thermally limited.",
                   {plain(thermal->throttling ? 1 : 0)});
        if (thermal->hottestCelsius) {
            out.family("quillmere_temperature_hottest_celsius", "Hottest temperature sensor.",
                       {plain(*thermal->hottestCelsius)});
        }
    }

    if (const auto& gpu = snapshot.gpu) {
        out.family("quillmere_gpu_active_ratio", "Fraction of time the GPU was active.",
                   {plain(gpu->active)});
        if (gpu->frequencyMHz) {
            out.family("quillmere_gpu_frequency_hertz", "Average GPU frequency while active.",
                       {plain(*gpu->frequencyMHz * 1'000'000)});
        }
    }

    if (snapshot.fans && !snapshot.fans->empty()) {
        std::vector<Sample> samples;
        for (const auto& fan : *snapshot.fans) {
            samples.push_back(labelled("fan", std::to_string(fan.index), fan.rpm));
        }
        out.family("quillmere_fan_rpm", "Fan speed.", samples);
    }

    if (snapshot.insights && !snapshot.insights->empty()) {
        // std::map orders the kinds by byte, which is code-point order.
        std::map<std::string, int> counts;
        for (const auto& insight : *snapshot.insights) {
            ++counts[insight.kind];
        }
        std::vector<Sample> samples;
        for (const auto& [kind, count] : counts) {
            samples.push_back(labelled("kind", kind, count));
        }
        out.family("quillmere_insights_active",
                   "Insights happening now, by kind (never names a process).", samples);
    }

    out.family("quillmere_snapshot_timestamp_seconds",
               "When Quillmere took these readings (UNIX time).", {plain(snapshot.time)});
    return out.take();
}

}  // namespace quillmere::PrometheusEncoder
