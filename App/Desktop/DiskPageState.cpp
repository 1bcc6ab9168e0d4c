/*
 * Turns disk samples into the texts, rows and chart description that the user sees. The figures
 * start at two lookups, one for the I/O rates and one for the startup volume, which give null when
 * that part of the sample is absent; the null then becomes an empty optional or a placeholder
 * instead of a false zero. Volumes, drives and disk images each get their own pass over the
 * sample, while the chart points straight at the ring buffers of the live feed. Nothing is cached,
 * so each call reflects the state as it stands.
 */
#include "App/Desktop/DiskPageState.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "App/Models/ModuleModels.h"
#include "Core/ValueTexts.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

std::optional<float> usedFraction(const Volume& volume) {
    const auto fraction = volume.usedFraction();
    return fraction ? std::optional<float>(static_cast<float>(*fraction)) : std::nullopt;
}

// The pointer leads into the sample held by the argument, so it must not outlive that sample or be
// kept across a refresh.
const DiskIORates* ioOf(const FeedState<DiskSample>& disk) {
    return disk.sample && disk.sample->io ? &*disk.sample->io : nullptr;
}

const Volume* startupOf(const FeedState<DiskSample>& disk) {
    return disk.sample ? disk.sample->startupVolume() : nullptr;
}

// An empty result means no reading, which is different from a drive that is idle at 0 bytes per
// second.
std::optional<double> readRate(const DiskIORates* io) {
    return io ? std::optional<double>(io->readPerSecond) : std::nullopt;
}

std::optional<double> writeRate(const DiskIORates* io) {
    return io ? std::optional<double>(io->writePerSecond) : std::nullopt;
}

// The used share as a whole percent rounded up, as df gives its Use%, so
// the page reads what the user checks it against (57.01 % reads 58 %). The
// small allowance keeps an exact share from rounding up past itself.
std::string usedPercentText(const Volume& volume) {
    const auto fraction = volume.usedFraction();
    if (!fraction) {
        return ValueTexts::percent(std::nullopt);
    }
    // Without the allowance a share of 0.07 would fail: 0.07 * 100 is 7.000000000000001 in binary
    // floating point and would round up to 8. Less 1e-9 it is just under 7 and gives 7. A true
    // excess such as 57.01 is far larger than the allowance and still rounds up.
    const double percent = std::ceil(*fraction * 100 - 1e-9);
    return ValueTexts::percent(static_cast<float>(std::max(percent, 0.0) / 100));
}

std::string usedPercentOf(const Volume* startup) {
    return startup ? usedPercentText(*startup) : ValueTexts::percent(std::nullopt);
}

std::string volumeKind(const Volume& volume) {
    // The order matters. The startup volume is "System" wherever it sits, and isInternal is tested
    // for a value before it is read, so a volume whose location is unknown becomes "Other" and not
    // "External".
    std::string kind = volume.isStartup     ? "System"
                       : !volume.isInternal ? "Other"
                       : *volume.isInternal ? "Internal"
                                            : "External";
    if (volume.isReadOnly) {
        kind += ", Read-Only";
    }
    return kind;
}

// Sort key for driveRows: built-in drives first, external ones next, any other kind last.
int driveRank(DriveKind kind) {
    switch (kind) {
        case DriveKind::builtIn: return 0;
        case DriveKind::external: return 1;
        default: return 2;
    }
}

std::string driveKindText(DriveKind kind) {
    switch (kind) {
        case DriveKind::builtIn: return "Built-in";
        case DriveKind::external: return "External";
        default: return "Other";
    }
}

