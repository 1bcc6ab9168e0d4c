/*
 * Reads and rewrites the recent command ids as one JSON text in the user defaults; record builds
 * on load, so unreadable stored text gives way to a list holding just the new id.
 */
#include "App/Shell/CommandRecents.h"

#include <nlohmann/json.hpp>

namespace quillmere {

std::vector<std::string> CommandRecents::load() const {
    std::vector<std::string> ids;
    if (!defaults) {
        return ids;
    }
    const std::optional<std::string> stored = defaults->string(key);
    if (!stored) {
        return ids;
    }
    // With exceptions off, bad JSON comes back as a discarded value, which is_array rejects.
    const nlohmann::json list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array()) {
        return ids;
    }
    for (const nlohmann::json& element : list) {
        if (!element.is_string()) {
            return {};
        }
    }
    for (const nlohmann::json& element : list) {
        if (ids.size() == capacity) {
            break;
        }
        ids.push_back(element.get<std::string>());
    }
    return ids;
}

void CommandRecents::record(const std::string& id) const {
    if (!defaults) {
        return;
    }
    // Recording b over [a, b, c] gives [b, a, c].
    nlohmann::json list = nlohmann::json::array({id});
    for (std::string& older : load()) {
        if (list.size() == capacity) {
            break;
        }
        if (older != id) {
            list.push_back(std::move(older));
        }
    }
    // Invalid UTF-8 in an id is written as the replacement character; the default handler would
    // throw.
    defaults->setString(key, list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace quillmere
