#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "App/Desktop/DashboardModule.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

// The size of an overview tile. The raw value is what the stored tile list
// holds; the label is what the size menus show.
enum class TileSize { small, medium, large };

inline constexpr std::array<TileSize, 3> allTileSizes{TileSize::small, TileSize::medium,
                                                      TileSize::large};

std::string_view rawValue(TileSize size);
// Exactly "small", "medium" or "large".
std::optional<TileSize> tileSizeFromRawValue(std::string_view raw);
// "Small", "Medium", "Large".
std::string_view label(TileSize size);
// Columns × rows of the overview grid.
Theme::Tile::Span span(TileSize size);

// One overview tile: which module, how large, and whether the page shows it.
struct TileConfig {
    DashboardModule module = DashboardModule::cpu;
    TileSize size = TileSize::small;
    bool isVisible = true;

    friend bool operator==(const TileConfig&, const TileConfig&) = default;
};

}  // namespace quillmere