std::string genericDriveName(DriveKind kind) {
    switch (kind) {
        case DriveKind::builtIn: return "Built-in Drive";
        case DriveKind::external: return "External Drive";
        default: return "Drive";
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only and ignores the process locale, so the sort order is the same for every
// user; other bytes pass through unchanged.
char lowered(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Device names in the order a person reads them: runs of digits compare by
// value (sda2 before sda10, nvme0n1 before nvme1n1), letters without case.
bool naturalLess(std::string_view a, std::string_view b) {
    // Both names are walked together, but the two positions can drift apart, because equal numbers
    // may be written with different lengths, as in 01 and 1.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Leading zeros are dropped from the runs but the last digit stays, so "00" and "0"
            // both compare as "0".
            std::string_view runA = a.substr(i, endA - i);
            std::string_view runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA.front() == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0') runB.remove_prefix(1);
            // With the zeros gone, the longer run is the larger number, and runs of equal length
            // compare correctly as text. For sda2 and sda10 the runs are "2" and "10", so 1 < 2
            // puts sda2 first. No run is converted to an integer, so a very long one cannot
            // overflow.
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size();
            }
            if (runA != runB) {
                return runA < runB;
            }
            i = endA;
            j = endB;
            continue;
        }
        const char ca = lowered(a[i]);
        const char cb = lowered(b[j]);
        if (ca != cb) {
            return ca < cb;
        }
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left is a prefix of the other and
    // sorts first: sda before sda1.
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    return a < b;  // equal but for case or leading zeros: still a strict order
}

}  // namespace

std::optional<StatusLevel> DiskPageState::spaceStatus(const Volume& volume) {
    // The ratio is the share still free, not the share used. Both limits are exclusive: 0.04 is
    // high, exactly 0.05 is elevated, and exactly 0.10 has no status. The smaller limit has to be
    // tested first, or the elevated case would swallow it.
    const auto ratio = volume.availableFraction();
    if (!ratio) {
        return std::nullopt;
    }
    if (*ratio < 0.05) {
        return StatusLevel::high;
    }
    if (*ratio < 0.10) {
        return StatusLevel::elevated;
    }
    return std::nullopt;
}

ModuleSummary DiskPageState::summary() const {
    const Volume* startup = startupOf(disk);
    const DiskIORates* io = ioOf(disk);
    ModuleSummary summary;
    summary.title = "Disk";
    if (startup) {
        summary.hero = DisplayValue::fromBytes(static_cast<double>(startup->availableBytes),
                                               ByteScale::decimal);
        summary.caption = "free of " + ValueTexts::bytes(static_cast<double>(startup->totalBytes),
                                                         ByteScale::decimal);
        summary.status = spaceStatus(*startup);
        // A status that is empty equals neither level, so a volume with enough space gets no
        // status text.
        if (summary.status == StatusLevel::high) {
            summary.statusText = "Almost Full";
        } else if (summary.status == StatusLevel::elevated) {
            summary.statusText = "Low on Space";
        }
    }
    // Copied whether or not there is a sample, so a reason can accompany figures that are still
    // shown.
    summary.unavailableReason = disk.unavailableReason;
    summary.stats = {
        {"Read", ValueTexts::rate(readRate(io), ByteScale::decimal)},
        {"Write", ValueTexts::rate(writeRate(io), ByteScale::decimal)},
        {"Used", usedPercentOf(startup)},
        {"Capacity",
         startup ? ValueTexts::bytes(static_cast<double>(startup->totalBytes), ByteScale::decimal)
                 : std::string(DisplayValue::placeholderText)},
    };
    return summary;
}

std::vector<HeroItem> DiskPageState::heroes() const {
    const Volume* startup = startupOf(disk);
    const DiskIORates* io = ioOf(disk);
    // Starts as a placeholder without a caption and stays so when the sample has no startup
    // volume; the item itself remains, so there are three heroes either way.
    HeroItem free{"Free", DisplayValue::placeholder(), std::nullopt};
    if (startup) {
        free.value = DisplayValue::fromBytes(static_cast<double>(startup->availableBytes),
                                             ByteScale::decimal);
        free.caption =
            "of " +
            ValueTexts::bytes(static_cast<double>(startup->totalBytes), ByteScale::decimal) +
            " on " + startup->name;
    }
    return {
        {"Read", DisplayValue::fromByteRate(readRate(io), ByteScale::decimal), std::nullopt},
        {"Write", DisplayValue::fromByteRate(writeRate(io), ByteScale::decimal), std::nullopt},
        free,
    };
}

std::vector<PopoverSpec::StatItem> DiskPageState::kpis() const {
    const DiskIORates* io = ioOf(disk);
    return {
        {"Read Operations",
         operationsText(io ? std::optional<double>(io->readsPerSecond) : std::nullopt),
         std::nullopt},
        {"Write Operations",
         operationsText(io ? std::optional<double>(io->writesPerSecond) : std::nullopt),
         std::nullopt},
        {"Used", usedPercentOf(startupOf(disk)), std::nullopt},
    };
}

