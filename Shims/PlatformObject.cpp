/*
 * Holds one value in a variant and tests which alternative is active on access, so asking for the
 * wrong kind gives nullptr, nullopt, 0 or false rather than failing. After construction only
 * setValue and append change the storage, and both check the mutable flag first. The deep
 * operations recurse through child references: propertyListCopy runs isPropertyList before it
 * copies, and equal walks two trees side by side. Children are shared with whoever else holds
 * them, so an immutable container fixes its own entries but not the contents of a mutable child.
 */
#include "Shims/PlatformObject.h"

#include <utility>

namespace quillmere {

// Entries must hold no null reference, since isPropertyList and copy call through each value
// without a check. The same goes for the elements given to array.
PlatformRef PlatformObject::dictionary(Dictionary entries, bool isMutable) {
    return PlatformRef(new PlatformObject(Storage(std::move(entries)), isMutable));
}

PlatformRef PlatformObject::array(Array elements, bool isMutable) {
    return PlatformRef(new PlatformObject(Storage(std::move(elements)), isMutable));
}

PlatformRef PlatformObject::string(std::string text) {
    return PlatformRef(new PlatformObject(Storage(std::move(text)), false));
}

PlatformRef PlatformObject::number(std::int64_t value) {
    return PlatformRef(new PlatformObject(Storage(Number(value)), false));
}

PlatformRef PlatformObject::number(double value) {
    return PlatformRef(new PlatformObject(Storage(Number(value)), false));
}

PlatformRef PlatformObject::opaque(std::string type) {
    return PlatformRef(new PlatformObject(Storage(Opaque{std::move(type)}), false));
}

PlatformObject::Kind PlatformObject::kind() const {
    // The numbers follow the order of alternatives in Storage, so reordering that variant means
    // changing these cases too.
    switch (storage_.index()) {
        case 0:
            return Kind::dictionary;
        case 1:
            return Kind::array;
        case 2:
            return Kind::string;
        case 3:
            return Kind::number;
        default:
            return Kind::opaque;
    }
}

const PlatformObject* PlatformObject::value(std::string_view key) const {
    // The temporary reference ends here, but the map still owns the object, so the pointer stays
    // good until that entry is replaced or the dictionary goes.
    return valueRef(key).get();
}

PlatformRef PlatformObject::valueRef(std::string_view key) const {
    const auto* map = std::get_if<Dictionary>(&storage_);
    if (map == nullptr) {
        return nullptr;
    }
    // The map's std::less<> lets find compare a string_view directly, without building a
    // std::string.
    const auto found = map->find(key);
    return found == map->end() ? nullptr : found->second;
}

bool PlatformObject::setValue(std::string key, PlatformRef value) {
    auto* map = std::get_if<Dictionary>(&storage_);
    // A null value is refused rather than treated as a removal; an existing key has its value
    // replaced.
    if (map == nullptr || !mutable_ || value == nullptr) {
        return false;
    }
    (*map)[std::move(key)] = std::move(value);
    return true;
}

const PlatformObject::Dictionary* PlatformObject::entries() const {
    return std::get_if<Dictionary>(&storage_);
}

const PlatformObject* PlatformObject::element(std::size_t index) const {
    const auto* list = std::get_if<Array>(&storage_);
    if (list == nullptr || index >= list->size()) {
        return nullptr;
    }
    return (*list)[index].get();
}

bool PlatformObject::append(PlatformRef element) {
    auto* list = std::get_if<Array>(&storage_);
    if (list == nullptr || !mutable_ || element == nullptr) {
        return false;
    }
    list->push_back(std::move(element));
    return true;
}

const PlatformObject::Array* PlatformObject::elements() const {
    return std::get_if<Array>(&storage_);
}

std::size_t PlatformObject::count() const {
    if (const auto* map = std::get_if<Dictionary>(&storage_)) {
        return map->size();
    }
    if (const auto* list = std::get_if<Array>(&storage_)) {
        return list->size();
    }
    return 0;
}

const std::string* PlatformObject::text() const {
    return std::get_if<std::string>(&storage_);
}

std::optional<std::int64_t> PlatformObject::integer() const {
    const auto* number = std::get_if<Number>(&storage_);
    if (number == nullptr) {
        return std::nullopt;
    }
    // Goes by how the number was made, not by its value: number(2.0) gives none here, while real()
    // gives 2.0.
    if (const auto* whole = std::get_if<std::int64_t>(number)) {
        return *whole;
    }
    return std::nullopt;
}

std::optional<double> PlatformObject::real() const {
    const auto* number = std::get_if<Number>(&storage_);
    if (number == nullptr) {
        return std::nullopt;
    }
    if (const auto* whole = std::get_if<std::int64_t>(number)) {
        // Whole numbers beyond 2^53 in magnitude may be rounded, because a double cannot hold them
        // all exactly.
        return static_cast<double>(*whole);
    }
    return std::get<double>(*number);
}

const std::string* PlatformObject::opaqueType() const {
    const auto* opaque = std::get_if<Opaque>(&storage_);
    return opaque == nullptr ? nullptr : &opaque->type;
}

bool PlatformObject::isPropertyList() const {
    return isPropertyList(0);
}

bool PlatformObject::isPropertyList(int depth) const {
    // The root has depth 0, so 257 arrays nested in one another (depths 0 to 256) pass, and
    // anything inside the innermost, at depth 257, fails. The limit also ends the walk when a
    // mutable container has been put inside itself.
    if (depth > maxPropertyListDepth) {
        return false;
    }
    if (const auto* map = std::get_if<Dictionary>(&storage_)) {
        for (const auto& [key, value] : *map) {
            if (!value->isPropertyList(depth + 1)) {
                return false;
            }
        }
        return true;
    }
    if (const auto* list = std::get_if<Array>(&storage_)) {
        for (const auto& element : *list) {
            if (!element->isPropertyList(depth + 1)) {
                return false;
            }
        }
        return true;
    }
    return !std::holds_alternative<Opaque>(storage_);
}

PlatformRef PlatformObject::propertyListCopy(bool mutableContainers) const {
    // This test must come first: copy neither checks for opaque objects nor stops at a depth, so
    // it relies on a tree already known to be finite and free of them.
    if (!isPropertyList()) {
        return nullptr;
    }
    return copy(mutableContainers, 0);
}

PlatformRef PlatformObject::copy(bool mutableContainers, int depth) const {
    if (const auto* map = std::get_if<Dictionary>(&storage_)) {
        Dictionary copied;
        for (const auto& [key, value] : *map) {
            copied.emplace(key, value->copy(mutableContainers, depth + 1));
        }
        return dictionary(std::move(copied), mutableContainers);
    }
    if (const auto* list = std::get_if<Array>(&storage_)) {
        Array copied;
        copied.reserve(list->size());
        for (const auto& element : *list) {
            copied.push_back(element->copy(mutableContainers, depth + 1));
        }
        return array(std::move(copied), mutableContainers);
    }
    // Only texts and numbers get here from propertyListCopy; the copy is a new object with its own
    // storage, not a shared reference.
    return PlatformRef(new PlatformObject(storage_, false));
}

bool PlatformObject::equal(const PlatformObject* a, const PlatformObject* b) {
    // Covers two null pointers, which count as equal, and is the one way an opaque object can
    // equal anything.
    if (a == b) {
        return true;
    }
    // Past this point both hold the same alternative, so the std::get calls on b cannot throw.
    if (a == nullptr || b == nullptr || a->storage_.index() != b->storage_.index()) {
        return false;
    }
    if (const auto* map = std::get_if<Dictionary>(&a->storage_)) {
        const auto& other = std::get<Dictionary>(b->storage_);
        if (map->size() != other.size()) {
            return false;
        }
        // Both maps are sorted by key, so equal ones line up pair by pair: {a, b} against {a, c}
        // stops at the second pair. The size check above keeps j from running past its end.
        for (auto i = map->begin(), j = other.begin(); i != map->end(); ++i, ++j) {
            if (i->first != j->first || !equal(i->second.get(), j->second.get())) {
                return false;
            }
        }
        return true;
    }
    if (const auto* list = std::get_if<Array>(&a->storage_)) {
        const auto& other = std::get<Array>(b->storage_);
        if (list->size() != other.size()) {
            return false;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!equal((*list)[i].get(), other[i].get())) {
                return false;
            }
        }
        return true;
    }
    if (std::holds_alternative<Opaque>(a->storage_)) {
        return false;  // different objects (same ones returned above)
    }
    if (const auto* text = std::get_if<std::string>(&a->storage_)) {
        return *text == std::get<std::string>(b->storage_);
    }
    // Number is itself a variant, so the form counts as well as the value: whole 1 and real 1.0
    // are unequal. Two separate NaN objects are unequal too.
    return std::get<Number>(a->storage_) == std::get<Number>(b->storage_);
}

}  // namespace quillmere
