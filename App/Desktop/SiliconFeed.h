#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// The feed models of the silicon group the desktop window can lease: the
// CPU-cluster, GPU, power, thermal-pressure and temperature-sensor feeds.
enum class SiliconFeed {
    clusters,
    gpu,
    power,
    thermal,
    sensors,
};

inline constexpr std::array<SiliconFeed, 5> allSiliconFeeds{
    SiliconFeed::clusters, SiliconFeed::gpu, SiliconFeed::power, SiliconFeed::thermal,
    SiliconFeed::sensors};

std::string_view rawValue(SiliconFeed feed);
std::optional<SiliconFeed> siliconFeedFromRawValue(std::string_view raw);

}  // namespace quillmere
