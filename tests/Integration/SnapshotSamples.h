/*
 * Builds one fixed MetricsSnapshot with a value in every section, for the text tests and the
 * widget store tests to share. Expected strings there follow from these numbers, so changing a
 * value here means updating those strings as well.
 */
#pragma once

#include "Integration/MetricsSnapshot.h"

namespace quillmere::testing {

// A snapshot with every section filled, including what redaction removes:
// process names (one with a slash) and insight headlines.
inline MetricsSnapshot fullSnapshot() {
    using S = MetricsSnapshot;
    // The arguments are positional, so their order matters. Filled sections still hold absent
    // parts: the second cluster has no frequency and the third insight no headline, which lets
    // both paths run from one sample.
    return MetricsSnapshot(
        1700000000.25,
        S::CPU{0.5, 0.375, 0.125,
               std::vector<S::Cluster>{{"performance", "P-Cluster", 0.75, 3228.0},
                                       {"efficiency", "E-Cluster", 0.25, std::nullopt}}},
        S::Memory{34359738368.0, 20000000000.0, 12000000000.0, 4000000000.0, 1500000000.0,
                  8000000000.0, 6359738368.0, 0.0, "warning"},
        S::Network{1250000.5, 64000.0}, S::Battery{0.82, "discharging", 125},
        S::Power{4.5, 1.25, 0.0, 12.75}, S::Thermal{"fair", "moderate", false, 71.5},
        S::GPU{0.3, 1398.0}, std::vector<S::Fan>{{0, 2400.0}, {1, 2450.5}},
        std::vector<S::Insight>{
            {"throttling", "high", 1699999800.0, "Kestrel Render has been throttled"},
            {"cpu-anomaly", "elevated", 1699999900.0, "Safari/WebContent is using 180% CPU"},
            {"throttling", "critical", 1699999950.0, std::nullopt}},
        std::vector<S::Process>{{"Safari/WebContent", 1.8, 2147483648.0},
                                {"kernel_task", 0.2, 1000000000.0}});
}

}  // namespace quillmere::testing
