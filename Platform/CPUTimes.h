#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// One "cpu" or "cpuN" line of /proc/stat, by column, in clock ticks (USER_HZ):
//
//   cpuN user nice system idle iowait irq softirq steal guest guest_nice
//
// Kernels before 2.6.11 stop after iowait or idle; missing columns read 0.
// guest and guest_nice are time spent running a virtual machine's CPU, and
// the kernel counts it inside user and nice as well, so no sum adds them.
// iowait is idle time with I/O outstanding, and steal is time a hypervisor
// gave to another guest: both are time this CPU did none of our work.
struct CPUTimes {
    std::optional<std::uint64_t> cpu;  // N of "cpuN"; none for the "cpu" total
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t iowait = 0;
    std::uint64_t irq = 0;
    std::uint64_t softirq = 0;
    std::uint64_t steal = 0;
    std::uint64_t guest = 0;
    std::uint64_t guestNice = 0;

    // user + nice + system + irq + softirq.
    std::uint64_t busy() const;
    // idle + iowait + steal.
    std::uint64_t notBusy() const;
    // busy + notBusy: every tick once. Sums stop at the largest value
    // rather than wrap.
    std::uint64_t total() const;

    // Nothing for a line that is not a cpu line, has fewer than the four
    // columns up to idle, or holds a column that is not a whole number.
    static std::optional<CPUTimes> parse(std::string_view line);
};

}  // namespace quillmere
