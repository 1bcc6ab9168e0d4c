/*
 * Keeps a sliding minute of readings in time order, which record trims and count sums without
 * changing them.
 */
#include "Providers/EndedProcessesMinute.h"

namespace quillmere {

void EndedProcessesMinute::record(std::uint64_t timestamp, int ended) {
    if (!readings_.empty() && timestamp <= readings_.back().timestamp) {
        return;
    }
    // A reading exactly one minute old is dropped, matching the strict comparison in count.
    while (!readings_.empty() && readings_.front().timestamp + minuteNanoseconds <= timestamp) {
        readings_.pop_front();
    }
    if (ended > 0) {
        readings_.push_back({timestamp, ended});
    } else if (readings_.empty() || readings_.back().ended != 0) {
        // A reading with nothing ended still orders the next ones.
        readings_.push_back({timestamp, 0});
    } else {
        // Moving the trailing zero entry forward keeps a long quiet stretch down to one entry.
        readings_.back().timestamp = timestamp;
    }
}

int EndedProcessesMinute::count(std::uint64_t timestamp) const {
    int total = 0;
    for (const Reading& reading : readings_) {
        if (reading.timestamp + minuteNanoseconds > timestamp && reading.timestamp <= timestamp) {
            total += reading.ended;
        }
    }
    return total;
}

}  // namespace quillmere
