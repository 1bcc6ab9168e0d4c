#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Integration/MetricsSnapshot.h"
#include "Integration/SnapshotSection.h"

namespace quillmere {

// A snapshot and its numbers as plain text for people. Every function is
// total: a number that is not finite reads as "?".
namespace SnapshotText {

// One aligned row per part of the snapshot, each ending in a line feed.
std::string status(const MetricsSnapshot& snapshot);

// One line for one section; nothing when the snapshot lacks the section,
// and always nothing for the insights and processes sections.
std::optional<std::string> value(const MetricsSnapshot& snapshot, SnapshotSection section);

std::string percent(double fraction);  // "46%"
std::string bytes(double count);       // binary steps: "1.50 KB"
std::string rate(double perSecond);    // decimal steps: "1.00 kB/s"
std::string watts(double watts);       // "12.3 W", "100 W"

// The text with every control character (C0, DEL and C1) and every
// bidirectional embedding, override or isolate replaced by U+FFFD, as are
// bytes that are not UTF-8. Names from outside (processes, volumes,
// headlines that quote them) pass through here before they are shown, so
// they can neither break a line nor reorder the text around them.
std::string sanitized(std::string_view text);
bool needsSanitizing(std::string_view text);

// A whole number, halves away from zero, limited to ±9e18.
std::string number(double x);

// x in the largest unit that keeps it below base × 0.9995, with 3 significant
// digits at most ("1023 B", "1.00 KB", "10.0 KB", "100 KB").
std::string scaled(double x, std::span<const std::string_view> units, double base);

// "05" for 5, "12" for 12.
std::string twoDigits(std::int64_t n);

// x with a fixed number of decimals, the C "%.Nf" form in every locale.
std::string fixed(double x, int decimals);

}  // namespace SnapshotText
}  // namespace quillmere
