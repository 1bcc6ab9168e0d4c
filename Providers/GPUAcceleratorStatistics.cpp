/*
 * Picks three figures out of a driver's key and value entries and normalises them. Each figure is
 * looked up by find and converted on its own, by utilization or memory, so one unusable value does
 * not discard the others. The result is empty only when all three fail.
 */
#include "Providers/GPUAcceleratorStatistics.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

// The pointer refers into the caller's entries and is valid only as long as they are.
const GPUAcceleratorStatistics::Value* find(
    std::span<const GPUAcceleratorStatistics::Entry> entries, std::string_view key) {
    for (const auto& entry : entries) {
        if (entry.key == key) {
            return &entry.value;
        }
    }
    return nullptr;
}

// Booleans and Other match no branch and fall through to the empty result.
std::optional<double> number(const GPUAcceleratorStatistics::Value* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return static_cast<double>(*i);
    }
    if (const auto* u = std::get_if<std::uint64_t>(value)) {
        return static_cast<double>(*u);
    }
    if (const auto* d = std::get_if<double>(value)) {
        return *d;
    }
    return std::nullopt;
}

std::optional<double> utilization(const GPUAcceleratorStatistics::Value* value) {
    const auto x = number(value);
    if (!x || !std::isfinite(*x)) {
        return std::nullopt;
    }
    // A percentage becomes a share: 37 gives 0.37, 250 is capped at 1, and -5 gives 0.
    return *x <= 0 ? 0.0 : std::min(*x, 100.0) / 100.0;
}

// A byte figure truncated toward zero; integers are taken exactly, so a
// counter near 2^64 does not lose its low bits on the way through a double.
std::optional<std::uint64_t> memory(const GPUAcceleratorStatistics::Value* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* u = std::get_if<std::uint64_t>(value)) {
        return *u;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        // A negative count is treated as missing, as a cast would turn -1 into 2^64 - 1.
        return *i < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(*i));
    }
    if (const auto* d = std::get_if<double>(value)) {
        // 2^64 is exact as a double while 2^64 - 1 is not, so the bound is tested with >=.
        // Converting a double outside the range would be undefined behaviour.
        constexpr double twoTo64 = 18446744073709551616.0;
        if (!std::isfinite(*d) || *d < 0 || *d >= twoTo64) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(*d);
    }
    return std::nullopt;
}

}  // namespace

std::optional<GPUAcceleratorStatistics> GPUAcceleratorStatistics::fromPerformanceStatistics(
    std::span<const Entry> performanceStatistics) {
    GPUAcceleratorStatistics s;
    s.deviceUtilization = utilization(find(performanceStatistics, deviceUtilizationKey));
    s.memoryInUse = memory(find(performanceStatistics, memoryInUseKey));
    s.memoryAllocated = memory(find(performanceStatistics, memoryAllocatedKey));
    if (!s.deviceUtilization && !s.memoryInUse && !s.memoryAllocated) {
        return std::nullopt;
    }
    return s;
}

}  // namespace quillmere
