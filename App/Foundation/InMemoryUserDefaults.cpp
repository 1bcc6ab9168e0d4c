/*
 * Backs the settings with a map whose transparent comparison finds a string_view key without
 * building a string; only setValue makes one.
 */
#include "App/Foundation/InMemoryUserDefaults.h"

namespace quillmere {

std::optional<UserDefaults::Value> InMemoryUserDefaults::storedValue(std::string_view key) const {
    if (auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void InMemoryUserDefaults::setValue(std::string_view key, Value value) {
    ++writes_;
    values_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryUserDefaults::removeValue(std::string_view key) {
    // Counted before the lookup, so removing an absent key adds one too.
    ++writes_;
    if (auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

}  // namespace quillmere
