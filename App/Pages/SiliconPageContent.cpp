/*
 * Turns the page states and sensor readings into the texts, fill fractions and widths that the
 * Power, Sensors and GPU pages draw. These are free functions without shared state, so the same
 * input gives the same output and calls can come in any order. Absent readings travel as empty
 * optionals until the last step, where the text becomes a placeholder and the fill becomes 0. The
 * unavailable reasons of the sources are matched word for word and lengthened into full sentences.
 */
#include "App/Pages/SiliconPageContent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "App/Desktop/ModuleSummaries.h"
#include "App/Desktop/PageValueTexts.h"
#include "Providers/GPUProvider.h"
#include "Providers/LinuxGPUResidencySource.h"
#include "Providers/LinuxPowerSource.h"
#include "Providers/PowerProvider.h"

namespace quillmere {

namespace SiliconPageContent {

namespace {

using PageValueTexts::placeholder;

std::string rpmText(std::optional<double> rpm) {
    return DisplayValue::fromRPM(rpm).text();
}

// An absent fraction and a measured 0 stay apart here: the first gives the placeholder, the second
// a formatted zero.
std::string percentOf(std::optional<double> fraction) {
    if (!fraction) {
        return placeholder();
    }
    return DisplayValue::fromFraction(static_cast<float>(*fraction)).text();
}

}  // namespace

ModuleSummary powerSummary(const PowerPageState& state, bool hasBattery) {
    ModuleSummary out = state.summary();
    out.title = hasBattery ? "Battery & Power" : "Power";
    // The reason survives only with no battery, no power sample and a reason given. A battery or a
    // sample is enough to clear it, because the page then has something to show.
    if (!hasBattery && !state.power.sample && out.unavailableReason) {
        out.unavailableReason = powerUnavailableText(*out.unavailableReason);
    } else {
        out.unavailableReason.reset();
    }
    return out;
}

std::string powerSymbol(bool hasBattery) {
    return hasBattery ? "battery.100percent" : "powerplug";
}

// Both explanations hold for every machine the fixed reasons come from: the
// power source has no counter it may read (none, or root's only since Linux
// 5.10), the GPU sources found no driver that reports activity.
namespace {

// `reason` with `explanation` after it when it is one of the two fixed
// reasons of its source and provider; any other reason as it stands.
std::string explained(const std::string& reason, std::string_view sourceReason,
                      std::string_view providerReason, std::string_view explanation) {
    // The whole reason has to match. A source that changes its wording without changing its
    // constant would lose the explanation and show the bare reason.
    if (reason != sourceReason && reason != providerReason) {
        return reason;
    }
    return reason + ": " + std::string(explanation);
}

}  // namespace

std::string powerUnavailableText(const std::string& reason) {
    return explained(reason, LinuxPowerSource::unavailableReason, PowerProvider::unavailableReason,
                     "the power drawn by the processor, graphics and memory comes from the "
                     "kernel's energy counters (RAPL), which this computer does not have or lets "
                     "only root read.");
}

// The reason for a counter standing still is handled before the call to explained, which knows
// only the two fixed reasons and would pass this one on without an explanation.
std::string gpuUnavailableText(const std::string& reason) {
    // A driver that counts but whose idle counter stands still: the counter
    // is there, so the sentence for machines without one would be false.
    if (reason == LinuxGPUResidencySource::notUpdatingReason) {
        return reason +
               ": the graphics driver's idle counter has not moved since the last reading (the "
               "GPU's power saving may be off, or the GPU never rested), so how busy the GPU is "
               "cannot be measured.";
    }
    return explained(reason, LinuxGPUResidencySource::unavailableReason,
                     GPUProvider::unavailableReason,
                     "how busy the GPU is and its memory come from the Intel (i915, xe) and AMD "
                     "(amdgpu) graphics drivers, and none of them reports here.");
}

// The power figure comes first whether or not it could be read; the battery is added only when its
// own summary gives no unavailable reason, so the result has one or two entries.
std::vector<HeroItem> powerHeroes(const PowerPageState& state, bool hasBattery) {
    const ModuleSummary power = state.summary();
    std::vector<HeroItem> heroes{{"Power", power.hero, power.caption}};
    if (hasBattery) {
        const ModuleSummary battery = summary(state.battery);
        if (!battery.unavailableReason) {
            heroes.push_back(
                {"Battery", battery.hero, battery.caption ? battery.caption : battery.statusText});
        }
    }
    return heroes;
}

// Each segment gives up 1 point for the gap, the last one too. Values 3 and 1 in a width of 100
// give 100 × 3 / 4 − 1 = 74 and 100 × 1 / 4 − 1 = 24. The result has one width per value, in the
// same order, so segments can be matched with their labels by index.
std::vector<double> stackedBarWidths(const std::vector<double>& values, double width) {
    double total = 0;
    for (double value : values) {
        total += value;
    }
    // The negated comparison also catches a total that is not a number. The limit is the smallest
    // normal positive double, so the division below never has a zero or a vanishingly small
    // divisor.
    if (!(total > std::numeric_limits<double>::min())) {
        total = 1;
    }
    std::vector<double> widths;
    widths.reserve(values.size());
    for (double value : values) {
        const double w = width * value / total - 1;
        // A share of 1 point or less ends as 0 instead of a negative width, and so does a result
        // that is not a number.
        widths.push_back(w > 0 ? w : 0);
    }
    return widths;
}

// The labels lead the loop: a label without a value at its index is spoken alone, and values
// beyond the last label are left out. An empty format function leaves just the labels, joined by
// commas.
std::string stackedBarSpokenValue(const std::vector<std::string>& labels,
                                  const std::vector<double>& values,
                                  const std::function<std::string(double)>& format) {
    std::string out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += labels[i];
        if (format && i < values.size()) {
            out += " " + format(values[i]);
        }
    }
    return out;
}

std::vector<Meter> temperatureMeters(const std::optional<SensorsSample>& sample) {
    std::vector<Meter> meters;
    if (sample) {
        for (const auto& summary : sample->temperatures) {
            meters.push_back(temperatureMeter(summary, sample->groupTitle(summary.group)));
        }
    }
    return meters;
}

// The hottest reading sets both the value and the fill, while the average appears only in the
// detail and the spoken text. A maximum of 88 °C fills 88 / 110 = 0.8 of the meter.
Meter temperatureMeter(const TemperatureSummary& summary, std::string_view title) {
    const std::string group(title);
    const std::string maximum = DisplayValue::fromCelsius(summary.maximum).text();
    const std::string average = DisplayValue::fromCelsius(summary.average).text();
    Meter meter;
    meter.label = group;
    meter.value = maximum;
    // Above 110 °C the fraction passes 1; the meter clamps it when it draws.
    meter.fraction = static_cast<float>(summary.maximum / temperatureMeterCeiling);
    meter.detail = "avg " + average;
    meter.spokenLabel = group + " temperature";
    meter.spokenValue = "hottest " + maximum + ", average " + average;
    return meter;
}

std::vector<Meter> fanMeters(const std::vector<FanReading>& fans) {
    std::vector<Meter> meters;
    meters.reserve(fans.size());
    for (const auto& fan : fans) {
        Meter meter;
        // The number comes from the reading's own index, not from its place in the list, so a fan
        // keeps its name when another one is missing. Indexes 0 and 2 give "Fan 1" and "Fan 3".
        meter.label = fans.size() == 1 ? "Fan" : "Fan " + std::to_string(fan.index + 1);
        meter.value = rpmText(fan.rpm);
        // An unknown fraction draws an empty meter, while the speed beside it is still shown if it
        // was read.
        meter.fraction = static_cast<float>(fan.fraction().value_or(0));
        if (fan.maximumRPM) {
            meter.detail = "max " + rpmText(fan.maximumRPM);
        }
        meters.push_back(std::move(meter));
    }
    return meters;
}

// An alert takes precedence over the plain level, and only an alert fills in the status level. The
// dash for a missing status is spoken as "Unknown", since a dash says little when read aloud.
ThermalPill thermalPill(const std::optional<ThermalStatus>& thermal) {
    if (const auto alert = thermalAlert(thermal)) {
        return {alert->first, alert->second, alert->second};
    }
    if (!thermal) {
        return {std::nullopt, placeholder(), "Unknown"};
    }
    const std::string level(title(thermal->level));
    return {std::nullopt, level, level};
}

Meter gpuMeter(const GPUPageState& state) {
    const auto& sample = state.gpu.sample;
    Meter meter;
    // This branch reads through the sample directly, so it relies on the fallback being reported
    // only when there is a sample.
    if (state.usesAcceleratorFallback()) {
        const auto utilization =
            sample->accelerator ? sample->accelerator->deviceUtilization : std::nullopt;
        meter.label = "Utilization";
        meter.value = percentOf(utilization);
        meter.fraction = static_cast<float>(utilization.value_or(0));
        meter.spokenLabel = "GPU utilization";
        return meter;
    }
    const auto frequency = sample ? sample->frequencyMHz : std::nullopt;
    const auto peak = sample ? sample->maxFrequencyMHz : std::nullopt;
    meter.label = "Frequency";
    meter.value = DisplayValue::fromMegahertz(frequency).text();
    // A missing or zero peak would make the division meaningless, so the fill then stays at its
    // default of 0. A frequency of 900 against a peak of 1500 fills 0.6; a missing frequency
    // counts as 0.
    if (sample && peak && *peak > 0) {
        meter.fraction = static_cast<float>(frequency.value_or(0) / *peak);
    }
    // Built from the value text set above, so it has to follow that assignment.
    meter.detail = PageValueTexts::ofCeiling(meter.value, DisplayValue::fromMegahertz(peak).text());
    meter.spokenLabel = "GPU frequency";
    return meter;
}

Meter neuralEngineMeter(const GPUPageState& state) {
    const auto active = state.gpu.sample ? state.gpu.sample->neuralEngineActive : std::nullopt;
    Meter meter;
    meter.label = "Active";
    meter.value = percentOf(active);
    meter.fraction = static_cast<float>(active.value_or(0));
    meter.spokenLabel = "Neural Engine active";
    return meter;
}

// The two notes are independent, so the result can hold none, one or both. For the second, a note
// on the current power sample wins over the feed's reason.
std::vector<std::string> neuralEngineNotes(const GPUPageState& state) {
    std::vector<std::string> notes;
    if (!state.gpu.sample || !state.gpu.sample->neuralEngineActive) {
        notes.emplace_back("This computer does not report Neural Engine activity.");
    }
    if (state.power.sample && state.power.sample->note) {
        notes.push_back(*state.power.sample->note);
    } else if (state.power.unavailableReason) {
        notes.push_back(*state.power.unavailableReason);
    }
    return notes;
}

}  // namespace SiliconPageContent

}  // namespace quillmere
