#pragma once

namespace quillmere {

// The two silences every detector treats specially, in seconds. A longer
// silence than `maximum` breaks a run that has not begun yet; a longer one
// than `endAfter` ends a condition that is on, because nothing is known about
// what happened in between.
struct InsightGap {
    static constexpr double maximum = 60;
    static constexpr double endAfter = 600;
};

}  // namespace quillmere
