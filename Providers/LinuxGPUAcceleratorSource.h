#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/SystemRoot.h"
#include "Providers/GPUAcceleratorSource.h"
#include "Providers/LinuxDRMCard.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// The GPU driver's own statistics, from amdgpu's sysfs files.
//
//   GPUAcceleratorStatistics   Linux (cardN/device/ of the card LinuxDRMCard
//                              selects, when its driver is amdgpu)
//   deviceUtilization          gpu_busy_percent ÷ 100 (the driver's figure:
//                              a short firmware average, not a residency)
//   memoryInUse                mem_info_gtt_used: bytes of system memory the
//                              GPU has mapped (GTT), not its own VRAM
//   memoryAllocated            none: amdgpu reports no allocation figure
//
// i915 and xe publish no utilization file; their activity comes from the
// residency source. A discrete card whose power/runtime_status is
// "suspended" is not read (older kernels wake the card to answer) and is
// looked for again after the search interval.
//
// The card is searched for at most once every 10 s while none is held, as
// the registry search this replaces.
class LinuxGPUAcceleratorSource final : public GPUAcceleratorSource {
public:
    using Clock = std::function<std::uint64_t()>;

    static constexpr std::uint64_t searchInterval = 10'000'000'000;  // ns
    static constexpr const char* unavailableReason =
        "GPU statistics are not available on this computer";

    explicit LinuxGPUAcceleratorSource(SystemRoot root = {}, SysfsReader reader = {},
                                       Clock clock = {});

    GPUAcceleratorStatistics statistics() override;

    // How many searches for a card have run (for tests of the search rule).
    int searches() const { return searches_; }

private:
    std::optional<LinuxDRMCard> find();
    // The card's statistics dictionary: none when the card sleeps or its
    // busy file cannot be read (the card is then dropped).
    bool performanceStatistics();

    SystemRoot root_;
    SysfsReader reader_;
    Clock clock_;
    std::optional<LinuxDRMCard> service_;
    std::optional<std::uint64_t> lookedUpAt_;
    std::string busyPath_, memoryPath_, statusPath_;
    std::array<GPUAcceleratorStatistics::Entry, 2> entries_{};
    std::size_t entryCount_ = 0;
    int searches_ = 0;
};

}  // namespace quillmere
