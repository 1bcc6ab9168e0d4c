/*
 * Gives meaning to performance-state names and turns their residencies into an active share and a
 * mean frequency. A caller first maps a channel's state names and a frequency table to meanings,
 * then passes these with each run of residencies. The two lists are matched by position alone, so
 * they must keep the same state order. Nothing is stored between calls.
 */
#include "Providers/IOReportMath.h"

#include <algorithm>
#include <limits>

#include "Platform/DecimalText.h"

namespace quillmere {
namespace {

// The amount must not be negative: max - amount would then overflow. The test comes before the
// addition because signed overflow is undefined.
std::int64_t saturatingAdd(std::int64_t total, std::int64_t amount) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    return total > max - amount ? max : total + amount;
}

}  // namespace

std::optional<std::int64_t> IOReportMath::stateNumber(std::string_view name) {
    if (name.starts_with('V')) {
        const std::size_t p = name.find('P');
        if (p != std::string_view::npos) {
            // For "V12P3" p is 3, so two characters are taken after the "V", giving 12.
            return DecimalText::parseSigned(name.substr(1, p - 1));
        }
    }
    if (name.starts_with('P')) {
        return DecimalText::parseSigned(name.substr(1));
    }
    return std::nullopt;
}

std::vector<IOReportMath::StateMeaning> IOReportMath::meanings(
    std::span<const std::string> states, std::span<const double> frequencies) {
    std::vector<StateMeaning> result;
    result.reserve(states.size());
    for (const std::string& name : states) {
        if (std::find(idleStates.begin(), idleStates.end(), name) != idleStates.end()) {
            result.push_back(StateMeaning::idle());
            continue;
        }
        const auto number = stateNumber(name);
        // The sign is tested before the cast, since a negative number would turn into a huge
        // unsigned index.
        if (number && *number >= 0 && static_cast<std::uint64_t>(*number) < frequencies.size()) {
            const double megahertz = frequencies[static_cast<std::size_t>(*number)];
            if (megahertz > 0) {  // false for NaN too
                result.push_back(StateMeaning::active(megahertz));
                continue;
            }
        }
        // With the table {0, 400}, "V1P0" is active at 400 MHz, while "V0P1" ends here because its
        // entry is 0. Its time still counts as active but stays out of the mean.
        result.push_back(StateMeaning::active(std::nullopt));
    }
    return result;
}

IOReportMath::Residency IOReportMath::residency(std::span<const StateMeaning> meanings,
                                                std::span<const std::int64_t> residencies) {
    // The 64-bit totals saturate instead of wrapping. The shares and the
    // mean are taken from the same sums kept in doubles: a saturated integer
    // total would otherwise give an active share of 1 where it is a half, or
    // a mean above every frequency in the table.
    std::int64_t total = 0;
    std::int64_t known = 0;
    double totalTime = 0;
    double activeTime = 0;
    double knownTime = 0;
    double weighted = 0;
    const std::size_t count = std::min(meanings.size(), residencies.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t time = residencies[i];
        // Besides ignoring empty states, this keeps the amounts given to saturatingAdd positive.
        if (time <= 0) {
            continue;
        }
        total = saturatingAdd(total, time);
        totalTime += static_cast<double>(time);
        const StateMeaning& meaning = meanings[i];
        if (meaning.kind == StateMeaning::Kind::idle) {
            continue;
        }
        activeTime += static_cast<double>(time);
        if (meaning.megahertz) {
            known = saturatingAdd(known, time);
            knownTime += static_cast<double>(time);
            weighted += *meaning.megahertz * static_cast<double>(time);
        }
    }
    Residency result;
    // The integer totals only decide whether there is anything to divide. For states of 400 MHz,
    // idle and 1200 MHz with times 300, 500 and 200, the share is 500 / 1000 = 0.5 and the mean
    // 360000 / 500 = 720 MHz.
    result.activeFraction = total > 0 ? activeTime / totalTime : 0;
    if (known > 0) {
        result.averageMHz = weighted / knownTime;
    }
    return result;
}

std::optional<std::int64_t> IOReportMath::value(std::int64_t position,
                                                std::span<const std::int64_t> residencies) {
    if (position < 0 || static_cast<std::uint64_t>(position) >= residencies.size()) {
        return std::nullopt;
    }
    return residencies[static_cast<std::size_t>(position)];
}

}  // namespace quillmere
