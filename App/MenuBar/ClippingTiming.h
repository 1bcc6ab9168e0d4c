#pragma once

#include "Core/Duration.h"

namespace quillmere {

// The waits of the clipping checks: `debounce` before an evaluation, `hold`
// before a confirmation or a probe. The app passes 0.5 s and 2 s.
struct ClippingTiming {
    Duration debounce{};
    Duration hold{};

    friend bool operator==(const ClippingTiming&, const ClippingTiming&) = default;
};

}  // namespace quillmere
