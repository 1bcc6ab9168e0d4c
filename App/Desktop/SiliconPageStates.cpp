/*
 * Turns the latest GPU, sensor, thermal and power readings into what pages and cards show: rows of
 * label and text, key figures, summaries, notes and chart specifications. The page states only
 * read their feeds and build each result afresh. Small row methods are the base, and the summaries
 * and key figures reuse them, so a value keeps its label and format wherever it appears. Missing
 * readings travel as empty optionals into the formatters. On the GPU side usesAcceleratorFallback
 * decides between two sets of figures, and the methods there have to agree on it.
 */
#include "App/Desktop/SiliconPageStates.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "App/Desktop/ModuleSummaries.h"
#include "App/Desktop/PageValueTexts.h"
#include "App/Models/ModuleModels.h"
#include "App/Models/ThermalAlert.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

using PageValueTexts::field;
using PageValueTexts::percent;
using PageValueTexts::placeholder;

std::string watts(std::optional<double> value) {
    return DisplayValue::fromWatts(value).text();
}

std::string megahertz(std::optional<double> value) {
    return DisplayValue::fromMegahertz(value).text();
}

std::string celsius(std::optional<double> value) {
    return DisplayValue::fromCelsius(value).text();
}

std::string rpm(std::optional<double> value) {
    return DisplayValue::fromRPM(value).text();
}

std::string memory(std::optional<std::uint64_t> bytes) {
    // A missing count has to be caught here, because fromBytes is given a plain double. Zero bytes
    // is a reading and is formatted as one.
    if (!bytes) {
        return placeholder();
    }
    return DisplayValue::fromBytes(static_cast<double>(*bytes), ByteScale::binary).text();
}

KeyFigure figure(const PageRow& row) {
    // Figures made from rows have no colour; in powerRows the breakdown segments bring their own.
    return {row.label, row.value, std::nullopt};
}

std::string fanLabel(const FanReading& fan, std::size_t fanCount) {
    // A single fan gets no number, whatever its index. Otherwise the index counts from 0 and the
    // label from 1, so index 1 reads "Fan 2".
    if (fanCount == 1) {
        return "Fan";
    }
    return "Fan " + std::to_string(fan.index + 1);
}

DynamicColor powerHue(Theme::ChartPalette palette) {
    return Theme::hue(palette, Theme::Metric::power);
}

LiveChart::Series primarySeries(const MetricRingBuffer& history, DynamicColor hue) {
    LiveChart::Series series;
    // Only the address is kept, so the ring buffer must outlive the series and the chart
    // specification that holds it.
    series.history = &history;
    series.color = std::move(hue);
    series.isPrimary = true;
    return series;
}

}  // namespace

// MARK: - Thermal

std::optional<std::pair<StatusLevel, std::string>> thermalAlert(
    const std::optional<ThermalStatus>& thermal) {
    // One rule for the menu bar, the snapshot and the pages.
    const auto alert = ThermalAlert::of(thermal);
    if (!alert) {
        return std::nullopt;
    }
    return std::make_pair(alert->level, alert->sentence);
}

std::string throttlingText(const std::optional<ThermalStatus>& thermal) {
    // No reading gives a placeholder and not "No", which would claim that the machine is known to
    // run unthrottled.
    if (!thermal) {
        return placeholder();
    }
    if (!thermal->isThrottling) {
        return "No";
    }
    // A missing duration counts as 0 and so ends as a plain "Yes" below.
    const double seconds = thermal->limitedSeconds.value_or(0);
    // A duration that is no finite number, or too long to count in minutes,
    // says only that the machine throttles.
    if (!std::isfinite(seconds) ||
        seconds / 60 >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return "Yes";
    }
    // Minutes are cut, not rounded: 119 s gives 1 and 59 s gives 0, which reads as a plain "Yes".
    // The test above must come before the cast, since converting a double too large for the
    // integer is undefined. Its limit becomes 2^63 as a double, one more than the integer can
    // hold, hence >= and not >.
    const auto minutes = static_cast<std::int64_t>(std::trunc(seconds / 60));
    if (minutes < 1) {
        return "Yes";
    }
    return "Yes, for " + std::to_string(minutes) + " min";
}