std::vector<DiskPageState::VolumeRow> DiskPageState::volumeRows() const {
    std::vector<VolumeRow> rows;
    if (!disk.sample) {
        return rows;
    }
    rows.reserve(disk.sample->volumes.size());
    for (const Volume& volume : disk.sample->volumes) {
        VolumeRow row;
        // The mount point identifies the row and is also the key for the lookup in the available
        // feed below.
        row.id = volume.mountPoint;
        row.name = volume.name;
        row.kind = volumeKind(volume);
        row.format = formatName(volume.fileSystem);
        row.usedFraction = usedFraction(volume);
        row.usedPercent = usedPercentText(volume);
        row.used = ValueTexts::bytes(static_cast<double>(volume.usedBytes()), ByteScale::decimal);
        row.free =
            ValueTexts::bytes(static_cast<double>(volume.availableBytes), ByteScale::decimal);
        // This figure comes from a second feed that may have no sample yet, or no entry for this
        // mount point. It then stays empty and does not fall back to the free bytes.
        std::optional<double> important;
        if (available.sample) {
            if (const auto bytes = available.sample->availableBytes(volume.mountPoint)) {
                important = static_cast<double>(*bytes);
            }
        }
        row.available = ValueTexts::bytes(important, ByteScale::decimal);
        row.capacity =
            ValueTexts::bytes(static_cast<double>(volume.totalBytes), ByteScale::decimal);
        row.status = spaceStatus(volume);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<DiskPageState::DriveRow> DiskPageState::driveRows() const {
    // Pointers into the sample's own drive list, which avoids copying while sorting; they are used
    // only within this call.
    std::vector<const DriveRate*> kept;
    if (const DiskIORates* io = ioOf(disk)) {
        for (const DriveRate& drive : io->drives) {
            // Disk images are left out because diskImages sums them up separately, and a drive
            // without a device name has nothing to show in the device column.
            if (drive.kind != DriveKind::diskImage && !drive.name.empty()) {
                kept.push_back(&drive);
            }
        }
    }
    // Kind decides first and the device name second. Being stable, the sort leaves drives of the
    // same rank and name in sample order.
    std::stable_sort(kept.begin(), kept.end(), [](const DriveRate* a, const DriveRate* b) {
        if (driveRank(a->kind) != driveRank(b->kind)) {
            return driveRank(a->kind) < driveRank(b->kind);
        }
        return naturalLess(a->name, b->name);
    });
    std::vector<DriveRow> rows;
    rows.reserve(kept.size());
    for (const DriveRate* drive : kept) {
        DriveRow row;
        row.id = drive->id;
        row.device = drive->name;
        row.kind = driveKindText(drive->kind);
        if (drive->volumes.empty()) {
            row.name = genericDriveName(drive->kind);
        } else {
            // A drive that holds several volumes is named after all of them, joined by commas in
            // sample order.
            for (std::size_t i = 0; i < drive->volumes.size(); ++i) {
                row.name += (i == 0 ? "" : ", ") + drive->volumes[i];
            }
        }
        row.read = ValueTexts::rate(drive->readPerSecond, ByteScale::decimal);
        row.write = ValueTexts::rate(drive->writePerSecond, ByteScale::decimal);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<DiskPageState::DiskImageSummary> DiskPageState::diskImages() const {
    const DiskIORates* io = ioOf(disk);
    if (!io) {
        return std::nullopt;
    }
    int count = 0;
    double read = 0;
    double write = 0;
    for (const DriveRate& drive : io->drives) {
        if (drive.kind == DriveKind::diskImage) {
            ++count;
            read += drive.readPerSecond;
            write += drive.writePerSecond;
        }
    }
    // No images gives no summary at all, as opposed to a summary with a count of zero.
    if (count == 0) {
        return std::nullopt;
    }
    return DiskImageSummary{count, ValueTexts::rate(read, ByteScale::decimal),
                            ValueTexts::rate(write, ByteScale::decimal)};
}

std::vector<ProcessesPageState::Row> DiskPageState::topDiskProcesses(
    const std::vector<ProcessesPageState::Row>& rows, int limit) {
    std::vector<ProcessesPageState::Row> busy;
    // A process whose counters could not be read may be the busiest of all,
    // but has no figure to rank by: it is left out, never taken as idle
    // and never shown with a figure it does not have.
    for (const auto& row : rows) {
        // The unread check must come first, since the sum dereferences both optionals. Processes
        // with no disk traffic are dropped as well, so the list can be shorter than the limit.
        if (!row.hasUnreadFigure() && *row.diskRead + *row.diskWrite > 0) {
            busy.push_back(row);
        }
    }
    std::sort(busy.begin(), busy.end(), [](const auto& a, const auto& b) {
        const double totalA = *a.diskRead + *a.diskWrite;
        const double totalB = *b.diskRead + *b.diskWrite;
        if (totalA != totalB) {
            return totalA > totalB;
        }
        // Equal totals fall back to the pid, because std::sort promises no order for ties and rows
        // could otherwise swap places between refreshes.
        return a.pid < b.pid;
    });
    // A negative limit counts as 0, and min keeps resize from adding blank rows: with 3 busy
    // processes and a limit of 5, 3 rows remain.
    busy.resize(std::min(busy.size(), static_cast<std::size_t>(std::max(limit, 0))));
    return busy;
}

ChartSpec DiskPageState::chartSpec(const ModuleModels& models, Theme::ChartPalette palette) {
    return chartSpec(models.disk, palette);
}

ChartSpec DiskPageState::chartSpec(const DiskModels& models, Theme::ChartPalette palette) {
    const auto& feed = models.disk->feed();
    // History 0 is the read series and 1 the write series; the overload below takes them in that
    // order.
    return chartSpec(feed.history(0), feed.history(1), palette);
}

ChartSpec DiskPageState::chartSpec(const MetricRingBuffer& read, const MetricRingBuffer& write,
                                   Theme::ChartPalette palette) {
    const DynamicColor hue = Theme::hue(palette, Theme::Metric::disk);
    const DynamicColor faded = withOpacity(hue, Theme::Chart::secondaryOpacity);
    ChartSpec spec;
    // The series hold the addresses of the two buffers, not copies, so the buffers must outlive
    // the returned spec.
    spec.series = {
        {&read, hue, true, std::nullopt, std::nullopt},
        {&write, faded, false,
         std::vector<double>(Theme::Stroke::dash.begin(), Theme::Stroke::dash.end()), "Write"},
    };
    spec.scale = LiveChart::Scale::automaticScale();
    spec.interval = 2;
    spec.metricName = "Disk read";
    spec.format = [](float value) {
        return ValueTexts::rate(static_cast<double>(value), ByteScale::decimal);
    };
    spec.legend = {{"Read", hue, false}, {"Write", faded, true}};
    const auto& widest = DisplayValue::widestByteRateTexts();
    spec.widestLabels.assign(widest.begin(), widest.end());
    return spec;
}

// These names match exactly and in lower case. Anything else falls through to upper-casing, so
// ext4 reads EXT4.
std::string DiskPageState::formatName(std::string_view fileSystem) {
    if (fileSystem == "apfs") return "APFS";
    if (fileSystem == "hfs") return "Mac OS Extended";
    if (fileSystem == "exfat") return "ExFAT";
    if (fileSystem == "msdos") return "MS-DOS (FAT)";
    if (fileSystem == "ntfs") return "NTFS";
    // Kernel type names are ASCII (ext4, btrfs), but a FUSE driver names its
    // own (fuse.<anything>). The full Unicode mapping (ß to SS), in no
    // language's special form, so the name reads the same for every user.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(fileSystem.data(), static_cast<std::int32_t>(fileSystem.size())));
    text.toUpper(icu::Locale::getRoot());
    std::string name;
    text.toUTF8String(name);
    return name;
}

std::string DiskPageState::operationsText(std::optional<double> perSecond) {
    // Missing, non-finite and negative rates all give the placeholder, which also keeps NaN out of
    // the integer conversion below.
    if (!perSecond || !std::isfinite(*perSecond) || *perSecond < 0) {
        return std::string(DisplayValue::placeholderText);
    }
    // The cap keeps the rounded value well inside the range of int64_t, where converting a larger
    // double would be undefined. Rounding is to the nearest whole number with halves going up: 2.5
    // gives "3/s" and 0.4 gives "0/s".
    const double capped = std::min(*perSecond, 1'000'000'000.0);
    return std::to_string(static_cast<std::int64_t>(std::round(capped))) + "/s";
}

}  // namespace quillmere
