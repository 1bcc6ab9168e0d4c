#pragma once

namespace quillmere {

// The look a colour is resolved for: light or dark, and whether the user
// asked for increased contrast. The desktop's colour-scheme preference
// decides the scheme; views never pick one themselves.
struct Appearance {
    enum class Scheme { light, dark };

    Scheme scheme = Scheme::light;
    bool increasedContrast = false;

    static constexpr Appearance light() { return Appearance{Scheme::light, false}; }
    static constexpr Appearance dark() { return Appearance{Scheme::dark, false}; }

    constexpr bool isDark() const { return scheme == Scheme::dark; }

    friend constexpr bool operator==(const Appearance&, const Appearance&) = default;
};

}  // namespace quillmere
