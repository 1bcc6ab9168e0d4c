/*
 * Builds the descriptions of the CPU, memory, network and battery popovers from the models'
 * current readings; nothing is drawn here. Each spec() fills in a title, a headline value, a chart
 * and the figures below it, and copies the model's revision, so a later reading needs a new call.
 * The charts are given the addresses of the models' history buffers, which is why the models have
 * to outlive the result. Without a reading the same layout is still built, with empty or
 * placeholder values.
 */
#include "App/MenuBar/ModulePopovers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "App/Models/BatteryModel.h"
#include "App/Models/CPUModel.h"
#include "App/Models/MemoryBar.h"
#include "App/Models/MemoryModel.h"
#include "App/Models/NetworkModel.h"
#include "App/Models/ProcessList.h"
#include "App/Models/ProcessesModel.h"
#include "Core/ValueTexts.h"
#include "DesignSystem/Theme.h"
#include "Providers/LinuxProcessSource.h"

namespace quillmere {

namespace {

// Gathers what the popover charts have in common, the standard style and the live time window, so
// that the callers choose only what differs. `interval` is in seconds and matches the sampling
// interval of the module's status item: 2, or 5 for the battery.
LiveChart::Settings chartSettings(std::vector<LiveChart::Series> series, LiveChart::Scale scale,
                                  double interval, std::string name,
                                  std::vector<std::string> widest, LiveChart::Format format) {
    LiveChart::Settings settings;
    settings.series = std::move(series);
    settings.scale = scale;
    settings.style = LiveChart::Style::standard;
    settings.interval = interval;
    settings.metricName = std::move(name);
    settings.windowSeconds = Theme::Chart::liveWindowSeconds;
    settings.widestLabels = std::move(widest);
    settings.format = std::move(format);
    return settings;
}

// The series gets the address of the history, not a copy, so the buffer has to stay alive and in
// place for as long as the series is used.
LiveChart::Series primary(const MetricRingBuffer& history, DynamicColor color) {
    return {&history, std::move(color), true, std::nullopt, std::nullopt};
}

// The returned function refers to `processes` and does not keep it alive, so it must not be called
// once that model is gone.
ProcessList::Identity identityOf(ProcessesModel& processes) {
    return [&processes](const ProcessUsage& usage) { return processes.identity(usage); };
}

std::vector<PopoverSpec::StatItem> items(const std::vector<StatPair>& pairs) {
    std::vector<PopoverSpec::StatItem> result;
    for (const auto& pair : pairs) {
        result.push_back({pair.label, pair.value, std::nullopt});
    }
    return result;
}

}  // namespace

namespace CPUPopover {

namespace {

// Chooses between two sets of blocks. A machine with two or more known core kinds gets one block
// for each kind and then the peak; any other gets the peak and the number of cores. Two kinds
// therefore give three blocks, and a single kind gives two.
std::vector<PopoverSpec::StatItem> stats(const std::optional<CPULoad>& load,
                                         const std::optional<CPUTopology>& topology,
                                         const DynamicColor& hue) {
    std::optional<float> peak;
    // max_element returns the end of an empty range, which must not be dereferenced, so without
    // cores the peak stays empty.
    if (load && !load->perCore.empty()) {
        peak = *std::max_element(load->perCore.begin(), load->perCore.end());
    }
    const PopoverSpec::StatItem peakItem{"Peak Core", ValueTexts::percent(peak), std::nullopt};

    std::vector<PopoverSpec::StatItem> result;
    if (topology) {
        const auto counts = topology->kindCounts();
        // A split by kind needs at least two kinds to compare, and one unknown kind is enough to
        // drop it, as its block would have no meaningful name.
        const bool showable =
            counts.size() >= 2 && std::none_of(counts.begin(), counts.end(), [](const auto& count) {
                return count.first == CoreKind::unknown;
            });
        std::optional<std::vector<std::pair<CoreKind, float>>> byKind;
        if (showable && load) {
            byKind = topology->loadByKind(load->perCore);
        }
        // Before the first reading the kind blocks appear without values, so the layout is already
        // the final one. With a reading that loadByKind() cannot split, control falls through to
        // the peak and core count below.
        if (showable && (!load || byKind)) {
            for (const auto& [kind, count] : counts) {
                std::optional<float> value;
                // The order of the blocks comes from kindCounts(); the averages are matched by
                // kind and not by position. A kind without an average keeps an empty value.
                if (byKind) {
                    for (const auto& [k, average] : *byKind) {
                        if (k == kind) {
                            value = average;
                        }
                    }
                }
                // Efficiency cores share the CPU hue at a lower opacity, which tells them apart
                // without a second colour.
                const double opacity =
                    kind == CoreKind::efficiency ? Theme::Chart::secondaryOpacity : 1.0;
                result.push_back({std::string(rawValue(kind)) + "-Cores",
                                  ValueTexts::percent(value), withOpacity(hue, opacity)});
            }
            result.push_back(peakItem);
            return result;
        }
    }
    result.push_back(peakItem);
    result.push_back(
        {"Cores",
         load ? std::to_string(load->perCore.size()) : std::string(DisplayValue::placeholderText),
         std::nullopt});
    return result;
}

}  // namespace

// The topology is passed separately because it is not part of a load reading; without it the
// figures fall back to the peak and the core count.
PopoverSpec spec(const CPUModel& model, ProcessesModel& processes,
                 const std::optional<CPUTopology>& topology, Theme::ChartPalette palette) {
    const auto& load = model.load();
    const DynamicColor hue = Theme::hue(palette, Theme::Metric::cpu);
    PopoverSpec spec;
    spec.title = "CPU";
    spec.hero = DisplayValue::fromFraction(load ? std::optional<float>(load->total) : std::nullopt);
    spec.heroCaption =
        "User " + ValueTexts::percent(load ? std::optional<float>(load->user) : std::nullopt) +
        " \xC2\xB7 System " +
        ValueTexts::percent(load ? std::optional<float>(load->system) : std::nullopt);
    spec.status = model.status();
    spec.unavailableReason = model.unavailableReason();
    spec.metric = Theme::Metric::cpu;
    // Loads are fractions, so the fixed scale of 1 puts full load at the top and keeps the height
    // comparable from one reading to the next.
    spec.chart =
        chartSettings({primary(model.feed().history(0), hue)}, LiveChart::Scale::fixed(1), 2, "CPU",
                      {std::string(DisplayValue::widestPercentText)}, LiveChart::percentFormat);
    spec.revision = model.revision();
    auto blocks = stats(load, topology, hue);
    // There are never fewer than three columns: the fallback's two blocks are laid out in three,
    // while three core kinds and the peak make four. The count is taken before `blocks` is moved
    // from on the next line.
    const int columns = std::max<int>(static_cast<int>(blocks.size()), 3);
    spec.stats = PopoverSpec::StatBlocks{std::move(blocks), columns};
    spec.list =
        ProcessList::list("Top Processes", processes.currentSnapshot(), identityOf(processes),
                          ProcessList::CPU{}, Theme::Layout::processRows);
    return spec;
}

}  // namespace CPUPopover

namespace MemoryPopover {

PopoverSpec spec(const MemoryModel& model, ProcessesModel& processes, Theme::ChartPalette palette) {
    const auto& usage = model.usage();
    PopoverSpec spec;
    spec.title = "Memory";
    spec.hero = DisplayValue::fromBytes(
        usage ? std::optional<double>(static_cast<double>(usage->used)) : std::nullopt,
        ByteScale::binary);
    // The caption and the pressure text need a reading, so both stay unset until there is one.
    if (usage) {
        spec.heroCaption =
            "of " + ValueTexts::bytes(static_cast<double>(usage->total), ByteScale::binary) +
            " used \xC2\xB7 Swap " +
            ValueTexts::bytes(static_cast<double>(usage->swapUsed), ByteScale::binary);
        spec.statusText = "Pressure " + std::string(memoryPressureName(usage->pressure));
    }
    spec.status = model.status();
    spec.unavailableReason = model.unavailableReason();
    spec.metric = Theme::Metric::memory;
    // The history holds fractions of the total, which can be labelled in bytes only once the total
    // is known; until then the labels are percentages.
    LiveChart::Format format = LiveChart::percentFormat;
    if (usage) {
        // The total is captured by value, so the function does not depend on the reading it came
        // from. A value of 0.5 with a total of 16 GiB is labelled as 8 GiB.
        format = [total = static_cast<double>(usage->total)](float value) {
            // A non-finite or negative value is labelled as zero bytes.
            const double fraction = std::isfinite(value) ? std::max<double>(value, 0) : 0;
            return ValueTexts::bytes(fraction * total, ByteScale::binary);
        };
    }
    spec.chart = chartSettings(
        {primary(model.feed().history(0), Theme::hue(palette, Theme::Metric::memory))},
        LiveChart::Scale::fixed(1), 2, "Memory used",
        {std::string(DisplayValue::widestPercentText)}, std::move(format));
    spec.revision = model.revision();

    PopoverSpec::MemoryStats stats;
    if (usage) {
        stats.bar = MemoryBar::segments(*usage, palette);
        stats.total = usage->total;
        stats.barAccessibilityValue = MemoryBar::accessibilityValue(stats.bar);
        auto legend = MemoryBar::legendItems(*usage, palette);
        // The legend is brought to exactly three entries to fill the three columns: further ones
        // are dropped, and a shorter list would be padded with empty ones.
        legend.resize(3);
        stats.blocks = {std::move(legend), 3};
    } else {
        // A single placeholder block stands in until the first reading, laid out in the same three
        // columns.
        stats.blocks = {{{"App", std::string(DisplayValue::placeholderText), std::nullopt}}, 3};
    }
    spec.stats = std::move(stats);
    spec.list = ProcessList::list(
        "Top Processes", processes.currentSnapshot(), identityOf(processes),
        ProcessList::Memory{usage ? std::optional<std::uint64_t>(usage->used) : std::nullopt},
        Theme::Layout::processRows);
    return spec;
}

}  // namespace MemoryPopover

namespace NetworkPopover {

namespace {
// Used both to cut the list and as its number of placeholder rows, so the two stay equal.
constexpr std::size_t maxInterfaceRows = 3;
}  // namespace

// Picks and words the interface lines, at most maxInterfaceRows of them. With two busy and two
// idle physical interfaces, the busy ones come first by traffic and the third line goes to the
// idle one whose name sorts first. Without a reading the result is empty, which spec() tells apart
// from a reading that has nothing to show.
std::vector<PopoverSpec::ListRow> interfaceRows(
    const std::optional<NetworkRates>& rates,
    const std::map<std::string, std::string>& displayNames) {
    std::vector<PopoverSpec::ListRow> rows;
    if (!rates) {
        return rows;
    }
    auto total = [](const InterfaceRate& rate) {
        return rate.receivedPerSecond + rate.sentPerSecond;
    };
    // The busiest first; then, while there is room, the idle interfaces that
    // count toward the totals, so an idle machine still shows its links
    // (an idle tunnel or bridge says nothing).
    std::vector<const InterfaceRate*> shown;
    for (const auto& rate : rates->interfaces) {
        if (total(rate) > 0) {
            shown.push_back(&rate);
        }
    }
    // The stable sort leaves interfaces with equal traffic in the order of the reading.
    std::stable_sort(shown.begin(), shown.end(),
                     [&](const auto* a, const auto* b) { return total(*a) > total(*b); });
    // Marks where the busy part ends, so it has to be taken before the idle interfaces are
    // appended; the second sort starts there and leaves the busy order alone.
    const std::size_t busyCount = shown.size();
    for (const auto& rate : rates->interfaces) {
        const bool counts =
            rate.kind == InterfaceKind::physical || rate.kind == InterfaceKind::peerToPeer;
        // This condition is the opposite of the one that picked the busy interfaces, so none is
        // listed twice.
        if (counts && total(rate) <= 0) {
            shown.push_back(&rate);
        }
    }
    // Idle interfaces have no traffic to rank them, so the name gives them an order that does not
    // depend on the reading.
    std::sort(shown.begin() + static_cast<std::ptrdiff_t>(busyCount), shown.end(),
              [](const auto* a, const auto* b) { return a->name < b->name; });
    // Cutting after both parts are in order drops idle interfaces first, and busy ones only when
    // there are more than three of them.
    if (shown.size() > maxInterfaceRows) {
        shown.resize(maxInterfaceRows);
    }
    for (const auto* rate : shown) {
        std::string name;
        // The tunnel check comes first, so a tunnel shows its interface name in brackets even when
        // displayNames has an entry for it.
        if (rate->kind == InterfaceKind::tunnel) {
            name = "VPN (" + rate->name + ")";
        } else if (auto found = displayNames.find(rate->name); found != displayNames.end()) {
            name = found->second;
        } else {
            name = rate->name;
        }
        rows.push_back(
            {rate->name, std::move(name),
             "\xE2\x86\x93" + ValueTexts::rate(rate->receivedPerSecond, ByteScale::decimal) +
                 "  \xE2\x86\x91" + ValueTexts::rate(rate->sentPerSecond, ByteScale::decimal),
             false, std::nullopt, std::nullopt});
    }
    return rows;
}

// The hero and the solid line show the download, while the upload appears as the second line and
// in the legend. No status is set here, so that field keeps its initial value.
PopoverSpec spec(const NetworkModel& model, Theme::ChartPalette palette,
                 const std::map<std::string, std::string>& displayNames) {
    const auto& rates = model.rates();
    const DynamicColor hue = Theme::hue(palette, Theme::Metric::network);
    PopoverSpec spec;
    spec.title = "Network";
    spec.hero = DisplayValue::fromByteRate(
        rates ? std::optional<double>(rates->receivedPerSecond) : std::nullopt, ByteScale::decimal);
    spec.heroCaption = "Download";
    spec.unavailableReason = model.unavailableReason();
    spec.metric = Theme::Metric::network;
    const auto& widest = DisplayValue::widestByteRateTexts();
    // Both directions share one hue, so the upload is set apart by a dashed line and a lower
    // opacity. The scale is automatic because a transfer rate, unlike a fraction, has no fixed
    // upper end.
    spec.chart = chartSettings(
        {primary(model.feed().history(0), hue),
         {&model.feed().history(1), withOpacity(hue, Theme::Chart::secondaryOpacity), false,
          std::vector<double>(Theme::Stroke::dash.begin(), Theme::Stroke::dash.end()), "Upload"}},
        LiveChart::Scale::automaticScale(), 2, "Download",
        std::vector<std::string>(widest.begin(), widest.end()),
        [](float value) { return ValueTexts::rate(value, ByteScale::decimal); });
    spec.revision = model.revision();
    // The legend carries the current upload rate, which the hero leaves out.
    spec.stats = PopoverSpec::Legend{
        {{"Upload",
          ValueTexts::rate(rates ? std::optional<double>(rates->sentPerSecond) : std::nullopt,
                           ByteScale::decimal),
          true}},
        hue};
    PopoverSpec::List list;
    list.title = "Interfaces";
    list.rows = interfaceRows(rates, displayNames);
    list.placeholderRows = static_cast<int>(maxInterfaceRows);
    // Without a reading yet the lines stay blank, as the hero reads "–".
    if (rates && list.rows.empty()) {
        list.emptyText = noActiveInterfacesText;
    }
    spec.list = std::move(list);
    return spec;
}

}  // namespace NetworkPopover

namespace BatteryPopover {

// The headline is the charge as a fraction, charted against a fixed scale of 1 like the CPU load.
// `processes` is used only for the energy list at the end.
PopoverSpec spec(const BatteryModel& model, ProcessesModel& processes,
                 Theme::ChartPalette palette) {
    const auto& battery = model.battery();
    PopoverSpec spec;
    spec.title = "Battery";
    spec.hero =
        DisplayValue::fromFraction(battery ? std::optional<float>(battery->charge) : std::nullopt);
    // The optional battery is passed on as it is, so the wording for a missing reading is left to
    // BatteryModel; statPairs() below is called the same way.
    spec.heroCaption = BatteryModel::timeRemainingText(battery);
    spec.status = model.status();
    // The state's name can be given only with a reading; without one the status text stays unset.
    if (battery) {
        spec.statusText = std::string(batteryStateName(battery->state));
    }
    spec.unavailableReason = model.unavailableReason();
    spec.metric = Theme::Metric::power;
    spec.chart =
        chartSettings({primary(model.feed().history(0), Theme::hue(palette, Theme::Metric::power))},
                      LiveChart::Scale::fixed(1), 5, "Battery",
                      {std::string(DisplayValue::widestPercentText)}, LiveChart::percentFormat);
    spec.revision = model.revision();
    spec.stats = PopoverSpec::StatBlocks{items(BatteryModel::statPairs(battery)), 4};
    // Where processes' energy is never measured the list would stay five
    // blank lines under its title for good, so there is none.
    if (LinuxProcessSource::measuresEnergy) {
        spec.list =
            ProcessList::list("Highest Energy", processes.currentSnapshot(), identityOf(processes),
                              ProcessList::Energy{}, Theme::Layout::processRows);
    }
    return spec;
}

}  // namespace BatteryPopover

}  // namespace quillmere
