#pragma once

#include <optional>
#include <string>

#include "Core/ByteScale.h"

// The texts of percents, byte counts and byte rates, made in this one place
// for every view, popover and spoken summary. A figure the machine does not
// have reads as DisplayValue's dash. The texts are DisplayValue's, so they
// keep its rounding and never depend on the locale.
namespace quillmere::ValueTexts {

// A fraction of a whole as a percent, clamped to 0...100: "46%".
std::string percent(std::optional<float> fraction);

// A share that may pass the whole, such as a process's CPU over several
// cores: "250%". Rounded as DisplayValue rounds a percent; the dash for no
// number or one too large to count.
std::string share(std::optional<float> fraction);

// A fraction in double precision as a whole percent, halves away from zero
// and not clamped, for thresholds and recorded means: 0.125 gives "13%",
// -0.125 gives "-13%". The dash for a value that is not finite or whose
// percent is too large to count.
std::string roundedPercent(double fraction);

// The number of `share` alone, for a text that says "percent": "46".
std::string shareNumber(std::optional<float> fraction);

// A byte count in steps of `scale`: "8.00 GB".
std::string bytes(std::optional<double> count, ByteScale scale);

// Bytes per second in steps of `scale`: "1.20 MB/s".
std::string rate(std::optional<double> bytesPerSecond, ByteScale scale);

}  // namespace quillmere::ValueTexts
