#pragma once

#include <chrono>
#include <string>

namespace quillmere {

// Intervals, leeways and delays: whole nanoseconds.
using Duration = std::chrono::nanoseconds;

// Seconds as short text: 1 s is "1", 1.5 s is "1.5", 250 ms is "0.25".
std::string secondsText(Duration duration);

}  // namespace quillmere
