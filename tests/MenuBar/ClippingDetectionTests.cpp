/*
 * Checks how hidden panel items are detected and reported. A session reading decides whether the
 * layout may be judged, an item's geometry decides whether it is shown whole, and counts with
 * flags become a message or a state change that observers hear about. These stages are tested
 * apart, so no test feeds one stage's result into the next. Most tests loop over a table of inputs
 * and expected results, with SCOPED_TRACE naming the failing row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "App/MenuBar/ClippingState.h"
#include "App/MenuBar/MenuBarClipping.h"
#include "App/MenuBar/SystemMenuBarLayout.h"
#include "tests/MenuBar/FakeTray.h"

namespace quillmere {
namespace {

// The braces fill ClippingState by position, and its last four values are plain bools, so a
// changed order would still compile and quietly swap their meaning. The defaults describe a full
// bar without a notch or fallback: state(3, 1) is one hidden item out of three.
ClippingState state(int itemCount, int hiddenCount, bool compact = false, bool fallback = false,
                    bool fallbackHidden = false, bool notch = false) {
    return {itemCount, hiddenCount, compact, fallback, fallbackHidden, notch};
}

TEST(ClippingStateTest, MessageSaysHowManyItemsAreHiddenAndWhy) {
    struct Row {
        const char* name;
        ClippingState state;
        std::optional<std::string> text;
        bool offers;
    };
    const Row rows[] = {
        {"nothing hidden says nothing, whatever else is set", state(3, 0, true, true, true, true),
         std::nullopt, false},
        {"compact item behind the notch", state(1, 1, true, false, false, true),
         "The Compact Item is hidden by the notch.", false},
        {"compact item behind a full bar", state(1, 1, true),
         "The Compact Item is hidden because the panel is full.", false},
        {"the one item", state(1, 1), "The panel item is hidden because the panel is full.", true},
        {"one of four, singular verb", state(4, 1, false, false, false, true),
         "1 of 4 panel items is hidden by the notch.", true},
        {"two of three", state(3, 2, false, false, false, true),
         "2 of 3 panel items are hidden by the notch.", true},
        {"all, with the fallback standing in", state(3, 3, false, true),
         "All 3 panel items are hidden because the panel is full. The Compact Item is "
         "shown in their place until they fit again.",
         true},
        {"all, the fallback hidden too", state(3, 3, false, true, true),
         "All 3 panel items are hidden because the panel is full. The Compact Item shown "
         "in their place is hidden too.",
         false},
        {"the one item, fallback standing in", state(1, 1, false, true),
         "The panel item is hidden because the panel is full. The Compact Item is shown in "
         "its place until it fits again.",
         true},
        {"the one item, fallback hidden too", state(1, 1, false, true, true),
         "The panel item is hidden because the panel is full. The Compact Item shown in its "
         "place is hidden too.",
         false},
        {"numbers without grouping", state(1200, 1001),
         "1001 of 1200 panel items are hidden because the panel is full.", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = row.state.message();
        // An absent text differs from an empty one, so the row with nothing hidden would fail if
        // message() gave an empty string.
        EXPECT_EQ(message.text, row.text);
        EXPECT_EQ(message.offersCompactItem, row.offers);
    }
}

// setState() tells by its result whether the state changed. A new MenuBarClipping already equals
// ClippingState{}, so the first call is no change. The last call keeps the counts 3 and 1 and
// differs in the notch flag alone, which must still notify. Two changes in four calls leave the
// counter at 2.
TEST(MenuBarClippingTest, AnEqualStateNotifiesNobody) {
    MenuBarClipping clipping;
    auto owner = std::make_shared<int>(0);
    auto token = clipping.observe(owner, [](int& count) { ++count; });

    EXPECT_FALSE(clipping.setState(ClippingState{}));
    EXPECT_TRUE(clipping.setState(state(3, 1)));
    EXPECT_FALSE(clipping.setState(state(3, 1)));
    EXPECT_TRUE(clipping.setState(state(3, 1, false, false, false, true)));
    EXPECT_EQ(*owner, 2);
    token.cancel();
}

// An edge may pass the screen by one point. A frame at 1473 that is 40 wide ends at 1513 against a
// screen edge of 1512 and passes; at 1473.5 it ends 1.5 points out and counts as clipped. The
// notch spans 650 to 862 along x, and touching it is no overlap: 610 + 40 ends exactly at 650.
TEST(ItemGeometryTest, AnItemIsShownWholeOnlyInsideItsScreenAndClearOfTheNotch) {
    const LayoutRect screen{0, 0, 1512, 982};
    const NotchGap notch{650, 862};
    struct Row {
        const char* name;
        ItemGeometry geometry;
        bool shown;
    };
    // The geometry braces give frame, screen, notch and visibility in that order. A missing frame
    // or screen makes the item not shown, whereas a missing notch just leaves nothing to collide
    // with.
    const Row rows[] = {
        {"inside, no notch", {LayoutRect{1400, 958, 40, 24}, screen, std::nullopt, true}, true},
        {"not visible", {LayoutRect{1400, 958, 40, 24}, screen, std::nullopt, false}, false},
        {"no frame", {std::nullopt, screen, std::nullopt, true}, false},
        {"zero width", {LayoutRect{1400, 958, 0, 24}, screen, std::nullopt, true}, false},
        {"no screen", {LayoutRect{1400, 958, 40, 24}, std::nullopt, std::nullopt, true}, false},
        {"one point out still counts as shown",
         {LayoutRect{1473, 959, 40, 24}, screen, std::nullopt, true},
         true},
        {"more than one point out is clipped",
         {LayoutRect{1473.5, 958, 40, 24}, screen, std::nullopt, true},
         false},
        {"off the left edge", {LayoutRect{-30, 958, 40, 24}, screen, std::nullopt, true}, false},
        {"touching the notch's lower edge",
         {LayoutRect{610, 958, 40, 24}, screen, notch, true},
         true},
        {"starting at the notch's upper edge",
         {LayoutRect{862, 958, 40, 24}, screen, notch, true},
         true},
        {"partly over the notch", {LayoutRect{630, 958, 40, 24}, screen, notch, true}, false},
        {"inside the notch", {LayoutRect{700, 958, 40, 24}, screen, notch, true}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.geometry.isShownWhole(), row.shown);
    }
}

// Unknown lock and front readings do not prevent judging, but an unknown display does: at least
// one display must be known to be awake. Hence {true, false}, one asleep and one awake, is judged,
// while two screens without a reading are treated like no display.
TEST(SystemMenuBarLayoutTest, OnlyAnUnlockedSessionInFrontWithAWakeDisplayIsJudged) {
    struct Row {
        const char* name;
        SessionReading session;
        bool judged;
    };
    const Row rows[] = {
        {"unlocked, in front, display awake", {false, true, {false}}, true},
        {"nothing known but an awake display", {std::nullopt, std::nullopt, {false}}, true},
        {"locked", {true, true, {false}}, false},
        {"session not in front", {false, false, {false}}, false},
        {"only display asleep", {false, true, {true}}, false},
        {"no display", {false, true, {}}, false},
        {"screens naming no display", {false, true, {std::nullopt, std::nullopt}}, false},
        {"one asleep, one awake", {false, true, {true, false}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.session.allowsJudging(), row.judged);
        // The layout takes a function that supplies the session reading, and the lambda keeps its
        // own copy of the row's reading. The second argument says whether the tray reports item
        // positions; canJudge() needs that as well as a session that allows judging.
        const SystemMenuBarLayout withGeometry([s = row.session] { return s; }, true);
        EXPECT_EQ(withGeometry.canJudge(), row.judged);
        // A tray that never says where its items are is never judged.
        const SystemMenuBarLayout withoutGeometry([s = row.session] { return s; }, false);
        EXPECT_FALSE(withoutGeometry.canJudge());
    }
}

TEST(SystemMenuBarLayoutTest, ItemsMeasureAsTheirTrayTellsAndNoAppIsInFront) {
    testing::FakeStatusBarHost bar;
    auto item = bar.addItem({"cpu", "CPU"});
    const SystemMenuBarLayout layout([] { return SessionReading{}; }, false);
    EXPECT_TRUE(layout.isMenuBarVisible());
    EXPECT_FALSE(layout.frontmostProcessID());
    // With no position reported, the item measures as the default geometry, which is not shown
    // whole. Taken alone that looks the same as clipping, so canJudge(), false for a layout built
    // this way, has to be consulted to tell the two apart.
    EXPECT_EQ(layout.measure(*item), ItemGeometry{});
    EXPECT_FALSE(layout.measure(*item).isShownWhole());
}

}  // namespace
}  // namespace quillmere
