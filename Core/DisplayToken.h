#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

// A word shown in place of a number.
enum class DisplayToken : std::uint8_t {
    charged,
    calculating,
    paused,
};

constexpr std::string_view text(DisplayToken token) {
    switch (token) {
        case DisplayToken::charged:
            return "Charged";
        case DisplayToken::calculating:
            return "Calculating";
        case DisplayToken::paused:
            return "Paused";
    }
    return {};
}

}  // namespace quillmere
