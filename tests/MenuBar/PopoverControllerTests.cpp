#include "App/MenuBar/PopoverController.h"
#include "App/MenuBar/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/RecordingSinks.h"
#include "tests/Support/FakeDisplayOptions.h"
#include "tests/Support/FakePopoverHost.h"

namespace quillmere {
namespace {

using testing::FakePopoverHost;

// Leases that write what happens to them into one shared journal.
struct Journal {
    std::vector<std::string> events;
};

class JournalLease final : public SamplingLease {
public:
    JournalLease(std::shared_ptr<Journal> journal, std::string name)
        : journal_(std::move(journal)), name_(std::move(name)) {}
    void release() override { journal_->events.push_back("release " + name_); }

private:
    std::shared_ptr<Journal> journal_;
    std::string name_;
};

struct Content final : PopoverContent {
    explicit Content(int serial) : serial(serial) {}
    int serial;
};

using testing::FakeDisplayOptions;

struct Harness {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakePopoverHost::Record> record = std::make_shared<FakePopoverHost::Record>();
    std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
    int contentsMade = 0;
    std::shared_ptr<PopoverController> controller;

    explicit Harness(std::vector<std::string> leaseNames = {"cpu", "processes"}) {
        std::vector<PopoverController::LeaseProvider> providers;
        for (const auto& name : leaseNames) {
            providers.push_back([journal = journal, name] {
                journal->events.push_back("acquire " + name);
                return std::make_unique<JournalLease>(journal, name);
            });
        }
        controller = PopoverController::create(
            "cpu", std::move(providers),
            [this] { return std::make_unique<Content>(++contentsMade); },
            FakePopoverHost::factory(record), options);
    }
    FakePopoverHost& host() { return *record->host; }
};

std::vector<std::string> popoverLines(const LogCapture& capture) {
    return capture.messages("popover");
}

TEST(PopoverController, NothingExistsBeforeTheFirstShowing) {
    Harness harness;
    EXPECT_EQ(harness.record->made, 0);
    EXPECT_FALSE(harness.controller->isShown());
    EXPECT_EQ(harness.controller->heldLeaseCount(), 0u);
    EXPECT_FALSE(harness.controller->hasMonitors());
    harness.controller->close();  // closing a never-shown popover is harmless
    EXPECT_TRUE(harness.journal->events.empty());
}

TEST(PopoverController, ToggleTwiceShowsThenClosesAndReleasesAtOnce) {
    LogCapture capture;
    Harness harness;

    harness.controller->toggle(PopoverAnchor{640, 12});
    ASSERT_TRUE(harness.controller->isShown());
    EXPECT_EQ(harness.record->lastAnchor, (PopoverAnchor{640, 12}));
    EXPECT_EQ(harness.record->activations, 1);
    EXPECT_EQ(harness.journal->events,
              (std::vector<std::string>{"acquire cpu", "acquire processes"}));
    EXPECT_TRUE(harness.host().hasKeyMonitor());
    EXPECT_TRUE(harness.host().hasContent());

    harness.controller->toggle(PopoverAnchor{640, 12});
    EXPECT_FALSE(harness.controller->isShown());
    EXPECT_EQ(harness.journal->events,
              (std::vector<std::string>{"acquire cpu", "acquire processes", "release cpu",
                                        "release processes"}));
    EXPECT_FALSE(harness.controller->hasMonitors());
    EXPECT_FALSE(harness.host().hasKeyMonitor());
    EXPECT_FALSE(harness.host().hasContent()) << "closed content is dropped";
    EXPECT_EQ(popoverLines(capture),
              (std::vector<std::string>{"cpu popover open: subscribing",
                                        "cpu popover closed: unsubscribing"}));
}

TEST(PopoverController, EveryShowingReusesTheHostWithFreshContent) {
    Harness harness;
    for (int showing = 1; showing <= 3; ++showing) {
        harness.controller->toggle(std::nullopt);
        auto* content = dynamic_cast<Content*>(harness.host().content());
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->serial, showing);
        harness.controller->toggle(std::nullopt);
    }
    EXPECT_EQ(harness.record->made, 1);
    EXPECT_EQ(harness.record->shows, 3);
}

TEST(PopoverController, ASecondWillShowTakesNoSecondSet) {
    Harness harness;
    harness.controller->toggle(std::nullopt);
    harness.controller->popoverWillShow();
    EXPECT_EQ(harness.controller->heldLeaseCount(), 2u);
    EXPECT_EQ(harness.journal->events.size(), 2u);
}

TEST(PopoverController, ClosingFromOutsideReleasesTheLeases) {
    Harness harness;
    harness.controller->toggle(std::nullopt);
    harness.host().closeFromOutside();
    EXPECT_EQ(harness.controller->heldLeaseCount(), 0u);
    EXPECT_FALSE(harness.controller->hasMonitors());
    EXPECT_EQ(harness.journal->events.back(), "release processes");

    // The next toggle shows it again rather than closing it.
    harness.controller->toggle(std::nullopt);
    EXPECT_TRUE(harness.controller->isShown());
    EXPECT_EQ(harness.controller->heldLeaseCount(), 2u);
}

// A press outside the popover closes it and goes on to what it was aimed at:
// on the popover's own item, the tray then activates the item, which leaves
// it closed; a later click opens it.
TEST(PopoverController, TheClickOnItsItemThatClosedThePopoverDoesNotOpenItAgain) {
    Harness harness;
    harness.controller->toggle(std::nullopt);
    harness.host().closeByAClickOutside();
    EXPECT_EQ(harness.controller->heldLeaseCount(), 0u);

    harness.controller->toggle(std::nullopt);
    EXPECT_FALSE(harness.controller->isShown());
    EXPECT_EQ(harness.record->shows, 1);
    EXPECT_EQ(harness.controller->heldLeaseCount(), 0u);

    harness.host().forgetClick();
    harness.controller->toggle(std::nullopt);
    EXPECT_TRUE(harness.controller->isShown());
    EXPECT_EQ(harness.record->shows, 2);
}

TEST(PopoverController, APopoverWhoseWindowLosesTheKeyboardClosesLikeATransientOne) {
    Harness harness;
    harness.controller->toggle(std::nullopt);
    harness.host().resignKey();
    EXPECT_FALSE(harness.controller->isShown());
    EXPECT_EQ(harness.controller->heldLeaseCount(), 0u);
    EXPECT_FALSE(harness.controller->hasMonitors());
    EXPECT_EQ(harness.record->closes, 1);

    // The next click on the item opens it again.
    harness.controller->toggle(std::nullopt);
    EXPECT_TRUE(harness.controller->isShown());
}

TEST(PopoverController, CloseForAHiddenItemReleasesOnce) {
    LogCapture capture;
    Harness harness;
    harness.controller->toggle(std::nullopt);
    harness.controller->close();
    harness.controller->close();
    EXPECT_EQ(harness.journal->events.size(), 4u);
    EXPECT_EQ(popoverLines(capture).size(), 2u);
}

TEST(PopoverController, EscapeClosesOnlyInThePopover) {
    struct Case {
        const char* name;
        bool open;
        PopoverKeyEvent key;
        bool delivered;
        bool stillOpen;
    };
    const Case cases[] = {
        {"Escape in the popover", true, {.isEscape = true, .inPopover = true}, false, false},
        {"Escape in another window", true, {.isEscape = true, .inPopover = false}, true, true},
        {"another key in the popover", true, {.isEscape = false, .inPopover = true}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.controller->toggle(std::nullopt);
        EXPECT_EQ(harness.host().pressKey(c.key), c.delivered);
        EXPECT_EQ(harness.controller->isShown(), c.stillOpen);
        EXPECT_EQ(harness.controller->heldLeaseCount(), c.stillOpen ? 2u : 0u);
    }
}

TEST(PopoverController, EscapeWithoutAnOpenPopoverIsNotHandled) {
    Harness harness;
    EXPECT_FALSE(harness.controller->handleKey({.isEscape = true, .inPopover = true}));
    harness.controller->toggle(std::nullopt);
    harness.controller->toggle(std::nullopt);
    EXPECT_FALSE(harness.controller->handleKey({.isEscape = true, .inPopover = true}));
}

TEST(PopoverController, ReduceMotionIsReadAtEveryShowingAndFollowedWhileOpen) {
    Harness harness;
    harness.controller->toggle(std::nullopt);
    EXPECT_TRUE(harness.host().animates());

    harness.options->set(true);
    EXPECT_FALSE(harness.host().animates()) << "the open popover closes without animation";
    harness.controller->toggle(std::nullopt);

    harness.options->reduce = false;  // changed while closed: nobody listens
    harness.controller->toggle(std::nullopt);
    EXPECT_EQ(harness.record->animatesAtShow, (std::vector<bool>{true, true}));
    EXPECT_EQ(harness.options->observers().count(), 1u);
    harness.controller->toggle(std::nullopt);
    EXPECT_EQ(harness.options->observers().count(), 0u);
}

TEST(PopoverController, WithoutProvidersNothingIsLogged) {
    LogCapture capture;
    Harness harness(std::vector<std::string>{});
    harness.controller->toggle(std::nullopt);
    EXPECT_TRUE(harness.controller->isShown());
    harness.controller->toggle(std::nullopt);
    EXPECT_TRUE(popoverLines(capture).empty());
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

TEST(PopoverPlacementTests, OpensAwayFromThePanelAndStaysOnScreen) {
    // A 1920x1080 screen with a 28-pixel panel at the top or at the bottom.
    const ScreenRect topPanel{0, 28, 1920, 1052};
    const ScreenRect bottomPanel{0, 0, 1920, 1052};
    struct Case {
        const char* name;
        PopoverAnchor anchor;
        ScreenRect available;
        LayoutPoint expected;
    };
    const Case cases[] = {
        {"top panel: below the click", {1000, 12}, topPanel, {830, 32}},
        {"top panel, click below the panel", {1000, 40}, topPanel, {830, 44}},
        {"bottom panel: above the click", {1000, 1066}, bottomPanel, {830, 1052 - 4 - 400}},
        {"right edge: kept inside", {1910, 12}, topPanel, {1920 - 340, 32}},
        {"left edge: kept inside", {5, 12}, topPanel, {0, 32}},
        {"second screen to the right", {2500, 12}, {1920, 28, 1280, 996}, {2330, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopoverPlacement::topLeft(c.anchor, 340, 400, c.available), c.expected);
    }
}

TEST(PopoverPlacementTests, APopoverTallerThanTheScreenStartsAtItsTop) {
    const ScreenRect screen{0, 0, 800, 600};
    EXPECT_EQ(PopoverPlacement::topLeft({400, 590}, 340, 700, screen), (LayoutPoint{230, 0}));
    EXPECT_EQ(PopoverPlacement::topLeft({400, 10}, 340, 700, screen), (LayoutPoint{230, 0}));
}

// Where a click on an item was, from the point its tray passes and the
// pointer: a point is taken only where it means one on the screen and the
// pointer is there too.
TEST(PopoverPlacementTests, TheClickIsWhereTheTraysPointAndThePointerAgree) {
    struct Case {
        const char* name;
        ActivatePoint meaning;
        std::optional<PopoverAnchor> point;
        std::optional<PopoverAnchor> pointer;
        std::optional<PopoverAnchor> expected;
    };
    const Case cases[] = {
        {"a screen point under the pointer",
         ActivatePoint::onScreen,
         {{500, 10}},
         {{503, 14}},
         {{500, 10}}},
        {"a screen point away from the pointer",
         ActivatePoint::onScreen,
         {{990, 395}},
         {{1100, 780}},
         {{1100, 780}}},
        {"no point", ActivatePoint::onScreen, std::nullopt, {{700, 12}}, {{700, 12}}},
        {"no pointer known", ActivatePoint::onScreen, {{500, 10}}, std::nullopt, {{500, 10}}},
        // MATE's notification area: its own widget's point, wherever the
        // area stands.
        {"a point in the tray's widget",
         ActivatePoint::inTrayWidget,
         {{26, 26}},
         {{1100, 12}},
         {{1100, 12}}},
        {"in the tray's widget, by chance under the pointer",
         ActivatePoint::inTrayWidget,
         {{20, 12}},
         {{22, 12}},
         {{22, 12}}},
        // waybar: the pointer's place in the item.
        {"a point in the item", ActivatePoint::inItem, {{11, 14}}, {{1210, 14}}, {{1210, 14}}},
        {"a point in the item, no pointer",
         ActivatePoint::inItem,
         {{11, 14}},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopoverPlacement::clickPlace(c.meaning, c.point, c.pointer), c.expected);
    }
}

// A 1280x800 screen in each desktop's own layout; the popover is 340x400.
TEST(PopoverPlacementTests, APopoverOpensAtTheItemAwayFromItsPanel) {
    const ScreenRect wholeScreen{0, 0, 1280, 800};
    const ScreenRect mateTop{0, 0, 1280, 24};
    const ScreenRect mateBottom{0, 776, 1280, 24};
    const ScreenRect plasmaBottom{0, 756, 1280, 44};
    const ScreenRect lxqtLeft{0, 0, 40, 800};
    struct Case {
        const char* name;
        PopoverAnchor click;
        PopoverScreen screen;
        LayoutPoint expected;
    };
    const Case cases[] = {
        // No window manager: the usable area is the whole screen.
        {"MATE: an item by the clock",
         {1100, 12},
         {wholeScreen, wholeScreen, {mateTop, mateBottom}},
         {930, 28}},
        {"MATE: an item near the right edge",
         {1270, 12},
         {wholeScreen, wholeScreen, {mateTop, mateBottom}},
         {940, 28}},
        {"a bottom panel",
         {1100, 790},
         {wholeScreen, wholeScreen, {mateTop, mateBottom}},
         {930, 372}},
        {"the usable area leaves the panels out",
         {1100, 12},
         {wholeScreen, {0, 24, 1280, 752}, {mateTop}},
         {930, 28}},
        // Plasma's hidden items: its popup has closed, the click stood in it.
        {"a click above a bottom panel",
         {990, 395},
         {wholeScreen, wholeScreen, {plasmaBottom}},
         {820, 352}},
        {"a click below a top panel",
         {400, 300},
         {wholeScreen, wholeScreen, {mateTop, mateBottom}},
         {230, 28}},
        {"a side panel", {20, 600}, {wholeScreen, wholeScreen, {lxqtLeft}}, {44, 400}},
        // The strips the usable area leaves out stand for panels not known
        // (a window manager that frames them, as KWin does).
        {"no panel known, top strip", {1000, 12}, {wholeScreen, {0, 28, 1280, 772}, {}}, {830, 32}},
        {"no panel known, a click above the bottom strip",
         {990, 395},
         {wholeScreen, {0, 0, 1280, 756}, {}},
         {820, 352}},
        // Nothing known of the panel the click came from (one that reserves
        // no space, or one whose usable area comes late): the popover stands
        // off a usual panel along that edge, or one twice as deep as the
        // click lies, where that is deeper.
        {"no panel known, no strip, a click by the bottom edge",
         {1000, 790},
         {wholeScreen, wholeScreen, {}},
         {830, 348}},
        {"no panel known, no strip, a click by the top edge",
         {1000, 16},
         {wholeScreen, wholeScreen, {}},
         {830, 52}},
        {"no panel known, no strip, a click by the left edge",
         {20, 600},
         {wholeScreen, wholeScreen, {}},
         {52, 400}},
        {"no panel known, only the top panel's strip, a click by the bottom edge",
         {1000, 784},
         {wholeScreen, {0, 28, 1280, 772}, {}},
         {830, 348}},
        {"no panel known, a click inside the usable area's strip",
         {1000, 790},
         {wholeScreen, {0, 0, 1280, 740}, {}},
         {830, 336}},
        {"no panel known, no strip, a click far from the edges",
         {990, 300},
         {wholeScreen, wholeScreen, {}},
         {820, 304}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopoverPlacement::topLeft(c.click, 340, 400, c.screen), c.expected);
    }
}

// With no panel known and a usable area that leaves nothing out, the click
// says only that a panel runs along the edge it is near, not how deep that
// panel is nor where in its depth the click was: the popover stands clear of
// a usual panel's depth, or of twice the click's depth where that is more,
// wherever in the panel the click was. A 1280x800 screen with a 32-pixel panel along one edge; the popover is
// 340x400.
TEST(PopoverPlacementTests, AClickAnywhereInAnUnknownPanelKeepsThePopoverOffIt) {
    const ScreenRect wholeScreen{0, 0, 1280, 800};
    const PopoverScreen nothingKnown{wholeScreen, wholeScreen, {}};
    const ScreenRect top{0, 0, 1280, 32};
    const ScreenRect bottom{0, 768, 1280, 32};
    const ScreenRect left{0, 0, 32, 800};
    struct Case {
        const char* name;
        PopoverAnchor click;
        ScreenRect panel;
    };
    const Case cases[] = {
        {"top panel, its outer edge", {1000, 0}, top},
        {"top panel, near its outer edge", {1000, 3}, top},
        {"top panel, a quarter down", {1000, 8}, top},
        {"top panel, its middle", {1000, 16}, top},
        {"top panel, its inner edge", {1000, 31}, top},
        {"bottom panel, its outer edge", {1000, 799}, bottom},
        {"bottom panel, near its outer edge", {1000, 796}, bottom},
        {"bottom panel, its inner edge", {1000, 768}, bottom},
        {"left panel, its outer edge", {0, 600}, left},
        {"left panel, near its outer edge", {4, 600}, left},
        {"left panel, its inner edge", {31, 600}, left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutPoint at = PopoverPlacement::topLeft(c.click, 340, 400, nothingKnown);
        const ScreenRect popover{static_cast<int>(at.x), static_cast<int>(at.y), 340, 400};
        EXPECT_FALSE(popover.x < c.panel.right() && c.panel.x < popover.right() &&
                     popover.y < c.panel.bottom() && c.panel.y < popover.bottom())
            << "the popover at " << at.x << "," << at.y << " covers the panel";
        // Beside the panel and at the click: no further from the edge than a
        // usual panel's depth, or twice the click's, whichever is deeper.
        const double clickDepth = c.panel.width >= c.panel.height
                                      ? std::min(c.click.y, 800 - c.click.y)
                                      : c.click.x;
        const double deepest = std::max(PopoverPlacement::usualPanelDepth, 2 * clickDepth + 1);
        if (c.panel.width >= c.panel.height) {
            const double fromEdge = c.panel.y == 0 ? at.y : 800 - (at.y + 400);
            EXPECT_LE(fromEdge, deepest + PopoverPlacement::gap);
            EXPECT_EQ(at.x, 1000 - 170);
        } else {
            EXPECT_LE(at.x, deepest + PopoverPlacement::gap);
            EXPECT_EQ(at.y, 600 - 200);
        }
    }
}

// Where nobody knows the click's place (waybar's point is in the item, and
// on Wayland the app sees no pointer over the bar), the popover stands at the
// panel's far end, where the bars keep their trays. A 1280x800 screen; the
// popover is 340x400.
TEST(PopoverPlacementTests, AClickOfUnknownPlaceOpensAtTheTraysEndOfThePanel) {
    const ScreenRect wholeScreen{0, 0, 1280, 800};
    struct Case {
        const char* name;
        PopoverScreen screen;
        LayoutPoint expected;
    };
    const Case cases[] = {
        // Sway says what its bar leaves; the bar itself is no X window.
        {"a top bar", {wholeScreen, {0, 30, 1280, 770}, {}}, {940, 34}},
        {"a bottom bar", {wholeScreen, {0, 0, 1280, 770}, {}}, {940, 366}},
        {"a bar at the left", {wholeScreen, {40, 0, 1240, 800}, {}}, {44, 400}},
        {"bars at the top and at the left: the top one",
         {wholeScreen, {40, 30, 1240, 770}, {}},
         {940, 34}},
        {"two docks: the higher",
         {wholeScreen, wholeScreen, {{0, 776, 1280, 24}, {0, 0, 1280, 24}}},
         {940, 28}},
        {"no bar at all: the top right corner", {wholeScreen, wholeScreen, {}}, {940, 4}},
        {"a second screen", {{1280, 0, 1920, 1080}, {1280, 30, 1920, 1050}, {}}, {2860, 34}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            PopoverPlacement::topLeft(PopoverPlacement::trayEnd(c.screen), 340, 400, c.screen),
            c.expected);
    }
}

}  // namespace
}  // namespace quillmere
