/*
 * Carries one machine-wide reading of whichever kind through a single type. A static function
 * wraps the raw figures in the struct of their source, and the variant remembers which struct that
 * was, so a receiver picks its handling by case. The update holds its figures by value.
 */
#pragma once

#include <optional>
#include <variant>

#include "Insights/ClusterObservation.h"
#include "Insights/MemoryObservation.h"
#include "Insights/PowerObservation.h"

namespace quillmere {

// One machine-wide observation, one case per source.
struct SystemUpdate {
    // Separate wrapper structs keep cases apart whose contents have the same type: GPU and Fans
    // both hold an optional double, Thermal and LowPowerMode both a bool.
    struct CPU {
        double load;  // fraction
        friend bool operator==(const CPU&, const CPU&) = default;
    };
    struct Memory {
        MemoryObservation observation;
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    struct Thermal {
        bool limited;
        friend bool operator==(const Thermal&, const Thermal&) = default;
    };
    struct Clusters {
        ClusterObservation observation;
        friend bool operator==(const Clusters&, const Clusters&) = default;
    };
    struct GPU {
        // Absent is distinct from 0: the two compare unequal.
        std::optional<double> thermalLimited;  // fraction of time
        friend bool operator==(const GPU&, const GPU&) = default;
    };
    struct Power {
        PowerObservation observation;
        friend bool operator==(const Power&, const Power&) = default;
    };
    struct Fans {
        std::optional<double> maximumRPM;  // absent when the machine has no fans
        friend bool operator==(const Fans&, const Fans&) = default;
    };
    struct Battery {
        double charge;  // fraction
        bool discharging;
        friend bool operator==(const Battery&, const Battery&) = default;
    };
    struct LowPowerMode {
        bool on;
        friend bool operator==(const LowPowerMode&, const LowPowerMode&) = default;
    };

    using Case =
        std::variant<CPU, Memory, Thermal, Clusters, GPU, Power, Fans, Battery, LowPowerMode>;
    // A default-constructed update holds the first alternative, a CPU case with load 0, so the
    // order of the variant's types matters.
    Case value;

    static SystemUpdate cpu(double load) { return {CPU{load}}; }
    static SystemUpdate memory(const MemoryObservation& observation) {
        return {Memory{observation}};
    }
    static SystemUpdate thermal(bool limited) { return {Thermal{limited}}; }
    static SystemUpdate clusters(const ClusterObservation& observation) {
        return {Clusters{observation}};
    }
    static SystemUpdate gpu(std::optional<double> thermalLimited) { return {GPU{thermalLimited}}; }
    static SystemUpdate power(const PowerObservation& observation) { return {Power{observation}}; }
    static SystemUpdate fans(std::optional<double> maximumRPM) { return {Fans{maximumRPM}}; }
    static SystemUpdate battery(double charge, bool discharging) {
        // The inner braces build the case, the outer ones the update around it: battery(0.25,
        // true) is a quarter charge, discharging.
        return {Battery{charge, discharging}};
    }
    static SystemUpdate lowPowerMode(bool on) { return {LowPowerMode{on}}; }

    // Equal means the same case with equal contents, so gpu(0.5) differs from fans(0.5).
    friend bool operator==(const SystemUpdate&, const SystemUpdate&) = default;
};

}  // namespace quillmere
