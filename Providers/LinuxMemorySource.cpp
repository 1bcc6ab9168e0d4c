/*
 * Builds a memory snapshot from kernel text files. The pages in use come from /proc/meminfo and
 * are then divided using the anonymous page counts of /proc/vmstat and the compressed memory of
 * zswap and zram. Failing to read either of those two files, or a zero total, throws; zram and
 * pressure figures are optional.
 */
#include "Providers/LinuxMemorySource.h"

#include <unistd.h>

#include <algorithm>

#include "Core/MetricError.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"

namespace quillmere {

namespace {

// A missing key counts as 0 here, so a caller that must tell absent from zero, as with
// MemAvailable, has to ask keyedValue itself.
std::uint64_t kib(std::string_view text, std::string_view key) {
    return ProcText::keyedValue(text, key).value_or(0) * 1024;
}

std::uint64_t pages(std::string_view text, std::string_view key) {
    return ProcText::spacedValue(text, key).value_or(0);
}

// The avg10 figure of the "some" or "full" line of PSI text.
std::optional<double> average10(std::string_view psi, std::string_view kind) {
    while (!psi.empty()) {
        std::string_view line = ProcText::nextLine(psi);
        if (ProcText::nextField(line) != kind) {
            continue;
        }
        for (std::string_view field = ProcText::nextField(line); !field.empty();
             field = ProcText::nextField(line)) {
            if (field.substr(0, 6) == "avg10=") {
                return ProcText::parseDecimal(field.substr(6));
            }
        }
    }
    return std::nullopt;
}

}  // namespace

LinuxMemorySource::LinuxMemorySource(SystemRoot root)
    : root_(std::move(root)),
      pageSize_([] {
          // The page size is used as a divisor throughout read(), so a failed query must not leave
          // it zero or negative.
          const long size = ::sysconf(_SC_PAGESIZE);
          return size > 0 ? static_cast<std::uint64_t>(size) : 4096u;
      }()),
      meminfoPath_(root_.path("/proc/meminfo")),
      vmstatPath_(root_.path("/proc/vmstat")),
      pressurePath_(root_.path("/proc/pressure/memory")),
      blockPath_(root_.path("/sys/block")) {}

// No "some" line gives 0. Otherwise "full" is judged first: some 12.5 with full 3.0 gives 2, full
// 10.0 gives 4, and some 0.4 with full 0 gives 1.
std::int32_t LinuxMemorySource::pressureLevel(std::string_view psi) {
    const auto some = average10(psi, "some");
    if (!some) {
        return 0;
    }
    const auto full = average10(psi, "full");
    if (full && *full >= 10.0) {
        return 4;
    }
    return *some >= 10.0 ? 2 : 1;
}

std::uint64_t LinuxMemorySource::zramBytes() {
    std::uint64_t total = 0;
    directory_.forEach(blockPath_.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (name.substr(0, 4) != "zram") {
            return;
        }
        zramPath_.assign(blockPath_).append("/").append(name).append("/mm_stat");
        if (ProcFile::read(zramPath_, zram_, 4096) != 0) {
            return;
        }
        // orig_data_size compr_data_size mem_used_total ...
        std::string_view line = zram_;
        // Two fields are skipped to reach the third, the memory the device really occupies,
        // allocator overhead included. A device whose file cannot be read adds nothing.
        ProcText::nextField(line);
        ProcText::nextField(line);
        total += DecimalText::parseUnsigned(ProcText::nextField(line)).value_or(0);
    });
    return total;
}

MemorySnapshot LinuxMemorySource::read() {
    if (ProcFile::read(meminfoPath_, meminfo_) != 0) {
        throw MetricError::unavailable("/proc/meminfo could not be read");
    }
    if (ProcFile::read(vmstatPath_, vmstat_) != 0) {
        throw MetricError::unavailable("/proc/vmstat could not be read");
    }
    MemorySnapshot s;
    s.pageSize = pageSize_;
    s.physicalMemory = kib(meminfo_, "MemTotal");
    if (s.physicalMemory == 0) {
        throw MetricError::unavailable("MemTotal unavailable");
    }
    const std::uint64_t page = pageSize_;
    s.externalPages = pages(vmstat_, "nr_active_file") + pages(vmstat_, "nr_inactive_file") +
                      kib(meminfo_, "SReclaimable") / page;
    s.freePages = pages(vmstat_, "nr_free_pages");

    // In use is what the kernel could not hand to a program now: the total
    // less MemAvailable, as free(1) and the desktops count it. Kernels
    // before 3.14 have no MemAvailable; free memory and the caches stand in.
    const auto availableKiB = ProcText::keyedValue(meminfo_, "MemAvailable");
    // The fallback uses externalPages, so that field must be set before this point.
    const std::uint64_t availableBytes =
        availableKiB ? *availableKiB * 1024 : kib(meminfo_, "MemFree") + s.externalPages * page;
    // The cap keeps the unsigned subtraction from wrapping when the available figure exceeds the
    // total, as the fallback sum might.
    const std::uint64_t inUseBytes = s.physicalMemory - std::min(s.physicalMemory, availableBytes);
    // Rounds to the nearest page: with 4096-byte pages, 6143 bytes make 1 page and 6144 make 2.
    const std::uint64_t inUsePages = (inUseBytes + page / 2) / page;

    // In use splits into compressed, anonymous (app) and wired, in that
    // order, each no more than what is left of it, so the three always add
    // up to in use.
    const std::uint64_t compressedBytes = kib(meminfo_, "Zswap") + zramBytes();
    s.compressorPages = std::min(inUsePages, (compressedBytes + page - 1) / page);
    // With 100 pages in use, 30 compressed and 90 anonymous, this gives 70 and leaves 0 wired.
    s.internalPages =
        std::min(inUsePages - s.compressorPages,
                 pages(vmstat_, "nr_active_anon") + pages(vmstat_, "nr_inactive_anon"));
    s.wiredPages = inUsePages - s.compressorPages - s.internalPages;
    // Kernels without pressure information lack this file; the level then keeps the snapshot's
    // default.
    if (ProcFile::read(pressurePath_, pressure_, 4096) == 0) {
        s.pressureLevel = pressureLevel(pressure_);
    }
    if (availableKiB) {
        // A whole percentage, rounded down: 3000 KiB available of 8000 gives 37. Multiplying
        // before dividing keeps it from becoming 0.
        s.memorystatusLevel =
            static_cast<std::int32_t>(*availableKiB * 1024 * 100 / s.physicalMemory);
    }
    s.swapTotal = kib(meminfo_, "SwapTotal");
    const std::uint64_t swapFree = kib(meminfo_, "SwapFree");
    // Guards against wrapping when free swap is not below the total, as on a machine with no swap.
    s.swapUsed = s.swapTotal > swapFree ? s.swapTotal - swapFree : 0;
    return s;
}

}  // namespace quillmere