// MARK: - GPU

bool GPUPageState::usesAcceleratorFallback() const {
    // True only for a reading that lacks the residency. Before the first reading it is false, so
    // the full set of rows shows; a residency of 0 is a value and does not count as missing.
    return gpu.sample && !gpu.sample->activeResidency;
}

ModuleSummary GPUPageState::summary() const {
    const auto& sample = gpu.sample;
    ModuleSummary out;
    out.title = "GPU";
    if (const auto busy = field(sample, [](const GPUSample& s) { return s.utilization(); })) {
        out.hero = DisplayValue::fromFraction(static_cast<float>(*busy));
    }
    // Without a sample this is empty, both while waiting and when the GPU is unavailable. The next
    // test gives only the waiting case a caption; in the other the reason speaks.
    out.caption = caption();
    if (!sample && !gpu.unavailableReason) {
        // No reading yet (the first one comes an interval after the lease):
        // the caption keeps its label over a placeholder, as the other
        // summaries do while they wait.
        out.caption = "Active at " + placeholder();
    }
    const auto limited = field(sample, [](const GPUSample& s) { return s.thermalLimitedFraction; });
    // A little limiting passes without a status: a fraction of 0.03 leaves it unset, 0.08 sets it.
    // A missing fraction leaves it unset too.
    if (limited && *limited > 0.05) {
        out.status = StatusLevel::elevated;
        out.statusText = "Thermally Limited";
    }
    out.unavailableReason = gpu.unavailableReason;
    out.stats = detailRows();
    // The rows of detailRows do not include the Neural Engine, so the summary adds its share at
    // the end.
    out.stats.push_back({"Neural Engine", percent(field(sample, [](const GPUSample& s) {
                             return s.neuralEngineActive;
                         }))});
    return out;
}

std::optional<std::string> GPUPageState::caption() const {
    if (!gpu.sample) {
        return std::nullopt;
    }
    // Has to come before the other tests: without a residency neither "Active" nor "Idle" can be
    // told, even if the sample carries a frequency.
    if (usesAcceleratorFallback()) {
        return "Utilization";
    }
    if (gpu.sample->frequencyMHz) {
        return "Active at " + megahertz(gpu.sample->frequencyMHz);
    }
    // Without a frequency a busy GPU is still busy: Intel's drivers give the
    // powered-on time but no residency per frequency, so "Idle" beside a
    // non-zero figure would be false.
    if (gpu.sample->activeResidency && *gpu.sample->activeResidency > 0) {
        return "Active";
    }
    // Reached with a residency of 0 and no frequency; a residency of 0.4 without a frequency has
    // already returned "Active".
    return "Idle";
}

PageRow GPUPageState::activeRow() const {
    return {"Active",
            percent(field(gpu.sample, [](const GPUSample& s) { return s.activeResidency; }))};
}

PageRow GPUPageState::utilizationRow() const {
    // Two lookups, one inside the other: no sample, no driver statistics and statistics without a
    // utilization all come out as the same missing value.
    return {"Utilization", percent(field(gpu.sample, [](const GPUSample& s) {
                return field(s.accelerator,
                             [](const GPUAcceleratorStatistics& a) { return a.deviceUtilization; });
            }))};
}

PageRow GPUPageState::thermalLimitingRow() const {
    return {
        "Thermal Limiting",
        percent(field(gpu.sample, [](const GPUSample& s) { return s.thermalLimitedFraction; }))};
}

