#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Store/ProcessActivity.h"

namespace quillmere {

// One closed wall-clock minute of process history: the notable processes with
// their averages per reading and their largest footprint.
struct ProcessMinute {
    struct Entry {
        std::string name;
        double cpu = 0;
        double watts = 0;
        std::uint64_t footprint = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::int64_t start = 0;    // wall seconds, a multiple of 60
    std::int64_t samples = 0;  // readings in the minute, at least 1
    std::vector<Entry> entries;

    friend bool operator==(const ProcessMinute&, const ProcessMinute&) = default;
};

// Folds process readings into one-minute tallies and reduces each closed
// minute to a short list of notable processes: the top 5 by CPU, the top 3 by
// energy and the top 3 by footprint.
class ProcessMinuteAccumulator {
public:
    struct Tally {
        double cpu = 0;
        double watts = 0;
        std::uint64_t footprint = 0;
    };
    using Tallies = std::unordered_map<std::string, Tally>;

    static constexpr std::int64_t noMinute = std::numeric_limits<std::int64_t>::min();
    static constexpr double grace = 15.0;

    // Processes of one reading that share a name are summed; across readings
    // cpu and watts add up and the footprint keeps the largest. A reading for
    // a closed or an earlier minute is dropped.
    void add(const std::vector<ProcessActivity>& processes, double wallTime);
    // Closes the open minute 15 seconds after its end.
    void closeExpired(double now);
    void closeCurrent();
    void dropOldest(std::size_t n);

    // The reduction of one minute's tallies over `samples` readings, sorted by
    // cpu descending then name.
    static std::vector<ProcessMinute::Entry> entries(const Tallies& tallies, std::int64_t samples);

    // The open minute as it would close now, without closing it.
    std::optional<ProcessMinute> currentMinute() const;

    std::vector<ProcessMinute> closed;  // oldest first, not yet written

    std::optional<std::int64_t> start() const { return start_; }
    std::int64_t samples() const { return samples_; }

private:
    std::optional<std::int64_t> start_;
    std::int64_t samples_ = 0;
    Tallies tallies_;
    Tallies reading_;
    std::int64_t newestClosed_ = noMinute;
};

}  // namespace quillmere
