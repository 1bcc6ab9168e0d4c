#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// The one record that leaves the app: the whole-machine readings of one
// moment, only for the sections a consumer asked for. It is served on the
// loopback endpoint and stored in the widget file, so anything that must not
// leave the machine is removed by `redacted()` and anything a JSON or text
// encoder cannot carry by `droppingNonFiniteValues()`.
//
// Every record compares field by field; a NaN never equals anything.
struct MetricsSnapshot {
    static constexpr std::int64_t currentVersion = 1;

    struct Cluster {
        std::string kind;  // "super", "performance", "efficiency" or "unknown"
        std::string name;
        double active = 0;  // fraction of time the cluster was active
        std::optional<double> frequencyMHz;
        friend bool operator==(const Cluster&, const Cluster&) = default;
    };

    struct CPU {
        double usage = 0;  // whole-machine busy fraction, 0 to 1
        double user = 0;
        double system = 0;
        std::optional<std::vector<Cluster>> clusters;
        friend bool operator==(const CPU&, const CPU&) = default;
    };

    // Bytes, except the pressure word ("normal", "warning", "critical", "unknown").
    struct Memory {
        double total = 0;
        double used = 0;
        double app = 0;
        double wired = 0;
        double compressed = 0;
        double cached = 0;
        double free = 0;
        double swapUsed = 0;
        std::string pressure;
        friend bool operator==(const Memory&, const Memory&) = default;
    };

    // Bytes per second over all physical interfaces.
    struct Network {
        double receivedPerSecond = 0;
        double sentPerSecond = 0;
        friend bool operator==(const Network&, const Network&) = default;
    };

    struct Battery {
        double charge = 0;  // fraction 0 to 1
        std::string state;  // "discharging", "charging", "charged" or "not-charging"
        std::optional<std::int64_t> minutesRemaining;
        friend bool operator==(const Battery&, const Battery&) = default;
    };

    // Watts; `system` is whole-machine power.
    struct Power {
        std::optional<double> cpu;
        std::optional<double> gpu;
        std::optional<double> neuralEngine;
        std::optional<double> system;
        friend bool operator==(const Power&, const Power&) = default;
    };

    struct Thermal {
        std::string level;                    // "nominal", "fair", "serious", "critical"
        std::optional<std::string> pressure;  // "nominal", "moderate", "heavy", ...
        bool throttling = false;
        std::optional<double> hottestCelsius;
        friend bool operator==(const Thermal&, const Thermal&) = default;
    };

    struct GPU {
        double active = 0;
        std::optional<double> frequencyMHz;
        friend bool operator==(const GPU&, const GPU&) = default;
    };

    struct Fan {
        std::int64_t index = 0;
        double rpm = 0;
        friend bool operator==(const Fan&, const Fan&) = default;
    };

    struct Insight {
        std::string kind;                     // a finding kind's raw value, such as "cpu-anomaly"
        std::string severity;                 // "normal", "elevated", "high" or "critical"
        double since = 0;                     // Unix seconds
        std::optional<std::string> headline;  // may name a process
        friend bool operator==(const Insight&, const Insight&) = default;
    };

    struct Process {
        std::string name;
        double cpu = 0;
        double memory = 0;  // footprint in bytes
        friend bool operator==(const Process&, const Process&) = default;
    };

    std::int64_t version = currentVersion;
    double time = 0;  // Unix seconds, fractional
    std::optional<CPU> cpu;
    std::optional<Memory> memory;
    std::optional<Network> network;
    std::optional<Battery> battery;
    std::optional<Power> power;
    std::optional<Thermal> thermal;
    std::optional<GPU> gpu;
    std::optional<std::vector<Fan>> fans;
    std::optional<std::vector<Insight>> insights;
    std::optional<std::vector<Process>> topProcesses;

    MetricsSnapshot() = default;
    explicit MetricsSnapshot(double time, std::optional<CPU> cpu = std::nullopt,
                             std::optional<Memory> memory = std::nullopt,
                             std::optional<Network> network = std::nullopt,
                             std::optional<Battery> battery = std::nullopt,
                             std::optional<Power> power = std::nullopt,
                             std::optional<Thermal> thermal = std::nullopt,
                             std::optional<GPU> gpu = std::nullopt,
                             std::optional<std::vector<Fan>> fans = std::nullopt,
                             std::optional<std::vector<Insight>> insights = std::nullopt,
                             std::optional<std::vector<Process>> topProcesses = std::nullopt);

    // A copy that is safe to publish: no process list and no insight
    // headlines (a headline may name a process).
    MetricsSnapshot redacted() const&;
    // The same, made from this record's own storage.
    MetricsSnapshot redacted() &&;

    // A copy without NaN or infinity: a section whose required number is not
    // finite is dropped, an optional number that is not finite is left out,
    // and list entries with a non-finite required number are removed.
    MetricsSnapshot droppingNonFiniteValues() const;

    friend bool operator==(const MetricsSnapshot&, const MetricsSnapshot&) = default;
};

}  // namespace quillmere
