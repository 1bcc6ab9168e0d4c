#pragma once

#include <optional>

#include "Core/Duration.h"

namespace quillmere {

// When a tray item that is leaving the bus (hidden, or taken away at quit)
// may go. A tray that reads an item a moment after its signal finds an item
// that left meanwhile gone, and may log an error for it (GNOME's extension
// gathers an item's signals for 200 ms before it reads, and a busy shell
// reads later still). So the leaving item stays, silent, until the tray has
// had `quiet` after the item's last signal and after its own last read, and
// until it has read what the item's last signal asked it to read; but
// however the tray reads, the item leaves at the latest `longest` after its
// leave began. With no quiet it leaves at once.
//
// Times are of the caller's clock, from any fixed start.
//
//   departure.setWaits(300ms, 1s);
//   departure.signalled(now, true);   // NewIcon: the tray will read the picture
//   departure.beginLeaving(now);
//   *departure.leaveAt();             // now + 1 s, unless the tray reads
//   departure.read(now + 400ms);      // leaveAt: now + 700 ms
class ItemDeparture {
public:
    static constexpr Duration longestLeave = std::chrono::seconds(1);

    void setWaits(Duration quiet, Duration longest = longestLeave) {
        quiet_ = quiet;
        longest_ = longest;
    }

    // The item signalled the tray; `asksForRead` when the signal carries no
    // value and the tray reads what changed (a new title, picture or tool
    // tip, where a new label carries its text).
    void signalled(Duration at, bool asksForRead);
    // The tray read the item.
    void read(Duration at);
    // The item is on the bus under a new name: no read of the old one counts,
    // nor does one its signals asked for.
    void connected();
    // Whether the tray has read the item since it was last connected.
    bool readSinceConnected() const { return lastRead_.has_value(); }

    // The item begins to leave, unless it already is.
    void beginLeaving(Duration at);
    // It stays after all (shown again), or it has left.
    void endLeaving() { leavingSince_.reset(); }
    bool isLeaving() const { return leavingSince_.has_value(); }

    // When the leaving item goes; none while it is not leaving.
    std::optional<Duration> leaveAt() const;

private:
    Duration quiet_{0};
    Duration longest_ = longestLeave;
    std::optional<Duration> lastSignal_;
    std::optional<Duration> lastRead_;
    // When the item last asked the tray to read it, while that read is due.
    std::optional<Duration> readAskedAt_;
    std::optional<Duration> leavingSince_;
};

}  // namespace quillmere
