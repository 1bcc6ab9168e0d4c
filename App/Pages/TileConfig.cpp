/*
 * Maps a tile size to its stored text, its menu label and its grid span, and finds the size again
 * from the stored text.
 */
#include "App/Pages/TileConfig.h"

namespace quillmere {

std::string_view rawValue(TileSize size) {
    switch (size) {
        case TileSize::small:
            return "small";
        case TileSize::medium:
            return "medium";
        case TileSize::large:
            return "large";
    }
    // Reached only by a value outside the enumeration, which counts as small here and in the
    // functions below.
    return "small";
}

// Compares with what rawValue writes, so both directions share one set of words. The match is
// case-sensitive, and a size missing from allTileSizes could not be read back.
std::optional<TileSize> tileSizeFromRawValue(std::string_view raw) {
    for (const TileSize size : allTileSizes) {
        if (rawValue(size) == raw) {
            return size;
        }
    }
    return std::nullopt;
}

std::string_view label(TileSize size) {
    switch (size) {
        case TileSize::small:
            return "Small";
        case TileSize::medium:
            return "Medium";
        case TileSize::large:
            return "Large";
    }
    return "Small";
}

Theme::Tile::Span span(TileSize size) {
    switch (size) {
        case TileSize::small:
            return Theme::Tile::small;
        case TileSize::medium:
            return Theme::Tile::medium;
        case TileSize::large:
            return Theme::Tile::large;
    }
    return Theme::Tile::small;
}

}  // namespace quillmere
