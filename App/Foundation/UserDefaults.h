#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere {

// Bytes kept under a key ("data" in the settings' terms), told apart from text.
struct DefaultsData {
    std::string bytes;
    friend bool operator==(const DefaultsData&, const DefaultsData&) = default;
};

// The user's settings store: values under string keys, the keys exactly as the
// models name them ("app.density", "menuBar.cpu.style", ...). The app's store is
// an INI file (IniUserDefaults); tests use InMemoryUserDefaults.
//
// Reads convert explicitly and never fail: a value of another kind, or text
// that does not spell a value of the kind asked for, reads as the fallback
// stated below (so "abc" is not true, and "12x" is no number). A store that
// keeps only text (the INI file) answers with text, which these rules turn
// into booleans and integers the same way.
//
// Registered defaults answer for keys that hold nothing; they are never
// written. Main thread only.
class UserDefaults {
public:
    using Value = std::variant<bool, std::int64_t, std::string, DefaultsData>;

    virtual ~UserDefaults() = default;

    // What the store holds under `key`, as it holds it; absent when nothing
    // (or nothing usable) is there. Registered defaults are not consulted.
    virtual std::optional<Value> storedValue(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, Value value) = 0;
    virtual void removeValue(std::string_view key) = 0;

    // The stored value, else the registered default, else absent.
    std::optional<Value> value(std::string_view key) const;

    // true, or the text "true"; a non-zero integer. Anything else is false.
    bool boolean(std::string_view key) const;
    // An integer, or text that is one whole decimal integer in range; true is
    // 1. Anything else is 0.
    std::int64_t integer(std::string_view key) const;
    // Text only.
    std::optional<std::string> string(std::string_view key) const;
    // Bytes only.
    std::optional<std::string> data(std::string_view key) const;

    void setBoolean(std::string_view key, bool value) { setValue(key, value); }
    void setInteger(std::string_view key, std::int64_t value) { setValue(key, value); }
    void setString(std::string_view key, std::string value) { setValue(key, std::move(value)); }
    void setData(std::string_view key, std::string bytes) {
        setValue(key, DefaultsData{std::move(bytes)});
    }

    // Adds to (and replaces in) the registered defaults.
    void registerDefaults(const std::map<std::string, Value, std::less<>>& defaults);

private:
    std::map<std::string, Value, std::less<>> registered_;
};

}  // namespace quillmere
