#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The arithmetic of performance-state channels shared by the samplers that
// read them: what each state means, and the residency-weighted mean
// frequency and active share.
struct IOReportMath {
    // One state of a performance-state channel: idle (or powered down), or
    // active at a known frequency or an unknown one.
    struct StateMeaning {
        enum class Kind { active, idle };
        Kind kind = Kind::active;
        std::optional<double> megahertz;  // active only

        static StateMeaning active(std::optional<double> megahertz) {
            return {Kind::active, megahertz};
        }
        static StateMeaning idle() { return {Kind::idle, std::nullopt}; }

        friend bool operator==(const StateMeaning&, const StateMeaning&) = default;
    };

    struct Residency {
        std::optional<double> averageMHz;
        double activeFraction = 0;

        friend bool operator==(const Residency&, const Residency&) = default;
    };

    // The state names that mean idle, exactly and case-sensitively.
    static constexpr std::array<std::string_view, 3> idleStates = {"IDLE", "DOWN", "OFF"};

    // One meaning per state name, in order. A name in idleStates is idle.
    // Otherwise its state number is the text between a leading "V" and the
    // first "P" (V1P3 is state 1), or the text after a leading "P" (P2 is 2),
    // read as a plain decimal integer; a number that indexes the table with
    // an entry above 0 gives that frequency, anything else an active state
    // of unknown frequency.
    static std::vector<StateMeaning> meanings(std::span<const std::string> states,
                                              std::span<const double> frequencies);

    // Walks meanings and residencies together up to the shorter, skipping
    // residencies of 0 or less. activeFraction is active / total (0 without
    // a total); averageMHz weighs the known frequencies by their residency
    // (none when no known state had time). Totals saturate at the largest
    // 64-bit value.
    static Residency residency(std::span<const StateMeaning> meanings,
                               std::span<const std::int64_t> residencies);

    // The residency at `position`, or none outside the run.
    static std::optional<std::int64_t> value(std::int64_t position,
                                             std::span<const std::int64_t> residencies);

    // The state number of a name as described above; none when it has none.
    static std::optional<std::int64_t> stateNumber(std::string_view name);
};

}  // namespace quillmere
