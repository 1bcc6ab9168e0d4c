#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SystemRoot.h"
#include "Providers/FrequencyTables.h"

namespace quillmere {

// Frequency tables from cpufreq.
//
//   FrequencyTables   Linux
//   efficiency        scaling_available_frequencies of the first cpufreq
//                     policy (by number) whose first CPU is an efficiency
//                     core (LinuxCPUClusterTypes) and that has a readable
//                     list, kHz ÷ 1000, ascending
//   performance       the same for a performance core (an M1 Pro has two P
//                     policies, tests/fixtures/asahi-m1-pro)
//   gpu               empty: GPU frequencies are not read here
//
// Position i of a list is the state "P<i>" of LinuxCPUClusterSource. Drivers
// without a list (intel_pstate, amd-pstate) give an empty table, so clusters
// have no frequency; machines without core kinds give no tables at all. A
// list holding anything but numbers is no list.
struct LinuxFrequencyTables {
    // One cpufreq policy: a clock domain and the CPUs it drives.
    struct Policy {
        int number = 0;         // policyN
        std::vector<int> cpus;  // related_cpus
        std::string directory;  // its path under the root
    };

    static FrequencyTables read(const SystemRoot& root);

    // Policies with a readable CPU list, in number order.
    static std::vector<Policy> policies(const SystemRoot& root);

    // "2200000 2800000 3800000 \n" as MHz, ascending, each once.
    static std::optional<std::vector<double>> availableFrequencies(std::string_view text);
};

}  // namespace quillmere
