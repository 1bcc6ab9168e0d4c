#include "App/MenuBar/TraySavedList.h"

#include <algorithm>

namespace quillmere {

std::optional<std::vector<std::string>> withItemPlaced(const std::vector<std::string>& list,
                                                       const std::vector<std::string>& ranked,
                                                       const std::string& id) {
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
        at = std::min(at, positionOf(*after));
    }
    placed.insert(at == list.end() ? placed.begin() : placed.begin() + (at - list.begin()), id);
    return placed;
}

}  // namespace quillmere
