/*
 * Applies the header's surface rule to the running system's version constant.
 */
#include "DesignSystem/ChromeSurface.h"

namespace quillmere {

ChromeSurface ChromeSurfaces::current(bool reduceTransparency) {
    return resolve(runningSystemMajorVersion, reduceTransparency);
}

}  // namespace quillmere
