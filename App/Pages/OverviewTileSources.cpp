#include "App/Pages/OverviewTileSources.h"

#include "App/Desktop/DesktopSession.h"
#include "App/Pages/ModuleChartSpecs.h"
#include "App/Pages/ModuleSummaries.h"
#include "App/Pages/ThermalAlert.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"
#include "Providers/TemperatureGroup.h"

namespace quillmere::OverviewTileSources {

namespace {

ChartSpec siliconChart(const MetricRingBuffer& history, DynamicColor hue, LiveChart::Scale scale,
                       double interval, std::string metricName, LiveChart::Format format,
                       std::vector<std::string> widestLabels) {
    LiveChart::Series series;
    series.history = &history;
    series.color = std::move(hue);
    series.isPrimary = true;
    ChartSpec out;
    out.series = {std::move(series)};
    out.scale = scale;
    out.interval = interval;
    out.metricName = std::move(metricName);
    out.format = std::move(format);
    out.widestLabels = std::move(widestLabels);
    return out;
}

std::string wattsText(float watts) {
    return DisplayValue::fromWatts(watts).text();
}

}  // namespace

std::string spokenText(const ModuleSummary& summary, const std::vector<StatPair>& stats,
                       bool withStatus) {
    std::vector<std::string> parts{summary.title, summary.hero.text()};
    if (summary.caption) {
        parts.push_back(*summary.caption);
    }
    if (withStatus && summary.status) {
        parts.push_back(summary.statusText
                            ? *summary.statusText
                            : std::string(Theme::label(Theme::status(*summary.status))));
    }
    for (const auto& stat : stats) {
        parts.push_back(stat.label + " " + stat.value);
    }
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += ", ";
        }
        out += part;
    }
    return out;
}

ModuleSummary gpuSummary(const GPUPageState& state) {
    ModuleSummary out;
    out.title = "GPU";
    const auto& sample = state.gpu.sample;
    const bool fallback = sample && !sample->activeResidency && sample->accelerator &&
                          sample->accelerator->deviceUtilization;
    if (const auto busy = sample ? sample->utilization() : std::nullopt) {
        out.hero = DisplayValue::fromFraction(static_cast<float>(*busy));
    }
    if (fallback) {
        out.caption = "Utilization";
    } else if (sample && sample->frequencyMHz) {
        out.caption = "Active at " + DisplayValue::fromMegahertz(sample->frequencyMHz).text();
    } else {
        out.caption = "Idle";
    }
    if (sample && sample->thermalLimitedFraction && *sample->thermalLimitedFraction > 0.05) {
        out.status = StatusLevel::elevated;
        out.statusText = "Thermally Limited";
    }
    out.unavailableReason = state.gpu.unavailableReason;
    return out;
}

ModuleSummary sensorsSummary(const SensorsPageState& state) {
    ModuleSummary out;
    out.title = "Sensors";
    if (const auto hottest =
            state.sensors.sample ? state.sensors.sample->hottest() : std::nullopt) {
        out.hero = DisplayValue::fromCelsius(hottest->maximum);
        out.caption = "Hottest: " + std::string(title(hottest->group));
    }
    if (const auto alert = ThermalAlert::of(state.thermal.sample)) {
        out.status = alert->level;
        out.statusText = alert->sentence;
    }
    // The thermal state can still be shown when the temperatures cannot.
    if (!state.thermal.sample) {
        out.unavailableReason = state.sensors.unavailableReason;
    }
    return out;
}

ModuleSummary powerSummary(const PowerPageState& state) {
    ModuleSummary out;
    out.title = "Power";
    if (const auto& sample = state.power.sample) {
        if (sample->system) {
            out.hero = DisplayValue::fromWatts(*sample->system);
            out.caption = "System power";
        } else if (const auto chip = sample->chip()) {
            out.hero = DisplayValue::fromWatts(*chip);
            out.caption = "Chip power";
        }
    }
    out.unavailableReason = state.power.unavailableReason;
    return out;
}

ModuleSummary summary(DashboardModule module, const DesktopSession& session) {
    switch (module) {
        case DashboardModule::cpu:
            return quillmere::summary(session.cpu->value());
        case DashboardModule::memory:
            return quillmere::summary(session.memory->value());
        case DashboardModule::network:
            return quillmere::summary(session.network->value());
        case DashboardModule::battery:
            return quillmere::summary(session.battery->value());
        case DashboardModule::gpu:
            return gpuSummary(session.gpu->value());
        case DashboardModule::sensors:
            return sensorsSummary(session.sensors->value());
        case DashboardModule::power:
            return powerSummary(session.power->value());
        case DashboardModule::disk:
            return session.disk->value().summary();
        case DashboardModule::insights:
        case DashboardModule::processes:
        case DashboardModule::cores:
            break;
    }
    ModuleSummary bare;
    bare.title = std::string(title(module));
    return bare;
}

ChartSpec chartSpec(DashboardModule module, const DesktopSession& session,
                    Theme::ChartPalette palette) {
    const ModuleModels& models = session.models();
    switch (module) {
        case DashboardModule::cpu:
        case DashboardModule::memory:
        case DashboardModule::network:
        case DashboardModule::battery:
        case DashboardModule::sensors:
            return modelChartSpec(module, models, session.memory->value(), false, palette);
        case DashboardModule::insights:
        case DashboardModule::processes:
        case DashboardModule::cores:
            return modelChartSpec(DashboardModule::cpu, models, session.memory->value(), false,
                                  palette);
        case DashboardModule::disk:
            return DiskPageState::chartSpec(models, palette);
        case DashboardModule::gpu: {
            const auto& gpu = session.gpu->value().gpu.sample;
            const bool fallback = gpu && !gpu->activeResidency && gpu->accelerator &&
                                  gpu->accelerator->deviceUtilization;
            return siliconChart(
                models.silicon.gpu->feed().history(0), Theme::hue(palette, Theme::Metric::gpu),
                LiveChart::Scale::fixed(1.0f), 2, fallback ? "GPU utilization" : "GPU active",
                percentText, {std::string(DisplayValue::widestPercentText)});
        }
        case DashboardModule::power:
            return siliconChart(
                models.silicon.power->feed().history(0), Theme::hue(palette, Theme::Metric::power),
                LiveChart::Scale::automaticScale(), 2, "Power", wattsText, {"88.8 W", "888 W"});
    }
    return modelChartSpec(DashboardModule::cpu, models, session.memory->value(), false, palette);
}

std::int64_t revision(DashboardModule module, const DesktopSession& session) {
    switch (module) {
        case DashboardModule::cpu:
        case DashboardModule::cores:
            return session.cpu->revision();
        case DashboardModule::memory:
            return session.memory->revision();
        case DashboardModule::network:
            return session.network->revision();
        case DashboardModule::battery:
            return session.battery->revision();
        case DashboardModule::gpu:
            return session.gpu->revision();
        case DashboardModule::sensors:
            return session.sensors->revision();
        case DashboardModule::power:
            return session.power->revision();
        case DashboardModule::disk:
            return session.disk->revision();
        case DashboardModule::processes:
            return session.processes->revision();
        case DashboardModule::insights:
            return session.insights ? session.insights->revision() : 0;
    }
    return 0;
}

}  // namespace quillmere::OverviewTileSources
