#pragma once

namespace quillmere {

// The interface version of the hardware access layer. Nothing reads it yet;
// it is there so a caller built against another layout can tell.
int shimVersion();

struct Shims {
    static int version() { return shimVersion(); }
};

}  // namespace quillmere
