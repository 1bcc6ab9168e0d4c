#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillmere {

// A keyed record of numbers, texts and nested records, in the shape that
// power-source and device-registry descriptions arrive in. The battery's
// raw record is made from three of them, whatever produced them; values of
// an unexpected kind read as absent.
class PropertyDictionary {
public:
    using Value =
        std::variant<std::int64_t, double, std::string, std::shared_ptr<const PropertyDictionary>>;

    PropertyDictionary() = default;
    PropertyDictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
        for (const auto& [key, value] : entries) {
            set(key, value);
        }
    }

    // Adds `key`, or replaces its value.
    PropertyDictionary& set(std::string_view key, Value value) {
        for (auto& entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return *this;
            }
        }
        entries_.emplace_back(std::string(key), std::move(value));
        return *this;
    }

    const Value* find(std::string_view key) const {
        for (const auto& entry : entries_) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }

    bool empty() const { return entries_.empty(); }

    // The integer value of a number: whole numbers as they are, fractions
    // rounded toward zero; nothing for a text, a record, or a fraction that
    // no 64-bit integer holds.
    static std::optional<std::int64_t> integer(const Value* value);
    // A number read as a boolean (non-zero is true).
    static std::optional<bool> boolean(const Value* value);
    static const std::string* text(const Value* value);
    static const PropertyDictionary* dictionary(const Value* value);

private:
    std::vector<std::pair<std::string, Value>> entries_;
};

inline std::optional<std::int64_t> PropertyDictionary::integer(const Value* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* whole = std::get_if<std::int64_t>(value)) {
        return *whole;
    }
    if (const auto* fraction = std::get_if<double>(value)) {
        // The open upper bound is 2^63, which a double holds exactly.
        if (*fraction > -9223372036854775808.0 && *fraction < 9223372036854775808.0) {
            return static_cast<std::int64_t>(*fraction);
        }
    }
    return std::nullopt;
}

inline std::optional<bool> PropertyDictionary::boolean(const Value* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* whole = std::get_if<std::int64_t>(value)) {
        return *whole != 0;
    }
    if (const auto* fraction = std::get_if<double>(value)) {
        return *fraction != 0;
    }
    return std::nullopt;
}

inline const std::string* PropertyDictionary::text(const Value* value) {
    return value == nullptr ? nullptr : std::get_if<std::string>(value);
}

inline const PropertyDictionary* PropertyDictionary::dictionary(const Value* value) {
    if (value == nullptr) {
        return nullptr;
    }
    const auto* nested = std::get_if<std::shared_ptr<const PropertyDictionary>>(value);
    return nested == nullptr ? nullptr : nested->get();
}

}  // namespace quillmere
