#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere {

class PlatformObject;

// A counted reference to a platform object. Whoever holds one owns it; a
// plain `const PlatformObject*` is borrowed for the length of a call.
using PlatformRef = std::shared_ptr<PlatformObject>;

// The objects that the hardware libraries hand back and take: dictionaries
// keyed by text, arrays, texts, numbers, and opaque objects (clients,
// services, subscriptions, events) that are no property-list value. It is our
// own small object model, in place of the platform's; the loaded libraries
// and the fakes that stand in for them in tests both speak it.
//
// Containers are made mutable or immutable; an immutable one refuses every
// change, so a dictionary shared between threads (the IOReport channel
// cache) can only be copied, never altered.
class PlatformObject {
public:
    enum class Kind { dictionary, array, string, number, opaque };

    using Dictionary = std::map<std::string, PlatformRef, std::less<>>;
    using Array = std::vector<PlatformRef>;

    static PlatformRef dictionary(Dictionary entries = {}, bool isMutable = true);
    static PlatformRef array(Array elements = {}, bool isMutable = true);
    static PlatformRef string(std::string text);
    static PlatformRef number(std::int64_t value);
    static PlatformRef number(double value);
    // An object of the platform's own that no property list can hold; `type`
    // is only for reading in a debugger or a test.
    static PlatformRef opaque(std::string type);

    Kind kind() const;
    bool isDictionary() const { return kind() == Kind::dictionary; }
    bool isArray() const { return kind() == Kind::array; }
    bool isMutable() const { return mutable_; }

    // Dictionaries: the value under `key` (borrowed), or nullptr.
    const PlatformObject* value(std::string_view key) const;
    PlatformRef valueRef(std::string_view key) const;
    // False, changing nothing, unless this is a mutable dictionary.
    bool setValue(std::string key, PlatformRef value);
    const Dictionary* entries() const;

    // Arrays: element `index` (borrowed), or nullptr when out of range.
    const PlatformObject* element(std::size_t index) const;
    // False, changing nothing, unless this is a mutable array.
    bool append(PlatformRef element);
    const Array* elements() const;

    // Entries of a dictionary or elements of an array; 0 for other kinds.
    std::size_t count() const;

    const std::string* text() const;
    std::optional<std::int64_t> integer() const;  // a whole number as it was made
    std::optional<double> real() const;           // any number, as a double

    const std::string* opaqueType() const;

    // Whether this object could be written as a binary property list:
    // dictionaries and arrays of texts and numbers, nested to any depth up to
    // `maxPropertyListDepth`, with no opaque object anywhere.
    bool isPropertyList() const;
    static constexpr int maxPropertyListDepth = 256;

    // A deep copy through the property-list form: none unless this object is
    // a property list. Containers of the copy are mutable or not by
    // `mutableContainers`; texts and numbers are immutable values anyway.
    PlatformRef propertyListCopy(bool mutableContainers) const;

    // Compares two objects by value, deeply (opaque objects by identity).
    static bool equal(const PlatformObject* a, const PlatformObject* b);

private:
    struct Opaque {
        std::string type;
    };
    using Number = std::variant<std::int64_t, double>;
    using Storage = std::variant<Dictionary, Array, std::string, Number, Opaque>;

    PlatformObject(Storage storage, bool isMutable)
        : storage_(std::move(storage)), mutable_(isMutable) {}

    bool isPropertyList(int depth) const;
    PlatformRef copy(bool mutableContainers, int depth) const;

    Storage storage_;
    bool mutable_;
};

}  // namespace quillmere
