/*
 * Turns the per-core lines of the kernel's statistics text into a flat record of four tick counts
 * per core. `read` walks the same text twice with `coreStates`, first to count the cores and then
 * to fill the record, so both passes accept the same lines.
 */
#include "Providers/LinuxCPUTickSource.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>

#include "Core/MetricError.h"
#include "Platform/CPUTimes.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"

namespace quillmere {

namespace {

// The four states of a per-core line ("cpu0", not the "cpu" total), or
// nothing for any other line.
std::optional<std::array<std::uint32_t, 4>> coreStates(std::string_view line) {
    const auto times = CPUTimes::parse(line);
    if (!times || !times->cpu) {
        return std::nullopt;
    }
    // Dropping the high bits keeps differences right while a count grows by less than 2^32 between
    // reads: 4294967290 then 4294967301 is stored as 4294967290 then 5, and unsigned subtraction
    // gives 11.
    const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    return std::array<std::uint32_t, 4>{low(times->user),
                                        low(times->system + times->irq + times->softirq),
                                        low(times->notBusy()), low(times->nice)};
}

}  // namespace

LinuxCPUTickSource::LinuxCPUTickSource(SystemRoot root) : path_(root.path("/proc/stat")) {}

// Both failures throw before `ticks` is changed, so the caller's record keeps its earlier
// contents.
void LinuxCPUTickSource::read(CPUTicks& ticks) {
    if (const int error = ProcFile::read(path_, text_); error != 0) {
        throw MetricError::unavailable(fmt::format("/proc/stat could not be read ({})", error));
    }
    // Count whole core lines first, so the record is resized once.
    std::size_t cores = 0;
    for (std::string_view rest = text_; !rest.empty();) {
        if (coreStates(ProcText::nextLine(rest))) {
            ++cores;
        }
    }
    if (cores == 0) {
        throw MetricError::unavailable("/proc/stat lists no processors");
    }
    ticks.resize(cores);
    std::size_t index = 0;
    for (std::string_view rest = text_; !rest.empty() && index < cores;) {
        if (const auto states = coreStates(ProcText::nextLine(rest))) {
            for (std::size_t s = 0; s < 4; ++s) {
                // A core's place is its position among the listed lines, not its CPU number: with
                // cpu1 offline, cpu2 fills values 4 to 7.
                ticks.values[index * 4 + s] = (*states)[s];
            }
            ++index;
        }
    }
}

}  // namespace quillmere
