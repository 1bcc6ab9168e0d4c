#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// How every text says how many: the count in digits and the noun that
// follows it, singular after exactly one ("1 process", "2 processes",
// "0 processes").
std::string countText(std::int64_t count, std::string_view singular, std::string_view plural);

// The word that agrees with `count`: `one` after exactly one, else `other`
// ("is" or "are", "it fits" or "they fit").
constexpr std::string_view forCount(std::int64_t count, std::string_view one,
                                    std::string_view other) {
    return count == 1 ? one : other;
}

}  // namespace quillmere
