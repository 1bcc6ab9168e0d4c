#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "Core/DisplayValue.h"

// Small pieces the page states and pages share to turn optional readings
// into texts.
namespace quillmere::PageValueTexts {

// The dash of a figure the machine does not have.
inline std::string placeholder() {
    return std::string(DisplayValue::placeholderText);
}

// A fraction as a whole percent ("42%"), the dash without one.
inline std::string percent(std::optional<double> fraction) {
    if (!fraction) {
        return placeholder();
    }
    return DisplayValue::fromFraction(static_cast<float>(*fraction)).text();
}

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// A field of an optional record: none without the record. A field that is
// itself optional is passed on as it is, not wrapped again.
template <class T, class F>
auto field(const std::optional<T>& record, F get) {
    using Field = std::decay_t<decltype(get(*record))>;
    if constexpr (isOptional<Field>) {
        return record ? Field(get(*record)) : Field();
    } else {
        return record ? std::optional<Field>(get(*record)) : std::optional<Field>();
    }
}

}  // namespace quillmere::PageValueTexts