std::vector<PageRow> GPUPageState::memoryRows() const {
    // Without driver statistics there are no memory rows at all. With them both rows appear, and
    // memory() puts a placeholder where a single figure is missing.
    if (!gpu.sample || !gpu.sample->accelerator) {
        return {};
    }
    const auto& accelerator = *gpu.sample->accelerator;
    // The order matters to kpis, which takes the first row as its memory figure.
    return {{"Memory in Use", memory(accelerator.memoryInUse)},
            {"Memory Allocated", memory(accelerator.memoryAllocated)}};
}

std::vector<PageRow> GPUPageState::detailRows() const {
    const auto& sample = gpu.sample;
    std::vector<PageRow> rows;
    // In the fallback, utilization alone stands for the GPU's activity. Otherwise Active leads,
    // and Utilization joins it only when the driver gives statistics. With no sample the second
    // branch runs, so the list is Active, Frequency, Peak Frequency, Thermal Limiting and Power.
    if (usesAcceleratorFallback()) {
        rows.push_back(utilizationRow());
    } else {
        rows.push_back(activeRow());
        if (sample && sample->accelerator) {
            rows.push_back(utilizationRow());
        }
        rows.push_back({"Frequency", megahertz(field(sample, [](const GPUSample& s) {
                            return s.frequencyMHz;
                        }))});
        rows.push_back({"Peak Frequency", megahertz(field(sample, [](const GPUSample& s) {
                            return s.maxFrequencyMHz;
                        }))});
        rows.push_back(thermalLimitingRow());
    }
    for (auto& row : memoryRows()) {
        // The vector being walked is a temporary that lives until the loop ends, so its rows can
        // be moved out.
        rows.push_back(std::move(row));
    }
    // Power comes from its own feed and can have a figure while the GPU sample is missing, or the
    // other way round.
    rows.push_back(
        {"Power", watts(field(power.sample, [](const PowerSample& p) { return p.gpu; }))});
    return rows;
}

std::vector<PageRow> GPUPageState::cardRows() const {
    std::vector<PageRow> rows = detailRows();
    if (usesAcceleratorFallback()) {
        // In the fallback caption() already calls the main figure "Utilization", so the row would
        // repeat it. It is found by its label, which must stay the same as in utilizationRow.
        std::erase_if(rows, [](const PageRow& row) { return row.label == "Utilization"; });
    }
    return rows;
}

std::optional<std::string> GPUPageState::note() const {
    if (usesAcceleratorFallback()) {
        return "Frequency and thermal limiting are not available on this computer, so the GPU "
               "figure is the driver's utilization.";
    }
    // Past the first test a sample has a residency; if it has a driver utilization too, two
    // different percentages stand side by side and need explaining. With only one of them there is
    // no note.
    if (gpu.sample && gpu.sample->accelerator && gpu.sample->accelerator->deviceUtilization) {
        return "Active is the time the GPU was powered on; Utilization is how busy the GPU "
               "driver says it was.";
    }
    return std::nullopt;
}

std::vector<PageRow> GPUPageState::neuralEngineRows() const {
    // The share comes from the GPU reading and the watts from the power reading, so either can be
    // missing alone.
    return {
        {"Active",
         percent(field(gpu.sample, [](const GPUSample& s) { return s.neuralEngineActive; }))},
        {"Power", watts(field(power.sample, [](const PowerSample& p) { return p.neuralEngine; }))}};
}

std::vector<KeyFigure> GPUPageState::kpis() const {
    const PageRow powerRow{"Power",
                           watts(field(power.sample, [](const PowerSample& p) { return p.gpu; }))};
    std::vector<KeyFigure> out;
    // The fallback gives one or two figures: memory in use if the driver reports statistics, then
    // power. The other path gives four, with or without a sample.
    if (usesAcceleratorFallback()) {
        const auto memory = memoryRows();
        if (!memory.empty()) {
            out.push_back(figure(memory.front()));
        }
        out.push_back(figure(powerRow));
        return out;
    }
    const auto& sample = gpu.sample;
    const PageRow frequency{
        "Frequency", megahertz(field(sample, [](const GPUSample& s) { return s.frequencyMHz; }))};
    // Utilization takes a place when there are driver statistics; without them Peak Frequency
    // fills the fourth.
    if (sample && sample->accelerator) {
        out.push_back(figure(utilizationRow()));
        out.push_back(figure(frequency));
    } else {
        out.push_back(figure(frequency));
        out.push_back(figure({"Peak Frequency", megahertz(field(sample, [](const GPUSample& s) {
                                  return s.maxFrequencyMHz;
                              }))}));
    }
    out.push_back(figure(thermalLimitingRow()));
    out.push_back(figure(powerRow));
    return out;
}

