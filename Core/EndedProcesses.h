#pragma once

#include <string_view>

// Processes that ended between two readings of the process table take their
// last CPU ticks with them: that CPU is counted for the machine but for no
// listed process. Every text that explains the CPU no process accounts for
// names them by this one rule, and only when many ended, as a few a minute
// account for next to nothing.
namespace quillmere::EndedProcesses {

// From this many ended processes per minute they may explain part of the load.
inline constexpr double manyPerMinute = 30;

// Added after what else holds that CPU ("the kernel's own work").
inline constexpr std::string_view clause = ", or in processes that ended between readings";

inline bool areMany(double endedPerMinute) {
    return endedPerMinute >= manyPerMinute;
}

// The clause when they are many, else nothing.
inline std::string_view clauseFor(double endedPerMinute) {
    return areMany(endedPerMinute) ? clause : std::string_view();
}

}  // namespace quillmere::EndedProcesses
