#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "Core/DisplayValue.h"
#include "Core/ValueTexts.h"

// Small pieces the page states and pages share to turn optional readings
// into texts.
namespace quillmere::PageValueTexts {

// The dash of a figure the machine does not have.
inline std::string placeholder() {
    return std::string(DisplayValue::placeholderText);
}

// A fraction as a whole percent ("42%"), the dash without one.
inline std::string percent(std::optional<double> fraction) {
    return ValueTexts::percent(fraction ? std::optional<float>(static_cast<float>(*fraction))
                                        : std::nullopt);
}

// A reading against its ceiling, "1.20 GHz of 3.40 GHz". When neither half
// is known the pair is one unknown figure and reads as a single dash, not
// "– of –".
inline std::string valueOf(const std::string& value, const std::string& ceiling) {
    if (value == placeholder() && ceiling == placeholder()) {
        return placeholder();
    }
    return value + " of " + ceiling;
}

// The same pair where the value stands apart (a meter's figure) and only
// "of <ceiling>" follows it: none when neither half is known, since the
// value's dash already says so.
inline std::optional<std::string> ofCeiling(const std::string& value, const std::string& ceiling) {
    if (value == placeholder() && ceiling == placeholder()) {
        return std::nullopt;
    }
    return "of " + ceiling;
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
