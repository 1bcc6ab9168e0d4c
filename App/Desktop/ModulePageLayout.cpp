/*
 * Decides which blocks a module page shows, whether its hero row fits on one line, how far meters
 * and rings fill, and what is spoken for them. The functions keep no state: callers pass in
 * measured widths and readings and get back plain values. The width from heroesWidth is suited to
 * be the `heroes` argument of heroRowIsWide.
 */
#include "App/Desktop/ModulePageLayout.h"

#include <algorithm>
#include <cmath>

#include "App/Models/SpokenText.h"

namespace quillmere::ModulePageLayout {

std::string headerSymbol(const std::optional<std::string>& symbol, Theme::Metric metric) {
    return symbol ? *symbol : std::string(Theme::symbolName(metric));
}

Blocks blocks(const ModuleSummary& summary, const std::optional<std::vector<HeroItem>>& heroes,
              bool hasKeyFigures, bool hasChart) {
    Blocks result;
    // An unavailable module returns early with just the reason, even if heroes, key figures or a
    // chart were supplied.
    if (summary.unavailableReason) {
        result.unavailableReason = summary.unavailableReason;
        return result;
    }
    // A given but empty list shows no heroes; only an absent one falls back to the summary's
    // single hero.
    if (heroes) {
        result.heroes = *heroes;
    } else {
        result.heroes.push_back({std::nullopt, summary.hero, summary.caption});
    }
    result.keyFigures = hasKeyFigures;
    result.chart = hasChart;
    result.detail = true;
    return result;
}

double heroesWidth(const std::vector<double>& widths) {
    double total = 0;
    for (double width : widths) {
        total += width;
    }
    // Gaps lie between items, so three widths add two. The check also keeps the unsigned `size() -
    // 1` from wrapping on an empty list.
    if (widths.size() > 1) {
        total += heroSpacing * static_cast<double>(widths.size() - 1);
    }
    return total;
}

bool heroRowIsWide(double available, double heroes, std::optional<double> keyFiguresWidth) {
    double needed = heroes + heroSpacing + heroSpacerMinimum;
    if (keyFiguresWidth) {
        needed += heroSpacing + *keyFiguresWidth;
    }
    // An exact fit still counts as wide.
    return needed <= available;
}

double mainChartHeight(double viewportHeight, Theme::Density density) {
    return Theme::pageChartHeight(viewportHeight, density);
}

double meterFillWidth(double width, float fraction) {
    // NaN must be caught first, since clamp would pass it through. Otherwise a width of 200 gives
    // 50 at 0.25 and stays at 200 for 1.3.
    if (std::isnan(fraction)) {
        return 0;
    }
    return width * std::clamp(static_cast<double>(fraction), 0.0, 1.0);
}

double ringTrim(std::optional<float> fraction) {
    if (!fraction || std::isnan(*fraction)) {
        return 0;
    }
    return std::clamp(static_cast<double>(*fraction), 0.0, 1.0);
}

Spoken meterRowSpoken(const std::string& label, const std::string& value,
                      const std::optional<std::string>& detail,
                      const std::optional<std::string>& spokenLabel,
                      const std::optional<std::string>& spokenValue) {
    Spoken spoken{spokenLabel ? *spokenLabel : label, ""};
    // A spoken value replaces both the value and the detail, so the detail is joined in only
    // without one.
    if (spokenValue) {
        spoken.value = *spokenValue;
    } else if (detail) {
        spoken.value = joinSpoken({value, *detail});
    } else {
        spoken.value = value;
    }
    return spoken;
}

Spoken ringGaugeSpoken(const std::string& label, const std::string& title) {
    if (title.empty()) {
        return {label, ""};
    }
    // With a title, the title becomes the spoken label and the gauge's own label moves into the
    // value.
    return {title, label};
}

}  // namespace quillmere::ModulePageLayout
