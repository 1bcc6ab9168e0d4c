#pragma once

#include <string>

#include "Platform/SystemRoot.h"
#include "Providers/SelfUsageSource.h"

namespace quillmere {

// This process's own counters from getrusage and /proc/self/status.
//
//   SelfUsageSnapshot   Linux
//   cpuNanos            getrusage(RUSAGE_SELF) user + system time
//   idleWakeups         ru_nvcsw, voluntary context switches: each time the
//                       process blocked and had to be woken again
//   interruptWakeups    absent: Linux counts no wakeups by interrupt per
//                       process, and a 0 would read as a measurement
//   footprintBytes      status RssAnon + VmSwap
//   residentBytes       status VmRSS
class LinuxSelfUsageSource final : public SelfUsageSource {
public:
    explicit LinuxSelfUsageSource(SystemRoot root = {});

    SelfUsageSnapshot read() override;

private:
    std::string statusPath_;
    std::string text_;
};

}  // namespace quillmere
