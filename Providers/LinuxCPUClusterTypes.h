#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SystemRoot.h"

namespace quillmere {

// The cluster type ("P" or "E") of each logical CPU, for CPUTopology.
//
//   cluster type   Linux
//   "P"            Intel hybrid: a CPU of /sys/devices/cpu_core/cpus
//   "E"            Intel hybrid: a CPU of /sys/devices/cpu_atom/cpus
//   "P" / "E"      Apple silicon: the compatible text of the CPU's devicetree
//                  node (/sys/devices/system/cpu/cpuN/of_node/compatible),
//                  by the core table in the .cpp
//   none           everything else: homogeneous CPUs, where cluster_id and
//                  cpu_capacity say nothing about a core's kind, and cores
//                  whose devicetree names no core we know
//
// The kernel writes the hybrid lists itself, so they need no table of ours.
// A file that cannot be read or holds garbage contributes nothing.
std::map<std::int64_t, std::string> readCPUClusterTypes(const SystemRoot& root);

struct LinuxCPUList {
    // A kernel CPU list ("0-3,8,10-11\n") as CPU numbers in the order
    // written; nothing when any part of it is not a number or a range.
    static std::optional<std::vector<int>> parse(std::string_view text);
};

}  // namespace quillmere
