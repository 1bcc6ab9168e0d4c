#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/ModuleSummary.h"
#include "Core/DisplayValue.h"
#include "DesignSystem/Density.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere {

// One large figure of a module page: an optional label over the value, an
// optional caption under it.
struct HeroItem {
    std::optional<std::string> label;
    DisplayValue value = DisplayValue::placeholder();
    std::optional<std::string> caption;
};

// The arithmetic and texts of the module page and the blocks its cards hold,
// apart from the drawing.
namespace ModulePageLayout {

inline constexpr std::string_view chartTitle = "Last 5 Minutes";
inline constexpr double heroSpacing = 24;        // between heroes, and around the spacer
inline constexpr double heroSpacerMinimum = 24;  // between heroes and key figures
inline constexpr double narrowHeroSpacing = 12;  // heroes above key figures
inline constexpr double heroFigureSpacing = 2;
inline constexpr double meterRowSpacing = 4;
inline constexpr double swatchedRowSpacing = 8;
inline constexpr double inlineNoticeSpacing = 12;
inline constexpr double inlineNoticeMaximumTextWidth = 784;

// The symbol of a page header: the page's own, else the metric's.
std::string headerSymbol(const std::optional<std::string>& symbol, Theme::Metric metric);

// What a module page shows under its header.
struct Blocks {
    std::optional<std::string> unavailableReason;  // when present, nothing else
    std::vector<HeroItem> heroes;
    bool keyFigures = false;
    bool chart = false;
    bool detail = false;
};

// With an unavailable reason only the notice card; otherwise the given heroes
// (none given: one unlabelled hero of the summary's value and caption; an
// empty list: no heroes), the key figures when there are any, the chart when
// there is one, and the detail.
Blocks blocks(const ModuleSummary& summary, const std::optional<std::vector<HeroItem>>& heroes,
              bool hasKeyFigures, bool hasChart);

// Whether the hero row fits side by side (heroes, a spacer of at least 24,
// the key figures) in `available` points; otherwise the key figures go below.
bool heroRowIsWide(double available, double heroesWidth, std::optional<double> keyFiguresWidth);

// The width of a row of heroes of the given widths, 24 points apart.
double heroesWidth(const std::vector<double>& widths);

// The main chart's height: 0.32 of the viewport, kept within 160 and 280
// points scaled by the density's chart factor.
double mainChartHeight(double viewportHeight, Theme::Density density);

// The filled width of a meter `width` points wide: the fraction clamped to
// 0...1 (no number fills nothing).
double meterFillWidth(double width, float fraction);

// The share of a ring gauge's circle that is stroked: clamped to 0...1, none
// when there is no fraction.
double ringTrim(std::optional<float> fraction);

struct Spoken {
    std::string label;
    std::string value;

    friend bool operator==(const Spoken&, const Spoken&) = default;
};

// A meter row read as one element: the spoken label, else the label; the
// spoken value, else "value, detail", else the value.
Spoken meterRowSpoken(const std::string& label, const std::string& value,
                      const std::optional<std::string>& detail,
                      const std::optional<std::string>& spokenLabel,
                      const std::optional<std::string>& spokenValue);

// A ring gauge read as one element: with an empty title its label is the
// gauge's label and it has no value; otherwise the title with the label as
// its value.
Spoken ringGaugeSpoken(const std::string& label, const std::string& title);

// An inline notice shows its button only with both a title and an action.
constexpr bool inlineNoticeHasButton(bool hasActionTitle, bool hasAction) {
    return hasActionTitle && hasAction;
}

}  // namespace ModulePageLayout

}  // namespace quillmere
