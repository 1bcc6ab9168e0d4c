#pragma once

#include <cstdint>
#include <string>

#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Providers/MemorySource.h"

namespace quillmere {

// Memory counters from /proc/meminfo, /proc/vmstat, zram and memory PSI.
//
// Memory in use is MemTotal − MemAvailable, the figure free(1) and the
// desktops show: what the kernel could not give a program without swapping.
// It is split into compressed, app and wired pages that add up to it
// exactly (rounded to whole pages), and the rest into cached and free.
//
//   MemorySnapshot     Linux
//   pageSize           sysconf(_SC_PAGESIZE)
//   physicalMemory     meminfo MemTotal
//   compressorPages    meminfo Zswap (the zswap pool) + the mem_used_total of
//                      every zram device (/sys/block/zram*/mm_stat); no more
//                      than in use
//   internalPages      vmstat nr_active_anon + nr_inactive_anon (tmpfs and
//                      shared memory live here too); no more than what in
//                      use leaves after compressed
//   wiredPages         the rest of in use: kernel memory (unreclaimable slab,
//                      stacks, page tables), unevictable and locked pages,
//                      reserved huge pages, and the part of the caches and
//                      reserves the kernel keeps back from MemAvailable
//   externalPages      vmstat nr_active_file + nr_inactive_file, plus meminfo
//                      SReclaimable: caches the kernel drops under pressure
//                      (shown as cached, up to what is available)
//   purgeablePages     0: Linux has no purgeable memory
//   freePages          vmstat nr_free_pages
//   speculativePages   0
//   pressureLevel      /proc/pressure/memory: "full" avg10 ≥ 10 % critical (4),
//                      "some" avg10 ≥ 10 % warning (2), else normal (1);
//                      0 (unknown) without PSI
//   memorystatusLevel  MemAvailable × 100 ÷ MemTotal; absent without MemAvailable
//                      (kernels before 3.14), where MemFree plus the caches
//                      above stands in for MemAvailable in the in-use figure
//   swapTotal          SwapTotal
//   swapUsed           SwapTotal − SwapFree
class LinuxMemorySource final : public MemorySource {
public:
    explicit LinuxMemorySource(SystemRoot root = {});

    MemorySnapshot read() override;

    // The kernel pressure level for PSI text (0 when it cannot be read).
    static std::int32_t pressureLevel(std::string_view psi);

private:
    std::uint64_t zramBytes();

    SystemRoot root_;
    std::uint64_t pageSize_;
    std::string meminfoPath_, vmstatPath_, pressurePath_, blockPath_;
    std::string meminfo_, vmstat_, pressure_, zram_, zramPath_;
    DirectoryReader directory_;
};

}  // namespace quillmere
