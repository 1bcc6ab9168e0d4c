#pragma once

#include <string>

#include "Platform/SystemRoot.h"
#include "Providers/CPUTickSource.h"

namespace quillmere {

// CPU ticks of every online core from /proc/stat, in the kernel's order.
//
//   CPUTicks state   /proc/stat "cpuN" columns (USER_HZ ticks)
//   user             user (guest time is already part of it)
//   system           system + irq + softirq
//   idle             idle + iowait + steal (time this core did none of our work)
//   nice             nice (guest_nice is already part of it)
//
// The kernel counts in 64 bits; the record keeps the low 32 bits, and the
// calculator's wrap-around arithmetic gives the true increase.
class LinuxCPUTickSource final : public CPUTickSource {
public:
    explicit LinuxCPUTickSource(SystemRoot root = {});
    void read(CPUTicks& ticks) override;

private:
    std::string path_;
    std::string text_;
};

}  // namespace quillmere
