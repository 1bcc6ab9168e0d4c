#pragma once

#include <array>

namespace quillmere {

// The widths of the process table's seven columns (Process, CPU %, Memory,
// Energy, Disk Read, Disk Write, PID): each has its own minimum and ideal
// width and no maximum. The Process column takes whatever the others leave;
// when that is less than its minimum, the others give up width toward their
// own minimums first, in proportion to what each can spare.
struct ProcessTableColumns {
    static constexpr int count = 7;
    using Widths = std::array<int, count>;

    static constexpr Widths minimum{140, 56, 64, 56, 64, 64, 44};
    static constexpr Widths ideal{200, 72, 84, 72, 80, 80, 52};

    // The widths to show in `available` points, given the widths the user
    // chose for the columns after the first (ideal until dragged). A
    // preferred width below its column's minimum counts as the minimum. The
    // sum exceeds `available` only when even the minimums do not fit.
    static Widths fit(int available, const Widths& preferred);
};

}  // namespace quillmere
