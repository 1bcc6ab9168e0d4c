/*
 * Maps each feed to its raw name and back; the way back compares with every feed and takes only an
 * exact match.
 */
#include "App/Desktop/SiliconFeed.h"

namespace quillmere {

namespace {

// Indexed by the enumerator's value, so the order must be that of SiliconFeed; at() throws for a
// value beyond the table.
constexpr std::array<std::string_view, 5> rawValues{"clusters", "gpu", "power", "thermal",
                                                     "sensors"};

}  // namespace

std::string_view rawValue(SiliconFeed feed) {
    return rawValues.at(static_cast<std::size_t>(feed));
}

std::optional<SiliconFeed> siliconFeedFromRawValue(std::string_view raw) {
    for (SiliconFeed feed : allSiliconFeeds) {
        if (rawValue(feed) == raw) {
            return feed;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
