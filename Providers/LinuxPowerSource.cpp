/*
 * Turns energy counter readings into one "Energy Model" delta and a system wattage. Each read()
 * advances counters_ into reading_ and passes the domains through moving(), which notes in moved_
 * and stoodStill_ whether they gave energy. From that, read() returns figures, returns nothing
 * while baselines are being taken, or throws when nothing can be measured. rebaseline() takes a
 * reading without reporting it, so the next interval starts there. The hwmon input that stands in
 * for a missing psys domain is looked up once, on construction.
 */
#include "Providers/LinuxPowerSource.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Providers/PowerCalculator.h"

namespace quillmere {

namespace {

using Domain = LinuxEnergyCounters::Domain;

// The unit has to agree with what read() stores, which is the counters' microjoules without
// conversion.
IOReportChannel energyChannel(const char* name) {
    IOReportChannel channel;
    channel.group = "Energy Model";
    channel.name = name;
    channel.unit = "uJ";
    channel.format = IOReportChannel::Format::simple;
    return channel;
}

// Whether `node` (a devicetree directory) has a child whose "label" is
// `label` and whose "apple,key-id" is "PSTR".
bool labelsSystemPower(const std::string& node, std::string_view label, SysfsReader& reader) {
    bool found = false;
    DirectoryReader listing;
    listing.forEach(node.c_str(), [&](std::string_view child, DirectoryReader::EntryType type) {
        // Regular files are properties, not child nodes. Other entry types are still tried, and
        // one without a readable "label" is passed over.
        if (found || type == DirectoryReader::EntryType::regular) {
            return;
        }
        const std::string directory = node + "/" + std::string(child) + "/";
        const auto childLabel = reader.text(directory + "label");
        if (!childLabel || *childLabel != label) {
            return;
        }
        const auto key = reader.text(directory + "apple,key-id");
        found = key && *key == "PSTR";
    });
    return found;
}

}  // namespace

std::optional<std::string> LinuxPowerSource::systemPowerInput(const SystemRoot& root,
                                                              SysfsReader& reader) {
    const std::string hwmon = root.path("/sys/class/hwmon");
    std::optional<std::string> found;
    DirectoryReader devices;
    // A second reader, because this listing runs inside the callback of the first one.
    DirectoryReader files;
    devices.forEach(hwmon.c_str(), [&](std::string_view device, DirectoryReader::EntryType) {
        if (found || device.substr(0, 5) != "hwmon") {
            return;
        }
        const std::string base = hwmon + "/" + std::string(device) + "/";
        files.forEach(base.c_str(), [&](std::string_view file, DirectoryReader::EntryType) {
            // powerN_label
            if (found || file.substr(0, 5) != "power" || !file.ends_with("_label")) {
                return;
            }
            // "power1_label" loses its six-character suffix and becomes "power1"; the part after
            // "power" must be a number. The result then ends in "power1_input".
            const std::string_view channel = file.substr(0, file.size() - 6);
            if (!DecimalText::parseUnsigned(channel.substr(5))) {
                return;
            }
            const auto label = reader.text(base + std::string(file));
            if (!label || label->empty()) {
                return;
            }
            // Copied because labelsSystemPower() makes further reads through the same reader while
            // it still compares against this label.
            const std::string text(*label);
            if (labelsSystemPower(base + "device/of_node", text, reader)) {
                found = base + std::string(channel) + "_input";
            }
        });
    });
    return found;
}

// counters_ is built from reader_, so reader_ must stay declared before it in the class: members
// are initialised in declaration order. `root` is not moved from, as the body still needs it.
LinuxPowerSource::LinuxPowerSource(SystemRoot root, SysfsReader reader, Clock clock)
    : reader_(std::move(reader)),
      clock_(clock ? std::move(clock) : Clock(&MonotonicClock::now)),
      counters_(root, reader_),
      cpuChannel_(energyChannel("CPU Energy")),
      gpuChannel_(energyChannel("GPU Energy")),
      dramChannel_(energyChannel("DRAM")) {
    if (!counters_.has(Domain::psys)) {
        systemPowerPath_ = systemPowerInput(root, reader_);
    }
}

std::optional<double> LinuxPowerSource::smcSystemWatts() {
    if (!systemPowerPath_) {
        return std::nullopt;
    }
    const auto microwatts = reader_.unsignedValue(*systemPowerPath_);
    if (!microwatts) {
        return std::nullopt;
    }
    // The input is in microwatts: 8,500,000 gives 8.5 W.
    return static_cast<double>(*microwatts) / 1e6;
}

// Tells three cases apart. No difference (unreadable, or a first baseline) leaves the state alone,
// zero sets stoodStill_, and real energy sets moved_. read() relies on these side effects, so it
// must clear stoodStill_ before the first call.
std::optional<std::uint64_t> LinuxPowerSource::moving(Domain domain) {
    const auto& energy = reading_[domain];
    if (!energy) {
        return std::nullopt;
    }
    if (*energy == 0) {
        stoodStill_ = true;
        return std::nullopt;
    }
    moved_[static_cast<std::size_t>(domain)] = true;
    return energy;
}

std::optional<PowerRaw> LinuxPowerSource::read() {
    counters_.read(reader_, clock_(), reading_);
    stoodStill_ = false;

    // The system figure first, as the energy deltas below may be missing.
    std::optional<double> systemWatts;
    if (counters_.has(Domain::psys)) {
        // The interval check prevents a division by zero. For example, 15,000,000 µJ over
        // 1,000,000,000 ns is 15 W. A psys counter that stands still leaves the system figure
        // empty; the hwmon input is not tried instead.
        if (const auto energy = moving(Domain::psys); energy && reading_.intervalNanoseconds > 0) {
            // µJ per ns is kW: µJ × 1000 ÷ ns is W.
            systemWatts = static_cast<double>(*energy) * 1e3 /
                          static_cast<double>(reading_.intervalNanoseconds);
        }
    } else {
        systemWatts = smcSystemWatts();
    }

    // Asks whether a counter could be read, not whether it gave a difference, so a first baseline
    // counts here. psys is left out because it feeds systemWatts and no channel.
    const bool anyReadable = reading_.wasRead(Domain::core) || reading_.wasRead(Domain::uncore) ||
                             reading_.wasRead(Domain::dram);
    if (!anyReadable) {
        if (!systemWatts) {
            throw MetricError::unavailable(unavailableReason);
        }
        return PowerRaw{{}, systemWatts, true};
    }

    IOReportDelta delta;
    delta.intervalNanoseconds = reading_.intervalNanoseconds;
    const std::pair<Domain, const IOReportChannel*> channels[] = {{Domain::core, &cpuChannel_},
                                                                  {Domain::uncore, &gpuChannel_},
                                                                  {Domain::dram, &dramChannel_}};
    bool measured = false;
    for (const auto& [domain, channel] : channels) {
        if (const auto energy = moving(domain)) {
            measured = true;
            delta.channels.push_back(*channel);
            // Channel values are signed, so a larger unsigned energy is capped and cannot turn
            // negative.
            delta.values.push_back(static_cast<std::int64_t>(
                std::min<std::uint64_t>(*energy, std::numeric_limits<std::int64_t>::max())));
        } else if (domain == Domain::core && moved_[static_cast<std::size_t>(domain)] &&
                   reading_[domain] == 0u) {
            // A CPU counter that has moved and now stands still goes to the
            // calculator at 0: it gives no figure there, and its streak
            // tells when the counters are not updating.
            delta.channels.push_back(*channel);
            delta.values.push_back(0);
        }
    }
    // The CPU's 0 entry above does not set `measured`, so a tick holding nothing else still ends
    // here and fails unless there is a system figure.
    if (!measured) {
        if (!stoodStill_) {
            // Every readable counter was only taking its baseline.
            return std::nullopt;
        }
        // Readable counters that do not move measure nothing.
        if (!systemWatts) {
            throw MetricError::unavailable(std::string(PowerCalculator::stuckNote));
        }
    }
    // Counters that have stood still since their first read add no channel, so the system figure
    // goes out without an empty delta.
    if (delta.channels.empty()) {
        return PowerRaw{{}, systemWatts, true};
    }
    // Computed from the finished channel list, so no channel may be added after this, and it must
    // come before the delta is moved.
    delta.offsets = IOReportDelta::offsetsFor(delta.channels);
    return PowerRaw{{std::move(delta)}, systemWatts, true};
}

void LinuxPowerSource::rebaseline() {
    counters_.read(reader_, clock_(), reading_);
    for (std::size_t i = 0; i < LinuxEnergyCounters::domainCount; ++i) {
        // Movement in the discarded interval still counts. A CPU counter that stops right
        // afterwards is then handed on at 0 by read() and not left out as one that never moved.
        // Domains without a value count as still.
        if (reading_.microjoules[i].value_or(0) != 0) {
            moved_[i] = true;
        }
    }
}

}  // namespace quillmere
