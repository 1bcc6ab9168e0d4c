/*
 * Supplies GPU load and memory figures from an amdgpu card's sysfs files, in the form of
 * accelerator statistics. statistics() searches for a card while none is held, at limited
 * intervals, and then rereads the files of the one it found. The paths and the entry buffer are
 * shared state: find() sets the paths, performanceStatistics() refills the buffer, and
 * statistics() converts it. When no figures can be had, the caller gets an unavailable error
 * instead of zeros.
 */
#include "Providers/LinuxGPUAcceleratorSource.h"

#include <utility>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/DecimalText.h"
#include "Providers/ProviderLogs.h"

namespace quillmere {

namespace {

// Missing or non-numeric text becomes Other, so it cannot be mistaken for a real reading of 0.
GPUAcceleratorStatistics::Value parsed(const std::optional<std::string_view>& text) {
    if (const auto value = text ? DecimalText::parseUnsigned(*text) : std::nullopt) {
        return *value;
    }
    return GPUAcceleratorStatistics::Other{};
}

}  // namespace

LinuxGPUAcceleratorSource::LinuxGPUAcceleratorSource(SystemRoot root, SysfsReader reader,
                                                     Clock clock)
    : root_(std::move(root)),
      reader_(std::move(reader)),
      clock_(clock ? std::move(clock) : Clock(&MonotonicClock::now)) {}

// Needs the paths set by find(). The count is cleared first, so a failed read leaves no entries of
// an earlier one in view.
bool LinuxGPUAcceleratorSource::performanceStatistics() {
    entryCount_ = 0;
    // Checked before the other files, so a suspended card is not queried for its load. An
    // unreadable status does not count as suspended.
    if (const auto status = reader_.text(statusPath_); status && *status == "suspended") {
        return false;
    }
    const auto busy = reader_.text(busyPath_);
    if (!busy) {
        return false;
    }
    entries_[entryCount_++] = {GPUAcceleratorStatistics::deviceUtilizationKey, parsed(busy)};
    // Memory is optional: without it the read still succeeds, with the utilization entry alone.
    if (const auto memory = reader_.text(memoryPath_)) {
        entries_[entryCount_++] = {GPUAcceleratorStatistics::memoryInUseKey, parsed(memory)};
    }
    return true;
}

std::optional<LinuxDRMCard> LinuxGPUAcceleratorSource::find() {
    ++searches_;
    auto card = LinuxDRMCard::select(root_, reader_);
    if (card && card->driver == LinuxDRMCard::Driver::amdgpu) {
        const std::string device = card->path + "/device/";
        busyPath_ = device + "gpu_busy_percent";
        memoryPath_ = device + "mem_info_gtt_used";
        statusPath_ = device + "power/runtime_status";
        // A card is accepted only if its figures can be read now; a suspended one is turned down
        // and left to a later search.
        if (performanceStatistics()) {
            siliconLog().debug("GPU statistics from {}", LinuxDRMCard::driverName(card->driver));
            return card;
        }
    }
    siliconLog().debug("No IOAccelerator publishes PerformanceStatistics");
    return std::nullopt;
}

GPUAcceleratorStatistics LinuxGPUAcceleratorSource::statistics() {
    if (!service_) {
        const std::uint64_t now = clock_();
        // A clock that reads earlier than the last search (a restored
        // snapshot, a replaced clock) allows a search rather than a long wait.
        const bool allowed =
            !lookedUpAt_ || now < *lookedUpAt_ || now - *lookedUpAt_ >= searchInterval;
        if (allowed) {
            // Recorded before the search, so a failed one also starts the waiting time; calls in
            // between throw without touching the card directories.
            lookedUpAt_ = now;
            service_ = find();
        }
        if (!service_) {
            throw MetricError::unavailable(unavailableReason);
        }
    } else if (!performanceStatistics()) {
        // Forgets the card, so a later call selects again and may settle on another one. The time
        // of the last search stays, and the interval still applies.
        service_.reset();
        throw MetricError::unavailable(unavailableReason);
    }
    // find() has just read the statistics of a card it returns.
    const auto statistics = GPUAcceleratorStatistics::fromPerformanceStatistics(
        std::span(entries_.data(), entryCount_));
    if (!statistics) {
        throw MetricError::unavailable(unavailableReason);
    }
    return *statistics;
}

}  // namespace quillmere
