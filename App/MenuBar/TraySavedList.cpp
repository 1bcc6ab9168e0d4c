/*
 * Works out where one item id belongs in a tray's saved list, and reads a plugin number from a
 * process's arguments. The two list functions take their input by const reference and return a
 * changed copy, so writing it back is up to the caller. One places an id the list lacks by our
 * ranking; the other puts an id back by its neighbours in an earlier list.
 */
#include "App/MenuBar/TraySavedList.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace quillmere {

std::optional<std::vector<std::string>> withItemPlaced(const std::vector<std::string>& list,
                                                       const std::vector<std::string>& ranked,
                                                       const std::string& id) {
    // An id already listed keeps its place, and nullopt means there is nothing to write.
    if (std::find(list.begin(), list.end(), id) != list.end()) {
        return std::nullopt;
    }
    const auto self = std::find(ranked.begin(), ranked.end(), id);
    const auto positionOf = [&list](const std::string& other) {
        return std::find(list.begin(), list.end(), other);
    };
    // Right of the last of those ranked before it.
    auto at = list.end();
    bool found = false;
    for (auto before = ranked.begin(); before != self; ++before) {
        const auto position = positionOf(*before);
        // `at` starts at the end, which no position exceeds, so `found` lets the first match in.
        // With list {x, a, y, c} and ranked {a, b, c}, b goes after a: {x, a, b, y, c}.
        if (position != list.end() && (!found || position > at)) {
            at = position;
            found = true;
        }
    }
    std::vector<std::string> placed = list;
    if (found) {
        placed.insert(placed.begin() + (at - list.begin()) + 1, id);
        return placed;
    }
    // Else left of the first of those ranked after it, else first.
    at = list.end();
    for (auto after = self == ranked.end() ? self : self + 1; after != ranked.end(); ++after) {
        // An absent item gives the end, which never wins the minimum.
        at = std::min(at, positionOf(*after));
    }
    placed.insert(at == list.end() ? placed.begin() : placed.begin() + (at - list.begin()), id);
    return placed;
}

std::vector<std::string> withItemRestored(const std::vector<std::string>& list,
                                          const std::vector<std::string>& before,
                                          const std::vector<std::string>& ranked,
                                          const std::string& id) {
    // The id must not be in `list`: it is inserted without a check.
    std::vector<std::string> restored = list;
    const auto self = std::find(before.begin(), before.end(), id);
    // Starts at the nearest left neighbour: before {x, a, b, y} and list {x, y} give {x, b, y}.
    for (auto left = std::make_reverse_iterator(self); left != before.rend(); ++left) {
        const auto found = std::find(restored.begin(), restored.end(), *left);
        if (found != restored.end()) {
            restored.insert(found + 1, id);
            return restored;
        }
    }
    for (auto right = self == before.end() ? self : self + 1; right != before.end(); ++right) {
        const auto found = std::find(restored.begin(), restored.end(), *right);
        if (found != restored.end() &&
            std::find(ranked.begin(), ranked.end(), *right) != ranked.end()) {
            restored.insert(found, id);
            return restored;
        }
    }
    restored.insert(restored.begin(), id);
    return restored;
}

std::optional<int> xfceTrayPluginOf(const std::vector<std::string>& arguments) {
    constexpr std::string_view wrapper = "wrapper-2.0";
    if (arguments.size() < 5 || arguments[4] != "systray") {
        return std::nullopt;
    }
    const std::string& program = arguments[0];
    // The length is tested first, since a shorter name would make the subtraction wrap.
    if (program.size() < wrapper.size() ||
        program.compare(program.size() - wrapper.size(), wrapper.size(), wrapper) != 0) {
        return std::nullopt;
    }
    const std::string& number = arguments[2];
    int plugin = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), plugin);
    // The whole argument must be the number: "12a", an empty string and an overflow give nullopt.
    if (error != std::errc() || end != number.data() + number.size() || plugin < 0) {
        return std::nullopt;
    }
    return plugin;
}

}  // namespace quillmere
