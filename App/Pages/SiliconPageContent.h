#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Desktop/SiliconPageStates.h"
#include "Core/StatusLevel.h"
#include "Providers/FanReading.h"
#include "Providers/SensorsSample.h"
#include "Providers/TemperatureSummary.h"

namespace quillmere {

// What the Power, Sensors and GPU pages put in their cards, decided apart
// from drawing: meter rows, footnotes, the thermal pill and the breakdown
// bar's geometry. The views add only colours and fonts.
namespace SiliconPageContent {

// One meter row's texts and fill; the view gives it the page's colour.
struct Meter {
    std::string label;
    std::string value;
    float fraction = 0;
    std::optional<std::string> detail;
    std::optional<std::string> spokenLabel;
    std::optional<std::string> spokenValue;

    friend bool operator==(const Meter&, const Meter&) = default;
};

// MARK: Power

// The page's summary: titled "Battery & Power" with a battery, "Power"
// without. It carries the feed's reason (made a whole sentence by
// `powerUnavailableText`) only when there is neither a battery nor a
// reading, so the page shows that sentence in place of a lone "–";
// otherwise the Power card shows the reason and the battery stays visible.
ModuleSummary powerSummary(const PowerPageState& state, bool hasBattery);
// The header's symbol: a battery on a machine with one, else a plug.
std::string powerSymbol(bool hasBattery);
// A feed's reason as the page shows it: for the reason this system's power
// and GPU sources give, followed by what would be shown and where it comes
// from, in one sentence; for the GPU's idle counter standing still, why that
// gives no figure; any other reason as it is.
std::string powerUnavailableText(const std::string& reason);
std::string gpuUnavailableText(const std::string& reason);
// "Power" with the summary's hero and caption; then, with a battery that can
// be read, "Battery" with its charge and its caption (else its status text).
std::vector<HeroItem> powerHeroes(const PowerPageState& state, bool hasBattery);

// The breakdown bar's segment widths in a bar `width` points wide: each
// value's share of the total less the 1-point gap, never below 0. A total
// that is not positive counts as 1, so an all-zero breakdown draws nothing.
std::vector<double> stackedBarWidths(const std::vector<double>& values, double width);
// "CPU 1.2 W, GPU 0.4 W": each segment's label, with its formatted value
// when there is a format.
std::string stackedBarSpokenValue(const std::vector<std::string>& labels,
                                  const std::vector<double>& values,
                                  const std::function<std::string(double)>& format);

// MARK: Sensors

// Under the temperatures of a chip whose profile's sensor map is not checked
// on this model. Without a profile the groups are the drivers' own labelled
// sensors and there is no note.
inline constexpr std::string_view unverifiedChipNote =
    "Sensor locations for this chip come from reference data that Quillmere has not verified "
    "on this model.";
// 110 °C fills a temperature meter.
inline constexpr double temperatureMeterCeiling = 110;

// A group's meter, titled as the sample names the group.
Meter temperatureMeter(const TemperatureSummary& summary, std::string_view title);
// One meter per group of the sample, in its order; none without one.
std::vector<Meter> temperatureMeters(const std::optional<SensorsSample>& sample);
// "Fan" alone for a single fan, else "Fan <index + 1>"; the fill is where the
// speed lies between the fan's limits (0 without them).
std::vector<Meter> fanMeters(const std::vector<FanReading>& fans);

// The thermal card's large state: the alert's level and text, else the
// level's title (no level), else "–" and the spoken "Unknown".
struct ThermalPill {
    std::optional<StatusLevel> level;
    std::string text;
    std::string spokenValue;

    friend bool operator==(const ThermalPill&, const ThermalPill&) = default;
};
ThermalPill thermalPill(const std::optional<ThermalStatus>& thermal);

// MARK: GPU

// The GPU card's meter: the driver's utilization in the accelerator
// fallback, otherwise the frequency against the peak.
Meter gpuMeter(const GPUPageState& state);
Meter neuralEngineMeter(const GPUPageState& state);
// Under the Neural Engine's rows: that the machine does not report it, then
// the power sampler's note, else the power feed's reason.
std::vector<std::string> neuralEngineNotes(const GPUPageState& state);

}  // namespace SiliconPageContent

}  // namespace quillmere
