/*
 * Checks the arithmetic that decides how a tile's texts share its room: whether a figure fits
 * beside the title, how many lines fit a height, where a text breaks, and on which side of the
 * figure the last text goes. Each test walks a table of cases and names the current row in a
 * trace, so a failure points at its case. The wrapping and placing tests measure with a function
 * that gives each character one point, so a width in their tables is a count of characters and no
 * font is involved.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Pages/TileTextFit.h"

namespace quillmere {
namespace {

// One point per character keeps the widths readable in the tables.
double characters(std::string_view text) {
    // Counts bytes, which equals characters here because the texts in the tables are plain ASCII.
    return static_cast<double>(text.size());
}

TEST(TileTextFitTests, AFigureStaysBesideTheTitleOnlyWithTheGapAndBothWhole) {
    struct Case {
        const char* name;
        double title;
        double figure;
        double width;
        bool beside;
    };
    const Case cases[] = {
        // "Cores" and "Busiest 100%" in a two-column tile.
        {"plenty of room", 50, 75, 300, true},
        {"exactly the gap", 50, 75, 133, true},
        // The one-cell tile of a 720-point window: they would touch.
        {"less than the gap", 50, 75, 132, false},
        {"the figure alone wider than the row", 50, 140, 132, false},
        {"no width yet", 50, 75, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the gap: 50 + 75 + 8 = 133, so a row of 133 points fits and one of
        // 132 does not.
        EXPECT_EQ(TileTextFit::fitsBeside(c.title, c.figure, c.width, 8), c.beside);
    }
}

TEST(TileTextFitTests, LinesFitTheRoomLeftBelowTheFigure) {
    struct Case {
        const char* name;
        double lineHeight;
        double room;
        int lines;
    };
    const Case cases[] = {
        {"no room", 13, 0, 0},
        {"less than a line", 13, 12.9, 0},
        {"one line exactly", 13, 13, 1},
        {"almost two", 13, 25.9, 1},
        {"four lines", 13, 55, 4},
        {"negative room", 13, -20, 0},
        {"no line height", 0, 50, 0},
        {"room not known", 13, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Part of a line does not count: 55 / 13 is about 4.2 and gives 4. A zero line height, a
        // negative room and a NaN room must all end as 0.
        EXPECT_EQ(TileTextFit::linesThatFit(c.lineHeight, c.room), c.lines);
    }
}

TEST(TileTextFitTests, TextsWrapAtSpacesAndTheLastLineKeepsTheRest) {
    struct Case {
        const char* name;
        std::string text;
        double width;
        int maxLines;
        std::vector<std::string> lines;
    };
    // Its first five words take exactly 32 points and its first four exactly 22, so the widths
    // below test a break right at the edge.
    const std::string reason = "Power readings are not available on this computer";
    const Case cases[] = {
        {"fits on one line", "Idle", 20, 3, {"Idle"}},
        {"a line exactly as wide", "of 16.0 GB used", 15, 3, {"of 16.0 GB used"}},
        {"two lines", reason, 32, 3, {"Power readings are not available", "on this computer"}},
        {"three lines", reason, 22, 3, {"Power readings are not", "available on this", "computer"}},
        // Only two lines of room: the second keeps the rest for the ellipsis.
        {"cut after two lines",
         reason,
         22,
         2,
         {"Power readings are not", "available on this computer"}},
        {"one line of room", reason, 22, 1, {reason}},
        {"no lines of room still gives one", reason, 22, 0, {reason}},
        {"a word wider than the line", "Thermal unavailable", 5, 3, {"Thermal", "unavailable"}},
        {"spaces collapse at the break", "one   two  ", 5, 3, {"one", "two"}},
        {"leading spaces", "  one", 10, 3, {"one"}},
        {"nothing but spaces", "   ", 10, 3, {}},
        {"empty", "", 10, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TileTextFit::wrap(c.text, c.width, c.maxLines, characters), c.lines);
    }
}

TEST(TileTextFitTests, ALastTextCutBelowTheFigureGoesBesideItWhenTheTileHasNoChart) {
    using TileTextFit::Placement;
    using TileTextFit::Room;
    struct Case {
        const char* name;
        std::string text;
        // A Room is a width, then a height: 48 points of height hold three lines of 13.
        Room below;
        std::optional<Room> beside;
        // The flag is true when the text goes beside the figure; an empty list of lines means that
        // it is not shown.
        Placement placement;
    };
    const std::string reason = "Power data is not available on this computer";
    // Lines 13 points high, one point per character.
    const Case cases[] = {
        {"a caption that fits below", "Idle", {118, 13}, Room{100, 48}, {false, {"Idle"}}},
        {"a reason that fits below in two lines",
         reason,
         {30, 26},
         Room{20, 48},
         {false, {"Power data is not available on", "this computer"}}},
        // The narrowest window: one line below, three beside the placeholder.
        {"a reason cut below goes beside",
         reason,
         {30, 13},
         Room{20, 48},
         {true, {"Power data is not", "available on this", "computer"}}},
        {"cut beside too, it still shows more there",
         reason,
         {30, 13},
         Room{20, 26},
         {true, {"Power data is not", "available on this computer"}}},
        {"a chart beside the figure: cut below", reason, {30, 13}, std::nullopt, {false, {reason}}},
        {"no line of room beside: cut below", reason, {30, 13}, Room{20, 12}, {false, {reason}}},
        {"no room anywhere: not shown", reason, {30, 12}, Room{20, 12}, {false, {}}},
        {"no room below, room beside", reason, {30, 0}, Room{50, 13}, {true, {reason}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Below wins when the whole text fits there. The reason has 44 characters, so one line of
        // 30 cuts it; 20 by 48 beside gives three lines that hold it all, while 20 by 12 has no
        // line to give and the text stays cut below.
        EXPECT_EQ(TileTextFit::placeLastText(c.text, 13, c.below, c.beside, characters),
                  c.placement);
    }
}

}  // namespace
}  // namespace quillmere
