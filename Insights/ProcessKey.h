#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillmere {

// One process instance: the start time tells apart two processes that got
// the same pid one after the other. Keys order by pid, then start, which is
// how equal rankings are broken wherever processes are listed.
struct ProcessKey {
    std::int32_t pid = 0;
    std::uint64_t start = 0;

    friend bool operator==(const ProcessKey&, const ProcessKey&) = default;
    friend auto operator<=>(const ProcessKey&, const ProcessKey&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::ProcessKey> {
    std::size_t operator()(const quillmere::ProcessKey& key) const noexcept {
        const std::uint64_t pid = static_cast<std::uint32_t>(key.pid);
        return std::hash<std::uint64_t>{}(key.start * 0x9E3779B97F4A7C15ULL ^ pid);
    }
};
