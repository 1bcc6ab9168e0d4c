/*
 * Records when the item signalled, was read and began to leave, and works out from those times
 * when it may go. The answer is derived anew on each call of leaveAt(), so a signal or read that
 * arrives during the leave can still move it.
 */
#include "App/MenuBar/ItemDeparture.h"

#include <algorithm>

namespace quillmere {

void ItemDeparture::signalled(Duration at, bool asksForRead) {
    lastSignal_ = at;
    if (asksForRead) {
        readAskedAt_ = at;
    }
}

void ItemDeparture::read(Duration at) {
    lastRead_ = at;
    readAskedAt_.reset();
}

void ItemDeparture::connected() {
    lastRead_.reset();
    readAskedAt_.reset();
}

void ItemDeparture::beginLeaving(Duration at) {
    // A repeated call keeps the first time; otherwise each one would push back the latest moment
    // of leaving.
    if (!leavingSince_) {
        leavingSince_ = at;
    }
}

std::optional<Duration> ItemDeparture::leaveAt() const {
    if (!leavingSince_) {
        return std::nullopt;
    }
    const Duration began = *leavingSince_;
    if (quiet_ <= Duration::zero()) {
        return began;
    }
    Duration leaveAt = began;
    for (const auto& lastHeard : {lastSignal_, lastRead_}) {
        if (lastHeard) {
            leaveAt = std::max(leaveAt, *lastHeard + quiet_);
        }
    }
    if (readAskedAt_) {
        leaveAt = std::max(leaveAt, *readAskedAt_ + longest_);
    }
    // A tray that keeps reading does not keep the item: each read would
    // start its quiet anew.
    return std::min(leaveAt, began + longest_);
}

}  // namespace quillmere
