#include "Providers/LinuxGPUResidencySource.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Platform/ProcFile.h"
#include "Providers/LinuxDRMCard.h"

namespace quillmere {

namespace {

std::optional<std::string> gpuIdleCounter(const SystemRoot& root, SysfsReader& reader) {
    const auto card = LinuxDRMCard::select(root, reader);
    if (!card) {
        return std::nullopt;
    }
    switch (card->driver) {
        case LinuxDRMCard::Driver::i915: {
            std::string path = card->path + "/gt/gt0/rc6_residency_ms";
            if (ProcFile::exists(path.c_str())) {
                return path;
            }
            path = card->path + "/power/rc6_residency_ms";
            if (ProcFile::exists(path.c_str())) {
                return path;
            }
            return std::nullopt;
        }
        case LinuxDRMCard::Driver::xe: {
            std::string path = card->path + "/device/tile0/gt0/gtidle/idle_residency_ms";
            return ProcFile::exists(path.c_str()) ? std::optional(std::move(path)) : std::nullopt;
        }
        case LinuxDRMCard::Driver::amdgpu:
            return std::nullopt;
    }
    return std::nullopt;
}

// The lowest-numbered accel device that reports its busy time.
std::optional<std::string> neuralEngineBusyCounter(const SystemRoot& root) {
    const std::string directory = root.path("/sys/class/accel");
    std::optional<std::uint64_t> lowest;
    std::optional<std::string> found;
    DirectoryReader listing;
    listing.forEach(directory.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (name.substr(0, 5) != "accel") {
            return;
        }
        const auto number = DecimalText::parseUnsigned(name.substr(5));
        if (!number || (lowest && *number > *lowest)) {
            return;
        }
        std::string path = directory;
        path.append("/").append(name).append("/device/npu_busy_time_us");
        if (ProcFile::exists(path.c_str())) {
            lowest = number;
            found = std::move(path);
        }
    });
    return found;
}

IOReportChannel stateChannel(const char* group, const char* subgroup, const char* name,
                             std::vector<std::string> states) {
    IOReportChannel channel;
    channel.group = group;
    channel.subgroup = subgroup;
    channel.name = name;
    channel.format = IOReportChannel::Format::state;
    channel.states = std::move(states);
    return channel;
}

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return a * b;
}

}  // namespace

LinuxGPUResidencySource::LinuxGPUResidencySource(SystemRoot root, SysfsReader reader, Clock clock)
    : reader_(std::move(reader)),
      clock_(clock ? std::move(clock) : Clock(&MonotonicClock::now)),
      gpuChannel_(stateChannel("GPU Stats", "GPU Performance States", "GPUPH", {"IDLE", "ON"})),
      neuralEngineChannel_(
          stateChannel("SoC Stats", "Cluster Power States", "ANE0", {"ACT", "IDLE"})) {
    if (auto path = gpuIdleCounter(root, reader_)) {
        gpu_ = Counter{std::move(*path), 1'000'000, std::nullopt, std::nullopt};
    }
    if (auto path = neuralEngineBusyCounter(root)) {
        neuralEngine_ = Counter{std::move(*path), 1'000, std::nullopt, std::nullopt};
    }
}

void LinuxGPUResidencySource::read(Counter& counter, bool& readAny) {
    const auto value = reader_.unsignedValue(counter.path);
    counter.growth.reset();
    if (value) {
        readAny = true;
        if (counter.previous && *value >= *counter.previous) {
            counter.growth =
                saturatingProduct(*value - *counter.previous, counter.nanosecondsPerUnit);
        }
    }
    counter.previous = value;
}

std::optional<IOReportDelta> LinuxGPUResidencySource::sample() {
    if (!gpu_ && !neuralEngine_) {
        throw MetricError::unavailable(unavailableReason);
    }
    const std::uint64_t now = clock_();
    bool readAny = false;
    if (gpu_) {
        read(*gpu_, readAny);
    }
    if (neuralEngine_) {
        read(*neuralEngine_, readAny);
    }
    const std::optional<std::uint64_t> before = std::exchange(previousTime_, now);
    if (!readAny) {
        throw MetricError::unavailable(unavailableReason);
    }
    if (!before || now <= *before) {
        return std::nullopt;
    }
    // Residencies are signed 64-bit values; no real interval comes near that.
    const std::uint64_t interval =
        std::min<std::uint64_t>(now - *before, std::numeric_limits<std::int64_t>::max());
    const auto clamp = [&](std::uint64_t ns) {
        return static_cast<std::int64_t>(std::min(ns, interval));
    };
    // The GPU's state is judged on its own counter alone; the Neural
    // Engine's channel cannot stand in for it, since without a GPU channel
    // there is no GPU sample, and the reason given would then be that of a
    // machine with no counter at all. An idle counter that stood still would
    // claim the GPU was on all the time; it cannot tell that from a counter
    // that stopped (RC6 off, a suspended device), so it measured nothing. A
    // counter that was read but has no growth yet (it restarted, or came
    // back after a failed read) took its baseline. A still busy counter is
    // an idle Neural Engine, a reading like any other.
    if (gpu_ && gpu_->previous) {
        if (!gpu_->growth) {
            return std::nullopt;
        }
        if (*gpu_->growth == 0) {
            throw MetricError::unavailable(notUpdatingReason);
        }
    }
    IOReportDelta delta;
    delta.intervalNanoseconds = interval;
    if (gpu_ && gpu_->growth) {
        const std::int64_t idle = clamp(*gpu_->growth);
        delta.channels.push_back(gpuChannel_);
        delta.values.push_back(idle);
        delta.values.push_back(static_cast<std::int64_t>(interval) - idle);
    }
    if (neuralEngine_ && neuralEngine_->growth) {
        const std::int64_t busy = clamp(*neuralEngine_->growth);
        delta.channels.push_back(neuralEngineChannel_);
        delta.values.push_back(busy);
        delta.values.push_back(static_cast<std::int64_t>(interval) - busy);
    }
    if (delta.channels.empty()) {
        // Every readable counter restarted or came back from a failed read:
        // this call was their baseline.
        return std::nullopt;
    }
    delta.offsets = IOReportDelta::offsetsFor(delta.channels);
    return delta;
}

}  // namespace quillmere
