#pragma once

#include <string>
#include <string_view>

#include "Integration/MetricsSnapshot.h"

namespace quillmere {

// Writes a snapshot as a Prometheus text exposition (format 0.0.4): gauge
// families under "quillmere_", each with its help and type lines, only for
// the sections the snapshot holds. It never reads the process list or the
// insight headlines, so it cannot name a process.
namespace PrometheusEncoder {

inline constexpr std::string_view contentType = "text/plain; version=0.0.4; charset=utf-8";

std::string encode(const MetricsSnapshot& snapshot);

// How a sample value is written: a whole number below 1e15 in magnitude as a
// plain integer (negative zero as 0), anything else as the shortest decimal
// text that reads back as the same double. Only for finite values.
std::string formatValue(double value);

// A label value between its quotes: backslash, double quote and line feed
// escaped, in that order. Bytes that are not UTF-8 become U+FFFD, since the
// exposition is declared UTF-8 and a scraper refuses it otherwise.
std::string escapeLabelValue(std::string_view value);

}  // namespace PrometheusEncoder
}  // namespace quillmere
