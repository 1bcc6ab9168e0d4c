#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Insights/AlertRule.h"
#include "Insights/AnomalyDetector.h"
#include "Insights/LeakTrendDetector.h"
#include "Insights/MemoryPressureLevel.h"
#include "Insights/ThrottleAnalyzer.h"

namespace quillmere {

// Why a finding exists. Equal when the cases and their payloads are equal
// (numbers by exact value).
struct FindingEvidence {
    struct Anomaly {
        AnomalyDetector::Evidence evidence;
        friend bool operator==(const Anomaly&, const Anomaly&) = default;
    };
    struct Leak {
        LeakTrendDetector::Evidence evidence;
        // The process's name for a process leak (untrusted text); absent for
        // the whole machine.
        std::optional<std::string> name;
        friend bool operator==(const Leak&, const Leak&) = default;
    };
    struct Pressure {
        MemoryPressureLevel level;
        friend bool operator==(const Pressure&, const Pressure&) = default;
    };
    struct Throttling {
        ThrottleAnalyzer::Evidence evidence;
        friend bool operator==(const Throttling&, const Throttling&) = default;
    };
    struct Alert {
        AlertRule rule;  // as it stood
        double value;    // the most extreme reading while the finding is active
        friend bool operator==(const Alert&, const Alert&) = default;
    };

    using Case = std::variant<Anomaly, Leak, Pressure, Throttling, Alert>;
    Case value;

    static FindingEvidence anomaly(const AnomalyDetector::Evidence& evidence) {
        return {Anomaly{evidence}};
    }
    static FindingEvidence leak(const LeakTrendDetector::Evidence& evidence,
                                std::optional<std::string> name) {
        return {Leak{evidence, std::move(name)}};
    }
    static FindingEvidence pressure(MemoryPressureLevel level) { return {Pressure{level}}; }
    static FindingEvidence throttling(const ThrottleAnalyzer::Evidence& evidence) {
        return {Throttling{evidence}};
    }
    static FindingEvidence alert(const AlertRule& rule, double value) {
        return {Alert{rule, value}};
    }

    // The payload of one case, or nullptr for another case.
    template <class CaseType>
    const CaseType* as() const {
        return std::get_if<CaseType>(&value);
    }

    friend bool operator==(const FindingEvidence&, const FindingEvidence&) = default;
};

}  // namespace quillmere
