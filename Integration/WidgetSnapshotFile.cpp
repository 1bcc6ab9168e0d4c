/*
 * Converts the widget's hand-over file and its trend data to and from JSON. Writing and reading
 * use the same keys, so a renamed key has to change on both sides. Non-finite numbers stop the
 * writing, and values that are not objects stop the reading, with an exception.
 */
#include "Integration/WidgetSnapshotFile.h"

#include <utility>

#include "Integration/MetricsSnapshotJSON.h"
#include "Platform/StrictJSON.h"

namespace quillmere {

using json_coding::Json;
using json_coding::optional;
using json_coding::required;
using json_coding::requireObject;
using json_coding::setOptional;

// In the initialisers the name inside the parentheses is the parameter, not the field, so
// redacted() runs on the caller's snapshot, and the moves take from the constructor's own copies.
WidgetSnapshotFile::WidgetSnapshotFile(const MetricsSnapshot& snapshot, double writtenAt,
                                       std::optional<WidgetTrends> trends,
                                       std::optional<std::string> chartPalette)
    : snapshot(snapshot.redacted()),
      writtenAt(writtenAt),
      trends(std::move(trends)),
      chartPalette(std::move(chartPalette)) {}

Json toJSON(const WidgetTrendSeries& series) {
    Json levels = Json::array();
    for (auto level : series.levels) {
        levels.push_back(level);
    }
    Json object = Json::object();
    object["levels"] = std::move(levels);
    object["maximum"] = json_coding::number(series.maximum);
    return object;
}

Json toJSON(const WidgetTrends& trends) {
    Json object = Json::object();
    setOptional(object, "cpu", trends.cpu);
    setOptional(object, "memory", trends.memory);
    setOptional(object, "network", trends.network);
    setOptional(object, "power", trends.power);
    return object;
}

Json toJSON(const WidgetSnapshotFile& file) {
    Json object = Json::object();
    setOptional(object, "chartPalette", file.chartPalette);
    // Written as it stands: redaction takes place in the constructor, so a snapshot assigned to
    // the field directly would skip it.
    object["snapshot"] = toJSON(file.snapshot);
    setOptional(object, "trends", file.trends);
    object["writtenAt"] = json_coding::number(file.writtenAt);
    return object;
}

void fromJSON(const Json& value, WidgetTrendSeries& series) {
    requireObject(value, "a trend series");
    // Fills series in place, so a bad maximum throws after levels has been replaced; drop the
    // series on failure.
    series.levels = required<std::vector<std::uint8_t>>(value, "levels");
    series.maximum = required<double>(value, "maximum");
}

void fromJSON(const Json& value, WidgetTrends& trends) {
    // The four series are optional, so no required field below would expose a value of the wrong
    // type.
    requireObject(value, "the trends");
    trends.cpu = optional<WidgetTrendSeries>(value, "cpu");
    trends.memory = optional<WidgetTrendSeries>(value, "memory");
    trends.network = optional<WidgetTrendSeries>(value, "network");
    trends.power = optional<WidgetTrendSeries>(value, "power");
}

void fromJSON(const Json& value, WidgetSnapshotFile& file) {
    requireObject(value, "the widget file");
    // Decoded into a local and moved at the end, so a throw halfway leaves the caller's file
    // unchanged.
    WidgetSnapshotFile decoded;
    decoded.chartPalette = optional<std::string>(value, "chartPalette");
    decoded.snapshot = required<MetricsSnapshot>(value, "snapshot");
    decoded.trends = optional<WidgetTrends>(value, "trends");
    decoded.writtenAt = required<double>(value, "writtenAt");
    file = std::move(decoded);
}

}  // namespace quillmere
