/*
 * Answers typed reads over whatever a store holds. Each read goes through value(), which asks the
 * store first and the registered defaults second, and then converts the variant it got, so stored
 * and default values obey the same rules.
 */
#include "App/Foundation/UserDefaults.h"

#include "Platform/DecimalText.h"

namespace quillmere {
namespace {

// Joins several lambdas into one visitor, their call operators forming a single overload set from
// which std::visit picks by the held type.
template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// Lets Overloaded{...} deduce the lambda types, which cannot be written out.
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

std::optional<std::int64_t> wholeInteger(std::string_view text) {
    // No '+': what is stored is what std::to_chars writes.
    return text.starts_with('+') ? std::nullopt : DecimalText::parseSigned(text);
}

}  // namespace

std::optional<UserDefaults::Value> UserDefaults::value(std::string_view key) const {
    // A stored value hides the default even when it is of the wrong kind: "abc" stored over a
    // default of true reads as false.
    if (auto stored = storedValue(key)) {
        return stored;
    }
    if (auto found = registered_.find(key); found != registered_.end()) {
        return found->second;
    }
    return std::nullopt;
}

bool UserDefaults::boolean(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return false;
    }
    // The text match is exact, so "True" and "1" are false, while the integer 1 is true.
    return std::visit(Overloaded{
                          [](bool value) { return value; },
                          [](std::int64_t value) { return value != 0; },
                          [](const std::string& text) { return text == "true"; },
                          [](const DefaultsData&) { return false; },
                      },
                      *stored);
}

std::int64_t UserDefaults::integer(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return 0;
    }
    return std::visit(Overloaded{
                          [](bool value) -> std::int64_t { return value ? 1 : 0; },
                          [](std::int64_t value) { return value; },
                          [](const std::string& text) { return wholeInteger(text).value_or(0); },
                          [](const DefaultsData&) -> std::int64_t { return 0; },
                      },
                      *stored);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const auto stored = value(key);
    // get_if gives null for another kind, so a stored integer reads as absent, not as its digits.
    if (const auto* text = stored ? std::get_if<std::string>(&*stored) : nullptr) {
        return *text;
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::data(std::string_view key) const {
    const auto stored = value(key);
    if (const auto* data = stored ? std::get_if<DefaultsData>(&*stored) : nullptr) {
        return data->bytes;
    }
    return std::nullopt;
}

void UserDefaults::registerDefaults(const std::map<std::string, Value, std::less<>>& defaults) {
    for (const auto& [key, value] : defaults) {
        // Keys not named in this call keep their earlier defaults.
        registered_.insert_or_assign(key, value);
    }
}

}  // namespace quillmere