// MARK: - Sensors

ModuleSummary SensorsPageState::summary() const {
    ModuleSummary out;
    out.title = "Sensors";
    const auto hottest = field(sensors.sample, [](const SensorsSample& s) { return s.hottest(); });
    // A reading without any hottest group matches neither branch and leaves both hero and caption
    // unset. The branch relies on hottest coming from a sample, which it then reads without a
    // test.
    if (hottest) {
        out.hero = DisplayValue::fromCelsius(hottest->maximum);
        out.caption = "Hottest: " + std::string(sensors.sample->groupTitle(hottest->group));
    } else if (!sensors.sample && !sensors.unavailableReason) {
        // No reading yet: the first one comes an interval after the lease
        // (5 s on the overview). The caption keeps its label over a
        // placeholder, as the other summaries do while they wait, so a lone
        // dash does not read as a machine without sensors.
        out.caption = "Hottest: " + placeholder();
    }
    if (const auto alert = thermalAlert(thermal.sample)) {
        out.status = alert->first;
        out.statusText = alert->second;
    }
    // The thermal state can still be shown when the sensors cannot.
    if (!thermal.sample) {
        out.unavailableReason = sensors.unavailableReason;
    }
    const auto temperatures = temperatureRows();
    // At most the first three groups, in the order of the reading; nothing is sorted here. Fewer
    // groups give fewer rows, and a machine with several fans shows only its first.
    for (std::size_t i = 0; i < temperatures.size() && i < 3; ++i) {
        out.stats.push_back(temperatures[i]);
    }
    const auto fans = fanRows();
    if (!fans.empty()) {
        out.stats.push_back(fans.front());
    }
    return out;
}

std::vector<PageRow> SensorsPageState::temperatureRows() const {
    std::vector<PageRow> rows;
    if (sensors.sample) {
        for (const auto& summary : sensors.sample->temperatures) {
            // Each group is represented by its highest temperature. The title is copied into the
            // row, so the row does not depend on the sample's lifetime.
            rows.push_back(
                {std::string(sensors.sample->groupTitle(summary.group)), celsius(summary.maximum)});
        }
    }
    return rows;
}

std::vector<PageRow> SensorsPageState::fanRows() const {
    std::vector<PageRow> rows;
    if (sensors.sample) {
        const auto& fans = sensors.sample->fans;
        for (const auto& fan : fans) {
            rows.push_back({fanLabel(fan, fans.size()), rpm(fan.rpm)});
        }
    }
    return rows;
}

std::vector<KeyFigure> SensorsPageState::kpis() const {
    // Gives one to three figures: the thermal state, then at most two fans. Taking front() needs
    // no test, because thermalRows returns its three rows even without a reading.
    std::vector<KeyFigure> out{figure(thermalRows().front())};
    const auto fans = fanRows();
    for (std::size_t i = 0; i < fans.size() && i < 2; ++i) {
        out.push_back(figure(fans[i]));
    }
    return out;
}

std::vector<PageRow> SensorsPageState::thermalRows() const {
    const auto& status = thermal.sample;
    // The pressure can be missing from a reading that has a level, so it gets its own placeholder.
    const auto pressure = field(status, [](const ThermalStatus& t) { return t.pressure; });
    return {
        {"Thermal State", status ? std::string(title(status->level)) : placeholder()},
        {"Thermal Pressure", pressure ? std::string(title(*pressure)) : placeholder()},
        {"Throttling", throttlingText(status)},
    };
}

