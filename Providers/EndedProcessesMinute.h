#pragma once

#include <cstdint>
#include <deque>

namespace quillmere {

// How many processes ended in the minute before a reading of the process
// table, whoever asked for the readings and how often. Two readings a second
// apart in which one process ended say 60 a minute; a minute holding that
// one process says 1. Counting over the minute keeps what the explanations
// say of ended processes the same however the readings fall: a short
// command (a shell's, or `quillmere intent` itself) that ended once is no
// stream of them. Readings that cover less than a minute count what they saw
// and are never scaled up to a minute.
class EndedProcessesMinute {
public:
    static constexpr std::uint64_t minuteNanoseconds = 60'000'000'000;

    // `ended` processes of the previous table had no match in the table read
    // at `timestamp` (MonotonicClock nanoseconds). Readings come in time
    // order; one that does not is ignored.
    void record(std::uint64_t timestamp, int ended);

    // The processes that ended in the minute up to and including `timestamp`.
    int count(std::uint64_t timestamp) const;

private:
    struct Reading {
        std::uint64_t timestamp;
        int ended;
    };
    std::deque<Reading> readings_;
};

}  // namespace quillmere
