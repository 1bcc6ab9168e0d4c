#pragma once

#include <map>
#include <string>

#include "App/Foundation/UserDefaults.h"

namespace quillmere {

// A settings store that lives in memory and keeps each value's kind: the
// store of tests, and the app's stand-in when no settings file can be kept.
// `writes` counts every set and remove, so a test can see a write-through of
// an unchanged value.
class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(std::map<std::string, Value, std::less<>> values)
        : values_(std::move(values)) {}

    std::optional<Value> storedValue(std::string_view key) const override;
    void setValue(std::string_view key, Value value) override;
    void removeValue(std::string_view key) override;

    const std::map<std::string, Value, std::less<>>& values() const { return values_; }
    int writes() const { return writes_; }

private:
    std::map<std::string, Value, std::less<>> values_;
    int writes_ = 0;
};

}  // namespace quillmere