// MARK: - Power

ModuleSummary PowerPageState::summary() const {
    const auto& sample = power.sample;
    ModuleSummary out;
    out.title = "Power";
    if (sample) {
        // The whole machine's figure comes first, and the chip's stands in only when that is
        // missing. The caption changes with it, since the two measure different things. A sample
        // with neither leaves both unset.
        if (sample->system) {
            out.hero = DisplayValue::fromWatts(sample->system);
            out.caption = "System power";
        } else if (const auto chip = sample->chip()) {
            out.hero = DisplayValue::fromWatts(chip);
            out.caption = "Chip power";
        }
    } else if (!power.unavailableReason) {
        // No reading yet. Whether the figure will be the whole machine's or
        // the chip's is known only from the first reading, so the caption
        // names neither and keeps a placeholder, as the other summaries do
        // while they wait.
        out.caption = "Power draw " + placeholder();
    }
    out.unavailableReason = power.unavailableReason;
    // These four rows stand even without a reading, so the list keeps its length while figures
    // come and go.
    out.stats = {
        {"CPU", watts(field(sample, [](const PowerSample& p) { return p.cpu; }))},
        {"GPU", watts(field(sample, [](const PowerSample& p) { return p.gpu; }))},
        {"Neural Engine",
         watts(field(sample, [](const PowerSample& p) { return p.neuralEngine; }))},
        {"System", watts(field(sample, [](const PowerSample& p) { return p.system; }))},
    };
    return out;
}

std::vector<PowerPageState::Segment> PowerPageState::breakdown(Theme::ChartPalette palette) const {
    std::vector<Segment> out;
    if (!power.sample) {
        return out;
    }
    const auto& sample = *power.sample;
    const DynamicColor hue = powerHue(palette);
    const auto& opacity = Theme::Chart::segmentOpacities;
    // The position in this table picks the opacity, so a part that is missing does not shift the
    // shades of the others: without a GPU figure the Neural Engine still takes the third. The
    // opacity table must have an entry for each part.
    const std::pair<const char*, std::optional<double>> parts[] = {
        {"CPU", sample.cpu},
        {"GPU", sample.gpu},
        {"Neural Engine", sample.neuralEngine},
        {"Memory", sample.dram}};
    double sum = 0;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        if (parts[i].second) {
            out.push_back({parts[i].first, *parts[i].second, withOpacity(hue, opacity[i])});
            sum += *parts[i].second;
        }
    }
    if (sample.system) {
        // Only parts that were measured are in the sum, so a missing one ends up in the rest. CPU
        // 6, GPU 3 and memory 1 with a system figure of 18 leave 8; with a system figure of 9 the
        // difference is -1 and is listed as 0.
        const double rest = *sample.system - sum;
        // A whole-machine figure below its measured parts (the counters are
        // read at slightly different moments) still lists the rest, as 0.
        out.push_back({"Rest of System", rest > 0 ? rest : 0, Theme::Chart::freeSegmentColor()});
    }
    return out;
}

std::vector<KeyFigure> PowerPageState::powerRows(Theme::ChartPalette palette) const {
    std::vector<KeyFigure> out;
    if (!power.sample) {
        return out;
    }
    const auto& sample = *power.sample;
    if (sample.system) {
        out.push_back({"System", watts(sample.system), std::nullopt});
    }
    if (const auto chip = sample.chip()) {
        out.push_back({"Chip", watts(chip), std::nullopt});
    }
    // The colour is the one of the segment, so these rows can be matched to the breakdown. The
    // palette matters only here; the texts do not depend on it.
    for (const auto& segment : breakdown(palette)) {
        out.push_back({segment.label, watts(segment.watts), segment.color});
    }
    // The cluster figures are listed after the breakdown without a colour, as they are no segments
    // of it and do not enter its sum.
    if (sample.performanceClusters) {
        out.push_back({"Performance Clusters", watts(sample.performanceClusters), std::nullopt});
    }
    if (sample.efficiencyCluster) {
        out.push_back({"Efficiency Cluster", watts(sample.efficiencyCluster), std::nullopt});
    }
    return out;
}

