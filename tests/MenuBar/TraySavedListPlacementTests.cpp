/*
 * Drives TraySavedListPlacement by hand with lists of tray item Ids and checks which list, if any,
 * it asks to have written. The larger test replays a sequence per case: a first reading,
 * announcements of saved lists, then further readings, where what was heard between two readings
 * decides the answer to the second. Two table tests use one reading each to check where missing
 * Ids of ours go, by a fixed order or by a known earlier list. The last test checks when the
 * placement counts its own write as announced. No panel or settings daemon takes part, so each
 * crossing of saves is exactly the order of the calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/TraySavedListPlacement.h"

namespace quillmere {
namespace {

using Ids = TraySavedListPlacement::Ids;

// The order our Ids take among themselves when nothing else tells their place. Memory, for
// instance, goes directly right of cpu, and network right of memory.
const Ids ranked{"cpu", "memory", "network"};

// One thing that happens to the list, and what the placement then writes.
struct Event {
    // Picks the placement method the replay loop calls. Only read and reread return something to
    // compare; what a heard event did shows in a later reread.
    enum Kind { read, heard, reread } kind;
    Ids list;
    // For a reading: the list to write, if any.
    std::optional<Ids> writes;
};

Event readFirst(Ids list, std::optional<Ids> writes) {
    return {Event::read, std::move(list), std::move(writes)};
}
// The empty writes is a filler here: the loop never compares it for a heard event.
Event heard(Ids list) {
    return {Event::heard, std::move(list), std::nullopt};
}
Event readAgain(Ids list, std::optional<Ids> writes) {
    return {Event::reread, std::move(list), std::move(writes)};
}

// Memory being added to the list, with other programs' saves crossing ours
// and xfconfd's announcements coming before or after our readings.
TEST(TraySavedListPlacementTests, TheListEndsAsOthersLeftItWithOurIdInItsPlace) {
    // The list before our write and the one the first reading must ask for: memory lands right of
    // cpu, its neighbour in ranked.
    const Ids first{"nm-applet", "cpu"};
    const Ids ours{"nm-applet", "cpu", "memory"};
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    // The side of heard(ours) on which another list is heard matters. One heard before it was
    // replaced by our write, so its changes must be merged into the next reading: with nm-applet
    // dropped by such a save, a reading of blueman, nm-applet, cpu, memory becomes blueman, cpu,
    // memory. One heard after it replaced ours, so the reading already shows it and at most memory
    // is missing. A list that merely repeats an earlier reading or an earlier write of ours must
    // count as no change.
    const std::vector<Case> cases = {
        {"nothing crosses our write: one write",
         {readFirst(first, ours), heard(ours), readAgain(ours, std::nullopt)}},
        {"the list holds our Id: nothing is written", {readFirst(ours, std::nullopt)}},
        // The save our write replaced is announced before our write is.
        {"the panel adds an item before our write: its item goes back where it was",
         {readFirst(first, ours), heard({"keepassxc", "nm-applet", "cpu"}), heard(ours),
          readAgain(ours, Ids{"keepassxc", "nm-applet", "cpu", "memory"}),
          heard({"keepassxc", "nm-applet", "cpu", "memory"}),
          readAgain({"keepassxc", "nm-applet", "cpu", "memory"}, std::nullopt)}},
        {"the user clears the list before our write: what it cleared stays cleared",
         {readFirst(first, ours), heard({}), heard(ours), readAgain(ours, Ids{"memory"}),
          heard({"memory"}), readAgain({"memory"}, std::nullopt)}},
        {"the user reorders the list before our write: the user's order stands",
         {readFirst(first, ours), heard({"cpu", "nm-applet"}), heard(ours),
          readAgain(ours, Ids{"cpu", "memory", "nm-applet"})}},
        {"the panel saves its older list after our write: our Id goes back in",
         {readFirst(first, ours), heard(ours), heard({"keepassxc", "nm-applet", "cpu"}),
          readAgain({"keepassxc", "nm-applet", "cpu"},
                    Ids{"keepassxc", "nm-applet", "cpu", "memory"})}},
        {"the user removes an item after our write: it stays removed",
         {readFirst(first, ours), heard(ours), readAgain({"cpu", "memory"}, std::nullopt)}},
        {"a save after ours built on our write: what our write removed goes back",
         {readFirst(first, ours), heard({"keepassxc", "nm-applet", "cpu"}), heard(ours),
          readAgain({"blueman", "nm-applet", "cpu", "memory"},
                    Ids{"keepassxc", "blueman", "nm-applet", "cpu", "memory"})}},
        {"a save after ours built on our write: what our write brought back goes again",
         {readFirst(first, ours), heard({"cpu"}), heard(ours),
          readAgain({"blueman", "nm-applet", "cpu", "memory"}, Ids{"blueman", "cpu", "memory"})}},
        {"the save our first reading showed, announced late, changes nothing",
         {readFirst(first, ours), heard(first), heard(ours), readAgain(ours, std::nullopt)}},
        {"a save our last reading showed, announced during our next write, changes nothing",
         {readFirst(first, ours), heard(ours), heard({"keepassxc", "cpu"}),
          readAgain({"keepassxc", "cpu"}, Ids{"keepassxc", "cpu", "memory"}),
          heard({"keepassxc", "cpu"}), heard({"keepassxc", "cpu", "memory"}),
          readAgain({"keepassxc", "cpu", "memory"}, std::nullopt)}},
        {"an earlier write of ours announced late is not taken for another program's",
         {readFirst(first, ours), heard({"cpu"}), heard(ours),
          readAgain(ours, Ids{"cpu", "memory"}), heard(ours), heard({"cpu", "memory"}),
          readAgain({"cpu", "memory"}, std::nullopt)}},
        {"the list removed after our write: ours alone",
         {readFirst(first, ours), heard(ours), heard({}), readAgain({}, Ids{"memory"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, since the placement carries readings and announcements from one
        // call to the next.
        TraySavedListPlacement placement({"memory"}, ranked);
        for (const Event& event : c.events) {
            switch (event.kind) {
                case Event::read:
                    // Compares optionals, so no write at all and a write of an empty list would
                    // count as different results.
                    EXPECT_EQ(placement.read(event.list), event.writes);
                    break;
                case Event::heard:
                    placement.heard(event.list);
                    break;
                case Event::reread:
                    EXPECT_EQ(placement.reread(event.list), event.writes);
                    break;
            }
        }
    }
}

// Ids of ours added before, which a save built on an older list dropped, go
// back with the one being added, each at its place among ours; one the list
// holds stays where it is.
TEST(TraySavedListPlacementTests, OursThatASaveDroppedGoBackInOurOrder) {
    struct Case {
        const char* what;
        Ids ours;
        Ids list;
        std::optional<Ids> writes;
    };
    // With none of ours in the list, they go in front of nm-applet; with network there, cpu and
    // memory go directly left of it, behind nm-applet.
    const std::vector<Case> cases = {
        {"network dropped by the panel's save: back right of memory",
         {"network", "memory"},
         {"nm-applet"},
         Ids{"memory", "network", "nm-applet"}},
        {"memory dropped while cpu is added: cpu, memory and network in order",
         {"cpu", "memory", "network"},
         {"nm-applet", "network"},
         Ids{"nm-applet", "cpu", "memory", "network"}},
        {"every one there, in the user's order: nothing written",
         {"cpu", "memory", "network"},
         {"network", "nm-applet", "cpu", "memory"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No earlier list is passed, so only ranked can place what is missing.
        TraySavedListPlacement placement(c.ours, ranked);
        EXPECT_EQ(placement.read(c.list), c.writes);
    }
}

// A save that drops Ids of ours from a list the user had put in an order of
// their own: each goes back where it stood in that list, whatever our own
// order; one whose place is not known goes at its place among ours.
TEST(TraySavedListPlacementTests, WhatASaveDroppedGoesBackWhereTheUserHadIt) {
    const Ids all{"cpu", "memory", "network"};
    // Deliberately at odds with ranked: going by ranked, a dropped network would return behind
    // memory instead of in front of cpu.
    const Ids users{"network", "cpu", "memory"};
    struct Case {
        const char* what;
        // The last known list, handed to the constructor; empty means no place is known.
        Ids before;
        Ids list;
        Ids writes;
    };
    // The first and last cases read the same list, network and memory. With the user's list known,
    // cpu returns between them; without it, cpu goes in front of both, as ranked has it first.
    const std::vector<Case> cases = {
        {"the middle one dropped", users, {"network", "memory"}, users},
        {"the first one dropped", users, {"cpu", "memory"}, users},
        {"the last one dropped", users, {"network", "cpu"}, users},
        {"two dropped", users, {"memory"}, users},
        {"all dropped, the panel's item kept",
         users,
         {"nm-applet"},
         {"network", "cpu", "memory", "nm-applet"}},
        {"among other programs' items, which the save moved",
         {"nm-applet", "network", "cpu", "keepassxc", "memory"},
         {"keepassxc", "nm-applet", "network", "memory"},
         {"keepassxc", "nm-applet", "network", "cpu", "memory"}},
        {"the first one dropped behind an item the save added first",
         users,
         {"keepassxc", "cpu", "memory"},
         {"keepassxc", "network", "cpu", "memory"}},
        {"where it stood not known", {}, {"network", "memory"}, {"cpu", "network", "memory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraySavedListPlacement placement(all, ranked, c.before);
        // Every case here expects a write, so a reading that returns nothing fails.
        EXPECT_EQ(placement.read(c.list), std::optional<Ids>(c.writes));
    }
}

// Our write's own announcement says every earlier save has been announced.
TEST(TraySavedListPlacementTests, OurWriteIsAnnouncedByItsOwnContent) {
    TraySavedListPlacement placement({"memory"}, ranked);
    // Stops the test on a mismatch, because the announcement below must equal this very list. The
    // parentheses keep the macro from splitting the braces at the comma.
    ASSERT_EQ(placement.read({"cpu"}), (Ids{"cpu", "memory"}));
    EXPECT_FALSE(placement.announced());
    // This is the list that was read, not the one written, so our write still counts as
    // unannounced.
    placement.heard({"cpu"});
    EXPECT_FALSE(placement.announced());
    placement.heard({"cpu", "memory"});
    EXPECT_TRUE(placement.announced());
    // One reading asked for a write; the two announcements add nothing to the count.
    EXPECT_EQ(placement.writes(), 1);
}

}  // namespace
}  // namespace quillmere
