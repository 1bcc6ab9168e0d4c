/*
 * Builds live chart settings field by field from a page's description plus the caller's window and
 * style; a new chart field must be assigned here too.
 */
#include "App/Desktop/ChartSpec.h"

namespace quillmere {

LiveChart::Settings ChartSpec::settings(double windowSeconds, LiveChart::Style style) const {
    LiveChart::Settings result;
    result.series = series;
    result.thresholds = thresholds;
    result.scale = scale;
    result.style = style;
    result.interval = interval;
    result.format = format;
    result.metricName = metricName;
    result.windowSeconds = windowSeconds;
    result.widestLabels = widestLabels;
    return result;
}

}  // namespace quillmere
