/*
 * Builds the live chart description for a dashboard module from the history buffers of its feed.
 * The module picks the feed, colour, scale, interval and value formatter; small helpers then turn
 * buffers into series and gather the parts into one ChartSpec. Only the chosen module's model is
 * dereferenced, so that one must be present.
 */
#include "App/Pages/ModuleChartSpecs.h"

#include "App/Desktop/ModuleSummaries.h"
#include "App/Models/PopoverSpec.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Stores the buffer's address rather than a copy, so the series refers to whatever the feed's
// buffer holds when it is read.
LiveChart::Series primary(const MetricRingBuffer& history, DynamicColor hue) {
    LiveChart::Series series;
    series.history = &history;
    series.color = std::move(hue);
    series.isPrimary = true;
    return series;
}

// Uses the module's own hue at reduced opacity, so companion lines stay related to the primary
// one; `dashed` tells apart two that share this faded colour.
LiveChart::Series secondary(const MetricRingBuffer& history, const DynamicColor& hue, bool dashed,
                            std::string name) {
    LiveChart::Series series;
    series.history = &history;
    series.color = withOpacity(hue, Theme::Chart::secondaryOpacity);
    if (dashed) {
        series.dash = std::vector<double>(Theme::Stroke::dash.begin(), Theme::Stroke::dash.end());
    }
    series.name = std::move(name);
    return series;
}

ChartSpec spec(std::vector<LiveChart::Series> series, LiveChart::Scale scale, double interval,
               std::string metricName, LiveChart::Format format,
               std::vector<std::string> widestLabels) {
    ChartSpec out;
    out.series = std::move(series);
    out.scale = scale;
    out.interval = interval;
    out.metricName = std::move(metricName);
    out.format = std::move(format);
    out.widestLabels = std::move(widestLabels);
    return out;
}

}  // namespace

ChartSpec modelChartSpec(DashboardModule module, const ModuleModels& models,
                         const MemoryPageState& memory, bool detailed,
                         Theme::ChartPalette palette) {
    const std::vector<std::string> percentWidest{std::string(DisplayValue::widestPercentText)};
    switch (module) {
        case DashboardModule::cpu: {
            const DynamicColor hue = Theme::hue(palette, Theme::Metric::cpu);
            const auto& feed = models.cpu->feed();
            // The short form has a single line and therefore returns without a legend.
            if (!detailed) {
                return spec({primary(feed.history(0), hue)}, LiveChart::Scale::fixed(1.0f), 2,
                            "CPU", percentText, percentWidest);
            }
            // The feed's histories are read by position: 0 is the total, 1 user and 2 system. The
            // names and the legend below depend on that order.
            auto out =
                spec({primary(feed.history(0), hue), secondary(feed.history(1), hue, false, "User"),
                      secondary(feed.history(2), hue, true, "System")},
                     LiveChart::Scale::fixed(1.0f), 2, "CPU", percentText, percentWidest);
            // The same opacity as in secondary(), so that the legend entries match the lines they
            // describe.
            const DynamicColor faded = withOpacity(hue, Theme::Chart::secondaryOpacity);
            out.legend = {{"Total", hue, false}, {"User", faded, false}, {"System", faded, true}};
            return out;
        }
        case DashboardModule::memory: {
            // Without a usage reading the total stays empty, and the formatter is handed that
            // empty value instead of a made-up size.
            const std::optional<double> total =
                memory.usage ? std::optional<double>(static_cast<double>(memory.usage->total))
                             : std::nullopt;
            return spec({primary(models.memory->feed().history(0),
                                 Theme::hue(palette, Theme::Metric::memory))},
                        LiveChart::Scale::fixed(1.0f), 2, "Memory used",
                        [total](float value) { return usedBytesText(value, total); },
                        {"88.8 GB", "888 GB"});
        }
        case DashboardModule::network: {
            const DynamicColor hue = Theme::hue(palette, Theme::Metric::network);
            const auto& feed = models.network->feed();
            const auto& widest = DisplayValue::widestByteRateTexts();
            // Throughput has no natural full mark like the 1.0 of a share, so this chart scales
            // automatically. Download is the solid primary line and upload the dashed, faded one,
            // and the legend repeats both styles.
            auto out = spec(
                {primary(feed.history(0), hue), secondary(feed.history(1), hue, true, "Upload")},
                LiveChart::Scale::automaticScale(), 2, "Download",
                [](float value) {
                    return DisplayValue::fromByteRate(value, ByteScale::decimal).text();
                },
                std::vector<std::string>(widest.begin(), widest.end()));
            out.legend = {{"Download", hue, false},
                          {"Upload", withOpacity(hue, Theme::Chart::secondaryOpacity), true}};
            return out;
        }
        case DashboardModule::battery:
            return spec({primary(models.battery->feed().history(0),
                                 Theme::hue(palette, Theme::Metric::power))},
                        LiveChart::Scale::fixed(1.0f), 5, "Battery", percentText, percentWidest);
        // Every module without a case of its own lands here, so a newly added module shows the
        // sensor feed's first history on a fixed scale of 110 until it gets its own case.
        default:
            return spec({primary(models.silicon.sensors->feed().history(0),
                                 Theme::hue(palette, Theme::Metric::sensors))},
                        LiveChart::Scale::fixed(110.0f), 5, "Hottest temperature",
                        [](float value) { return DisplayValue::fromCelsius(value).text(); },
                        {"188°C"});
    }
}

}  // namespace quillmere
