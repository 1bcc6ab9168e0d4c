#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "App/MenuBar/ItemDeparture.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Reads every `period` from `first` on, for `during`.
std::vector<milliseconds> readsEvery(milliseconds period, milliseconds first = 0ms,
                                     milliseconds during = 6s) {
    std::vector<milliseconds> reads;
    for (milliseconds at = first; at < first + during; at += period) {
        reads.push_back(at);
    }
    return reads;
}

// When an item whose leave began at 0 goes, the tray reading it at `reads`
// (those that come before it has gone), after it last signalled at
// `lastSignal`, a signal that asked for a read when `asksForRead`.
milliseconds leaveTime(std::optional<milliseconds> lastSignal, bool asksForRead,
                       const std::vector<milliseconds>& reads, milliseconds quiet = 300ms) {
    ItemDeparture departure;
    departure.setWaits(quiet);
    if (lastSignal) {
        departure.signalled(*lastSignal, asksForRead);
    }
    departure.beginLeaving(0ms);
    for (const milliseconds read : reads) {
        if (read >= *departure.leaveAt()) {
            break;
        }
        departure.read(read);
        // Asked again as a read comes: it never changes the past.
        EXPECT_GE(*departure.leaveAt(), read);
    }
    return std::chrono::duration_cast<milliseconds>(*departure.leaveAt());
}

// GNOME's tray reads an item a moment after its signal, later when the
// shell is busy: a leaving item waits for that read and for the tray's
// quiet after it, but however the tray reads, it goes within a second of
// its leave's start.
TEST(ItemDepartureTests, ALeavingItemWaitsForTheTraysReadButNoLongerThanItsBound) {
    struct Case {
        const char* name;
        std::optional<milliseconds> lastSignal;
        bool asksForRead;
        std::vector<milliseconds> reads;
        milliseconds leaves;
    };
    const Case cases[] = {
        // The read a new picture asked for, 100 ms later, then quiet.
        {"read soon after", -20ms, true, {100ms}, 400ms},
        // A shell stopped for 600 ms reads when it resumes.
        {"read late", -20ms, true, {600ms}, 900ms},
        {"never read", -20ms, true, {}, 980ms},
        // A reader that keeps reading does not keep the item.
        {"read every 100 ms", -20ms, true, readsEvery(100ms, 50ms), 1000ms},
        {"read every 250 ms", -20ms, true, readsEvery(250ms, 50ms), 1000ms},
        {"read every 100 ms, no signal", std::nullopt, false, readsEvery(100ms, -500ms), 1000ms},
        // A new label carries its text: only the quiet after it.
        {"a new label", -20ms, false, {}, 280ms},
        // Quiet for long before it left: it goes at once.
        {"long quiet", -5s, true, {}, 0ms},
        {"nothing said", std::nullopt, false, {}, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leaveTime(c.lastSignal, c.asksForRead, c.reads), c.leaves);
    }
}

// Trays that read an item at once (all but GNOME's) get no wait at all.
TEST(ItemDepartureTests, WithoutAQuietTheItemLeavesAtOnce) {
    EXPECT_EQ(leaveTime(-10ms, true, readsEvery(100ms), 0ms), 0ms);
}

// Reads and asks of a connection the item has left say nothing of the new
// one; a leave called off and begun again is bound from its new start.
TEST(ItemDepartureTests, ANewConnectionAndANewLeaveStartAfresh) {
    ItemDeparture departure;
    departure.setWaits(300ms);
    departure.signalled(0ms, true);
    departure.read(100ms);
    EXPECT_TRUE(departure.readSinceConnected());
    departure.connected();
    EXPECT_FALSE(departure.readSinceConnected());
    EXPECT_FALSE(departure.leaveAt());

    departure.beginLeaving(2s);
    EXPECT_EQ(departure.leaveAt(), std::optional<Duration>(2s));
    departure.read(2100ms);
    EXPECT_EQ(departure.leaveAt(), std::optional<Duration>(2400ms));
    departure.beginLeaving(2200ms);  // already leaving: the start stays
    departure.read(2900ms);
    EXPECT_EQ(departure.leaveAt(), std::optional<Duration>(3s));

    departure.endLeaving();
    EXPECT_FALSE(departure.isLeaving());
    departure.signalled(4s, true);
    departure.beginLeaving(4s);
    EXPECT_EQ(departure.leaveAt(), std::optional<Duration>(5s));
}

}  // namespace
}  // namespace quillmere
