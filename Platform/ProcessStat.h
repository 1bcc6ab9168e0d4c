#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The fields of /proc/<pid>/stat that the samplers and process control read.
// The name sits in parentheses and may itself hold spaces and parentheses, so
// the fields are counted from the last ')'.
struct ProcessStat {
    std::string_view name;          // comm, up to 15 bytes, untrusted
    char state = '?';               // R, S, D, Z, X...
    std::int32_t parent = 0;        // field 4
    std::uint64_t flags = 0;        // field 9, the kernel's PF_* bits
    std::uint64_t userTicks = 0;    // field 14, clock ticks
    std::uint64_t systemTicks = 0;  // field 15
    std::uint64_t startTicks = 0;  // field 22: clock ticks after boot, fixed for the process's life
    std::uint64_t residentPages = 0;  // field 24

    // Nothing when the text is not a whole stat line.
    static std::optional<ProcessStat> parse(std::string_view text);

    bool hasExited() const { return state == 'Z' || state == 'X' || state == 'x'; }
    // A thread of the kernel itself (PF_KTHREAD): it takes no signal from
    // user space, though sending one succeeds.
    bool isKernelThread() const { return (flags & 0x00200000u) != 0; }
};

// The kernel's clock tick (USER_HZ), the unit of stat's time fields, read once.
struct ClockTicks {
    static std::uint64_t perSecond();
    // CLOCK_BOOTTIME now, in clock ticks: the clock of field 22.
    static std::uint64_t sinceBoot();
    static std::uint64_t toNanoseconds(std::uint64_t ticks);
};

}  // namespace quillmere
