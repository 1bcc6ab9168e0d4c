#include "App/Pages/ProcessTableColumns.h"

#include <algorithm>

namespace quillmere {

ProcessTableColumns::Widths ProcessTableColumns::fit(int available, const Widths& preferred) {
    Widths widths{};
    int others = 0;
    int slack = 0;
    for (int c = 1; c < count; ++c) {
        widths[c] = std::max(preferred[c], minimum[c]);
        others += widths[c];
        slack += widths[c] - minimum[c];
    }
    int deficit = std::min(minimum[0] + others - available, slack);
    if (deficit > 0) {
        // In proportion to each column's room above its minimum; what the
        // rounding leaves is taken from the rightmost columns that still
        // have room.
        int taken = 0;
        for (int c = 1; c < count; ++c) {
            const int share = static_cast<int>(static_cast<long long>(deficit) *
                                               (widths[c] - minimum[c]) / slack);
            widths[c] -= share;
            taken += share;
        }
        for (int c = count - 1; c >= 1 && taken < deficit; --c) {
            const int more = std::min(deficit - taken, widths[c] - minimum[c]);
            widths[c] -= more;
            taken += more;
        }
        others -= deficit;
    }
    widths[0] = std::max(minimum[0], available - others);
    return widths;
}

}  // namespace quillmere
