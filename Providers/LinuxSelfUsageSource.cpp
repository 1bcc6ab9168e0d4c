/*
 * Fills one snapshot of this process's own usage from two sources read in turn, the resource usage
 * call and the status file. Both are read before any field is set, and a failure of either throws,
 * so no partly filled snapshot is returned.
 */
#include "Providers/LinuxSelfUsageSource.h"

#include <sys/resource.h>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"

namespace quillmere {

LinuxSelfUsageSource::LinuxSelfUsageSource(SystemRoot root)
    : statusPath_(root.path("/proc/self/status")) {}

SelfUsageSnapshot LinuxSelfUsageSource::read() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) {
        throw MetricError::unavailable("getrusage failed");
    }
    if (ProcFile::read(statusPath_, text_) != 0) {
        throw MetricError::unavailable("/proc/self/status could not be read");
    }
    SelfUsageSnapshot s;
    s.timestamp = MonotonicClock::now();
    // Widens before multiplying, so the product is formed in 64 bits: 1 s and 250 µs become
    // 1'000'250'000 ns.
    const auto nanos = [](const timeval& t) {
        return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
               static_cast<std::uint64_t>(t.tv_usec) * 1000u;
    };
    s.cpuNanos = nanos(usage.ru_utime) + nanos(usage.ru_stime);
    s.idleWakeups = static_cast<std::uint64_t>(usage.ru_nvcsw);
    // The status file gives sizes in kB, hence the factor 1024. A missing entry counts as 0.
    s.footprintBytes = (ProcText::keyedValue(text_, "RssAnon").value_or(0) +
                        ProcText::keyedValue(text_, "VmSwap").value_or(0)) *
                       1024;
    s.residentBytes = ProcText::keyedValue(text_, "VmRSS").value_or(0) * 1024;
    return s;
}

}  // namespace quillmere
