/*
 * Finds the tray's cell size in a flat map of panel settings: it first collects the tray plugins
 * by number, then takes the first usable size among them.
 */
#include "App/MenuBar/TrayCellSide.h"

#include <charconv>
#include <string_view>

namespace quillmere {

namespace {

// N of "/plugins/plugin-N", none for any other path.
std::optional<int> pluginNumber(std::string_view path) {
    constexpr std::string_view prefix = "/plugins/plugin-";
    if (path.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    path.remove_prefix(prefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), number);
    // The digits must run to the end of the path, so "/plugins/plugin-6/icon-size" is not taken
    // for a plugin.
    if (error != std::errc() || end != path.data() + path.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<int> xfceTrayCellSide(const std::map<std::string, std::string>& properties) {
    // Keyed by number because the paths sort as text, which would put plugin-10 before plugin-9.
    std::map<int, std::string> trays;  // by number, with their path
    for (const auto& [path, value] : properties) {
        if (const auto number = pluginNumber(path); number && value == "systray") {
            trays.emplace(*number, path);
        }
    }
    for (const auto& [number, path] : trays) {
        const auto found = properties.find(path + "/icon-size");
        if (found == properties.end()) {
            continue;
        }
        const std::string& text = found->second;
        int side = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
        // A size with trailing text or out of range is passed over, and the next tray plugin is
        // tried.
        if (error == std::errc() && end == text.data() + text.size() && side >= smallestTrayCell &&
            side <= largestTrayCell) {
            return side;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