// MARK: - Charts

ChartSpec siliconChartSpec(DashboardModule module, const ModuleModels& models,
                           const GPUPageState& gpu, bool detailed, Theme::ChartPalette palette) {
    // Picks the histories for the module and passes them to the overload below, which needs no
    // models. For the GPU, history 0 is the main curve and history 1 the Neural Engine's. The
    // result points into the feeds' histories, so the models must outlive it.
    switch (module) {
        case DashboardModule::gpu:
            return siliconChartSpec(module, models.silicon.gpu->feed().history(0),
                                    &models.silicon.gpu->feed().history(1), gpu, detailed, palette);
        case DashboardModule::power:
            return siliconChartSpec(module, models.silicon.power->feed().history(0), nullptr, gpu,
                                    detailed, palette);
        default:
            return siliconChartSpec(DashboardModule::sensors,
                                    models.silicon.sensors->feed().history(0), nullptr, gpu,
                                    detailed, palette);
    }
}

ChartSpec siliconChartSpec(DashboardModule module, const MetricRingBuffer& first,
                           const MetricRingBuffer* neuralEngine, const GPUPageState& gpu,
                           bool detailed, Theme::ChartPalette palette) {
    ChartSpec out;
    switch (module) {
        case DashboardModule::gpu: {
            const DynamicColor hue = Theme::hue(palette, Theme::Metric::gpu);
            out.series = {primarySeries(first, hue)};
            out.scale = LiveChart::Scale::fixed(1.0f);
            out.interval = 2;
            // Named after the measure in use, because in the fallback the figure is the driver's
            // utilization and not the active time.
            out.metricName = gpu.usesAcceleratorFallback() ? "GPU utilization" : "GPU active";
            out.format = percentText;
            out.widestLabels = {std::string(DisplayValue::widestPercentText)};
            // The second curve needs the detailed chart, its history and a Neural Engine value in
            // the latest sample. Past values alone do not bring it up. The legend is set only
            // here, so a chart with one curve has none.
            if (detailed && neuralEngine && gpu.gpu.sample && gpu.gpu.sample->neuralEngineActive) {
                const DynamicColor faded = withOpacity(hue, Theme::Chart::secondaryOpacity);
                LiveChart::Series neural;
                neural.history = neuralEngine;
                neural.color = faded;
                neural.dash =
                    std::vector<double>(Theme::Stroke::dash.begin(), Theme::Stroke::dash.end());
                neural.name = "Neural Engine";
                out.series.push_back(std::move(neural));
                // The colours and the dashed flag repeat those of the two series and have to
                // change together with them.
                out.legend = {{"GPU", hue, false}, {"Neural Engine", faded, true}};
            }
            return out;
        }
        case DashboardModule::power:
            out.series = {primarySeries(first, powerHue(palette))};
            out.scale = LiveChart::Scale::automaticScale();
            out.interval = 2;
            out.metricName = "Power";
            out.format = [](float value) { return DisplayValue::fromWatts(value).text(); };
            out.widestLabels = {"88.8 W", "888 W"};
            return out;
        // Every module other than GPU and power is drawn as the sensors chart, just as the
        // overload above chooses the sensors' history for them.
        default:
            out.series = {primarySeries(first, Theme::hue(palette, Theme::Metric::sensors))};
            // A fixed scale, unlike the power chart's, keeps a given temperature at the same
            // height whatever the other readings are.
            out.scale = LiveChart::Scale::fixed(110.0f);
            out.interval = 5;
            out.metricName = "Hottest temperature";
            out.format = [](float value) { return DisplayValue::fromCelsius(value).text(); };
            out.widestLabels = {"188°C"};
            return out;
    }
}

}  // namespace quillmere
