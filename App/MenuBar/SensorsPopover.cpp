/*
 * Gathers what the sensors popover shows into one spec, from the sensors model's latest sample and
 * the process model's snapshot. The hero, caption and badge each have a fallback for a missing
 * headline or alert, so a spec comes out before the first reading too.
 */
#include "App/MenuBar/SensorsPopover.h"

#include "App/Models/ProcessList.h"
#include "App/Models/ProcessesModel.h"
#include "App/Models/SensorsModuleModel.h"
#include "App/Models/ThermalAlert.h"
#include "DesignSystem/Theme.h"

namespace quillmere::SensorsPopover {

PopoverSpec spec(const SensorsModuleModel& model, ProcessesModel& processes,
                 Theme::ChartPalette palette) {
    const auto& state = model.state();
    const auto headline = SensorsModuleModel::headline(state.sample);
    const auto alert = ThermalAlert::of(state.thermal);

    PopoverSpec spec;
    spec.title = "Sensors";
    spec.hero =
        headline ? DisplayValue::fromCelsius(headline->maximum) : DisplayValue::placeholder();
    if (headline) {
        spec.heroCaption = "Hottest: " + std::string(state.sample->groupTitle(headline->group));
    }
    spec.status = alert ? alert->level : StatusLevel::normal;
    if (alert) {
        spec.statusText = alert->sentence;
    }
    spec.unavailableReason = state.unavailableReason;
    spec.metric = Theme::Metric::sensors;

    LiveChart::Settings chart;
    // The series keeps the address of the feed's history, not a copy, so the sensors model's feed
    // has to outlive the spec and the chart made from it.
    chart.series = {{&model.sensorsModel()->feed().history(1),
                     Theme::hue(palette, Theme::Metric::sensors), true, std::nullopt,
                     std::nullopt}};
    chart.scale = LiveChart::Scale::fixed(chartMaximum);
    chart.style = LiveChart::Style::standard;
    chart.interval = 5;
    chart.metricName = "Hottest temperature";
    chart.windowSeconds = Theme::Chart::liveWindowSeconds;
    // The literal is split after the degree sign's bytes because C is a hexadecimal digit: written
    // in one piece, the escape would read as \xB0C, which does not fit a char.
    chart.widestLabels = {
        "188\xC2\xB0"
        "C"};
    chart.format = [](float value) {
        return DisplayValue::fromCelsius(static_cast<double>(value)).text();
    };
    spec.chart = std::move(chart);
    spec.revision = model.revision();

    std::vector<PopoverSpec::StatItem> items;
    for (const auto& pair : model.statPairs()) {
        items.push_back({pair.label, pair.value, std::nullopt});
    }
    spec.stats = PopoverSpec::StatBlocks{std::move(items), 2};
    spec.list = ProcessList::list(
        "Highest CPU", processes.currentSnapshot(),
        [&processes](const ProcessUsage& usage) { return processes.identity(usage); },
        ProcessList::CPU{}, Theme::Layout::processRows);
    return spec;
}

}  // namespace quillmere::SensorsPopover
