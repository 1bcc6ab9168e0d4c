#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/FeedState.h"
#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Models/DiskModels.h"
#include "App/Models/PopoverSpec.h"
#include "App/Models/ProcessesPageState.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/ChartPalette.h"
#include "Providers/DiskSample.h"
#include "Providers/ImportantCapacitySample.h"

namespace quillmere {

struct ModuleModels;

// What the Disk page and the overview's disk tile show, copied from the two
// disk feed models on a frame of the window's clock, with every text derived
// from it. The builders are pure and never fail: a missing value reads "–".
// All byte figures use the decimal scale.
struct DiskPageState {
    // One mounted volume.
    struct VolumeRow {
        std::string id;  // mount point
        std::string name;
        std::string kind;    // "System", "Internal", "External" or "Other", maybe ", Read-Only"
        std::string format;  // file-system display name
        std::optional<float> usedFraction;
        std::string usedPercent;
        std::string used;
        std::string free;
        std::string available;  // free for important use, purgeable space included
        std::string capacity;
        std::optional<StatusLevel> status;  // elevated or high; none when there is room

        friend bool operator==(const VolumeRow&, const VolumeRow&) = default;
    };

    // One physical or external drive.
    struct DriveRow {
        std::uint64_t id = 0;
        std::string name;    // its volumes' names, or a generic drive name
        std::string device;  // kernel device name
        std::string kind;
        std::string read;
        std::string write;

        friend bool operator==(const DriveRow&, const DriveRow&) = default;
    };

    // The mounted disk images together; their traffic is not in the totals.
    struct DiskImageSummary {
        int count = 0;
        std::string read;
        std::string write;

        friend bool operator==(const DiskImageSummary&, const DiskImageSummary&) = default;
    };

    FeedState<DiskSample> disk;
    FeedState<ImportantCapacitySample> available;

    DiskPageState() = default;
    // Reads each model's sample, then its reason: the four values the disk
    // frame state observes.
    DiskPageState(const FeedModel<DiskProvider>& disk,
                  const FeedModel<ImportantCapacityProvider>& available)
        : disk(disk), available(available) {}
    explicit DiskPageState(const DiskModels& models)
        : DiskPageState(*models.disk, *models.available) {}

    ModuleSummary summary() const;
    std::vector<HeroItem> heroes() const;                // Read, Write, Free
    std::vector<PopoverSpec::StatItem> kpis() const;     // operations and Used
    std::vector<VolumeRow> volumeRows() const;           // in the sample's order
    std::vector<DriveRow> driveRows() const;             // built-in, external, other; by device
    std::optional<DiskImageSummary> diskImages() const;  // none without disk images

    // The rows with disk traffic, busiest first (equal totals by pid), at
    // most `limit` of them.
    static std::vector<ProcessesPageState::Row> topDiskProcesses(
        const std::vector<ProcessesPageState::Row>& rows, int limit);

    // Read (solid, primary) and write (faded, dashed) bytes per second.
    static ChartSpec chartSpec(const ModuleModels& models, Theme::ChartPalette palette);
    static ChartSpec chartSpec(const DiskModels& models, Theme::ChartPalette palette);
    static ChartSpec chartSpec(const MetricRingBuffer& read, const MetricRingBuffer& write,
                               Theme::ChartPalette palette);

    // "apfs" reads "APFS", "hfs" "Mac OS Extended"...; other names upper-cased.
    static std::string formatName(std::string_view fileSystem);

    // Whole operations per second with "/s", capped at a billion; "–" for
    // none, negative or non-finite.
    static std::string operationsText(std::optional<double> perSecond);

    // Under 5 % free: high; under 10 %: elevated; otherwise (or no capacity) none.
    static std::optional<StatusLevel> spaceStatus(const Volume& volume);
};

}  // namespace quillmere
