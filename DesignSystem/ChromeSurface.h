#pragma once

#include <array>
#include <cstdint>

namespace quillmere {

// The look of a floating panel's background (the command palette): the
// system's glass where it has one, a translucent material otherwise, and an
// opaque window-coloured fill when the user asks for reduced transparency.
enum class ChromeSurface : std::uint8_t { glass, material, solid };

struct ChromeSurfaces {
    static constexpr std::array<ChromeSurface, 3> allCases{
        ChromeSurface::glass, ChromeSurface::material, ChromeSurface::solid};

    // The first system major version that draws glass.
    static constexpr int glassMajorVersion = 26;

    // solid when reduceTransparency; otherwise glass from glassMajorVersion
    // on, else material.
    static constexpr ChromeSurface resolve(int macOSMajorVersion, bool reduceTransparency) {
        if (reduceTransparency) {
            return ChromeSurface::solid;
        }
        return macOSMajorVersion >= glassMajorVersion ? ChromeSurface::glass
                                                      : ChromeSurface::material;
    }

    // `resolve` with the running system's major version. Linux desktops have
    // no glass, so their version counts as 0: material or solid.
    static ChromeSurface current(bool reduceTransparency);

    static constexpr int runningSystemMajorVersion = 0;
};

}  // namespace quillmere
