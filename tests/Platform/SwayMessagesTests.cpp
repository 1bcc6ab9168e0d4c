/*
 * Checks the text and bytes exchanged with Sway over its socket: how requests are framed, how
 * replies are split out of a byte stream, and what is taken from their JSON. The framing tests
 * build raw bytes by hand and compare them with what the code makes or accepts. The reply tests
 * feed literal JSON, mostly malformed, and expect a plain empty or failed result. The last tests
 * take the window rules and the role made for a place, and run both through a small model of Sway
 * to see where the window would land. No test needs a running Sway or shares state with another.
 */
#include "Platform/SwayMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace quillmere::sway_ipc {
namespace {

// Builds a header apart from request(), so that a mistake in the framing is not checked against
// itself. Both numbers are copied in the machine's own byte order, as the protocol has them: 6
// bytes of magic, 4 of length and 4 of type make 14. The magic is a parameter so that a test can
// spoil it.
std::string header(std::string_view magicText, std::uint32_t length, std::uint32_t type) {
    std::string bytes(magicText);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes;
}

TEST(SwayMessagesTests, ARequestIsTheMagicItsLengthItsTypeAndItsPayload) {
    const std::string command = "[id=4194310] move absolute position 938 34";
    EXPECT_EQ(request(MessageType::runCommand, command),
              header("i3-ipc", static_cast<std::uint32_t>(command.size()), 0) + command);
    // With no payload the message is the header alone, with a length of 0.
    EXPECT_EQ(request(MessageType::getWorkspaces), header("i3-ipc", 0, 1));
}

TEST(SwayMessagesTests, AReplysHeaderIsReadOnlyWhenItIsOne) {
    // The header promises 120 bytes but only 5 follow. Reading it must neither wait for the
    // payload nor stumble over what comes behind the header.
    const auto read = readHeader(header("i3-ipc", 120, 1) + "[...]");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, MessageType::getWorkspaces);
    EXPECT_EQ(read->length, 120u);

    EXPECT_FALSE(readHeader(header("i3-ipx", 120, 1)));
    // One byte short of a header is not an error in the bytes, only too few of them to read yet.
    EXPECT_FALSE(readHeader(header("i3-ipc", 120, 1).substr(0, headerSize - 1)));
    // A length no reply of ours comes near would have the app read for ever.
    EXPECT_FALSE(readHeader(header("i3-ipc", largestPayload + 1, 1)));
    // The limit itself is still accepted, which fixes the comparison: only a length above
    // largestPayload is refused.
    EXPECT_TRUE(readHeader(header("i3-ipc", largestPayload, 1)));
}

TEST(SwayMessagesTests, RepliesAreReadWholeAsTheyArrive) {
    // Replies are framed just as requests are, so request() can stand in for Sway here.
    const std::string workspaces = request(MessageType::getWorkspaces, "[]");
    const std::string moved = request(MessageType::runCommand, R"([{"success":true}])");
    ReplyReader reader;
    // A byte at a time, then the next reply at once behind the first.
    for (std::size_t i = 0; i + 1 < workspaces.size(); ++i) {
        // The loop stops one byte short of the whole message, so next() has to come back empty
        // both within the header and within the payload, without losing what was already appended.
        ASSERT_TRUE(reader.append(workspaces.substr(i, 1)));
        ASSERT_FALSE(reader.next()) << "after " << i + 1 << " bytes";
    }
    // This one append completes the first reply and brings all of the second. next() must hand out
    // one reply per call and keep the rest for the following call.
    ASSERT_TRUE(reader.append(workspaces.substr(workspaces.size() - 1) + moved));
    const std::optional<Reply> first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, MessageType::getWorkspaces);
    EXPECT_EQ(first->payload, "[]");
    const std::optional<Reply> second = reader.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type, MessageType::runCommand);
    EXPECT_EQ(second->payload, R"([{"success":true}])");
    EXPECT_FALSE(reader.next());
}

// A reply too long to be one of ours is refused by its header, before any of
// it is read; bytes that are not Sway's are refused as they come.
TEST(SwayMessagesTests, RepliesThatCannotBeSwaysBreakTheReading) {
    // The last case puts a good reply before the bad header, so the break has to be noticed after
    // a reply was taken. The 4 MiB case holds only while largestPayload stays below 4194304.
    const std::string cases[] = {
        header("i3-ipc", largestPayload + 1, 1),
        header("i3-ipc", 4 * 1024 * 1024, 1),
        "HTTP/1.1 400 Bad Request\r\n",
        request(MessageType::runCommand, "[]") + header("i3-ipx", 2, 0),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        ReplyReader reader;
        // The result is not checked, since the bad header may come to light here or only in
        // next(). What counts is the state once the reader is drained.
        reader.append(bytes);
        while (reader.next()) {
        }
        EXPECT_TRUE(reader.broken());
        // A broken reader stays broken. Even a well-formed reply is refused, because after bad
        // bytes there is no telling where a message begins.
        EXPECT_FALSE(reader.append(request(MessageType::runCommand, "[]")));
        EXPECT_FALSE(reader.next());
    }
}

// Sway's reply, trimmed to what is read.
TEST(SwayMessagesTests, TheShownWorkspacesSayWhatTheBarsLeaveOnEachOutput) {
    using Shown = std::vector<ShownWorkspace>;
    struct Case {
        const char* name;
        const char* reply;
        Shown expected;
    };
    // An entry counts only if it is shown and its flags and rect have the right types and a
    // sensible range. Coordinates reach at least to 1048576 (2^20) either way, while -2000000 is
    // out. The width of 2^64-1 would turn into -1 if it were narrowed to a signed number
    // unchecked.
    const Case cases[] = {
        {"two outputs, the second focused; a workspace not shown",
         R"([{"name":"1","visible":true,"focused":false,
              "rect":{"x":0,"y":30,"width":1280,"height":770}},
             {"name":"2","visible":false,"focused":false,
              "rect":{"x":0,"y":30,"width":1280,"height":770}},
             {"name":"3","visible":true,"focused":true,"output":"HDMI-A-1",
              "rect":{"x":1280,"y":0,"width":1920,"height":1050}}])",
         Shown{{{0, 30, 1280, 770}, false}, {{1280, 0, 1920, 1050}, true}}},
        {"no workspace", "[]", Shown{}},
        {"no rect", R"([{"visible":true,"focused":true}])", Shown{}},
        {"no flags", R"([{"rect":{"x":0,"y":0,"width":9,"height":9}}])", Shown{}},
        {"a rect of text",
         R"([{"visible":true,"focused":true,"rect":{"x":"0","y":30,"width":1280,"height":770}}])",
         Shown{}},
        {"a fraction",
         R"([{"visible":true,"focused":true,"rect":{"x":0.5,"y":30,"width":1280,"height":770}}])",
         Shown{}},
        {"a width of 2^64-1",
         R"([{"visible":true,"focused":true,
              "rect":{"x":0,"y":30,"width":18446744073709551615,"height":770}}])",
         Shown{}},
        {"beyond any screen",
         R"([{"visible":true,"focused":true,"rect":{"x":-2000000,"y":0,"width":9,"height":9}}])",
         Shown{}},
        {"as large as a layout gets",
         R"([{"visible":true,"focused":true,"rect":{"x":-1048576,"y":0,"width":1048576,"height":9}}])",
         Shown{{{-1048576, 0, 1048576, 9}, true}}},
        {"an empty rect",
         R"([{"visible":true,"focused":true,"rect":{"x":0,"y":30,"width":0,"height":770}}])",
         Shown{}},
        {"focused as a number",
         R"([{"visible":true,"focused":1,"rect":{"x":0,"y":0,"width":9,"height":9}}])", Shown{}},
        {"not an array",
         R"({"visible":true,"focused":true,"rect":{"x":0,"y":0,"width":9,"height":9}})", Shown{}},
        {"an entry that is no object", R"([7])", Shown{}},
        {"cut off", R"([{"visible":true,"rect":{"x":0,)", Shown{}},
        {"empty", "", Shown{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reply that cannot be read gives the same empty list as one without workspaces, so a
        // caller cannot tell the two apart.
        EXPECT_EQ(shownWorkspaces(c.reply), c.expected);
    }
}

TEST(SwayMessagesTests, AScreensUsableAreaIsWhatItsWorkspaceLeavesOnIt) {
    const ScreenRect left{0, 0, 1280, 800};
    const ScreenRect right{1280, 0, 1920, 1080};
    const std::vector<ShownWorkspace> shown{{{0, 30, 1280, 770}, false},
                                            {{1280, 0, 1920, 1050}, true}};
    // The area is found by where the workspace lies, not by focus: the left one is unfocused and
    // still answers for its screen.
    EXPECT_EQ(usableArea(shown, left), (ScreenRect{0, 30, 1280, 770}));
    EXPECT_EQ(usableArea(shown, right), (ScreenRect{1280, 0, 1920, 1050}));
    // This screen only touches the workspaces. The left one ends at y 30 + 770 = 800, where the
    // screen begins, and the right one starts at x 1280, where it ends. A shared edge is no
    // overlap.
    EXPECT_EQ(usableArea(shown, ScreenRect{0, 800, 1280, 800}), std::nullopt);
    EXPECT_EQ(usableArea({}, left), std::nullopt);
    // Never beyond the screen, whatever Sway says.
    EXPECT_EQ(usableArea({{{-500, 30, 2280, 1000}, true}}, left), (ScreenRect{0, 30, 1280, 770}));
}

TEST(SwayMessagesTests, CommandsRunOnlyWhenEachOneDid) {
    struct Case {
        const char* reply;
        CommandOutcome expected;
    };
    // Sway answers with one entry per command. The outcome is noSuchWindow only if every entry
    // that failed says "No matching node."; one other failure among them makes it failed. An empty
    // array is failed too, since nothing shows that a command ran.
    const Case cases[] = {
        {R"([{"success":true}])", CommandOutcome::ran},
        {R"([{"success":true},{"success":true}])", CommandOutcome::ran},
        // A window Sway does not show yet.
        {R"([{"success":false,"parse_error":false,"error":"No matching node."}])",
         CommandOutcome::noSuchWindow},
        {R"([{"success":true},{"success":false,"error":"No matching node."}])",
         CommandOutcome::noSuchWindow},
        // A window Sway tiles.
        {R"([{"success":false,"parse_error":false,)"
         R"("error":"Only floating containers can be moved to an absolute position"}])",
         CommandOutcome::failed},
        {R"([{"success":false,"error":"No matching node."},{"success":false}])",
         CommandOutcome::failed},
        {R"([{"success":false,"error":7}])", CommandOutcome::failed},
        {R"([{"success":true},{"success":false}])", CommandOutcome::failed},
        {"[]", CommandOutcome::failed},
        {R"([{"success":"true"}])", CommandOutcome::failed},
        {R"({"success":true})", CommandOutcome::failed},
        {"[true]", CommandOutcome::failed},
        {"nonsense", CommandOutcome::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(commandOutcome(c.reply), c.expected);
    }
}

TEST(SwayMessagesTests, AWindowIsMovedByItsX11WindowToWholePixels) {
    EXPECT_EQ(moveCommand(4194310, {938, 34}), "[id=4194310] move absolute position 938 34");
    // Rounded to the nearest pixel, not cut off: -12.6 becomes -13, where truncation would give
    // -12.
    EXPECT_EQ(moveCommand(7, {-12.6, 0.4}), "[id=7] move absolute position -13 0");
}

TEST(SwayMessagesTests, AWindowIsResizedAndMovedInOneCommand) {
    // The comma keeps the [id=...] criteria for the second command; after a semicolon the move
    // would apply to the focused window instead.
    EXPECT_EQ(resizeAndMoveCommand(4194310, {938, 34, 342, 436}),
              "[id=4194310] resize set width 342 px height 436 px, move absolute position 938 34");
}

// A window as Sway's rules for windows leave it: every rule whose pattern
// the window's role matches runs, in the order given, as Sway runs them as
// it maps the window (a pattern is searched for, as PCRE does).
struct MappedWindow {
    Point at;  // where it maps, no rule applied
    bool focused = false;
};
// Plays Sway for one window: splits the rules at "; ", skips those whose pattern the role does not
// match, and applies the others in turn. Text it does not know fails the test rather than being
// passed over, so a new kind of rule has to be taught here as well.
MappedWindow mapped(const std::string& rules, const std::string& role) {
    // A start other than 0,0 shows up a missing absolute move: "move right 938 px" alone would end
    // at 937.
    MappedWindow window{{-1, -1}};
    static const std::regex rule(R"re(^for_window \[window_role="([^"]*)"\] (.*)$)re");
    static const std::regex absolute(R"(^move absolute position (-?\d+) (-?\d+)$)");
    static const std::regex relative(R"(^move (right|down) (\d+) px$)");
    std::size_t from = 0;
    // Equality is let in so that empty rules, or a trailing "; ", give one empty text and are
    // reported as not a rule. After the last rule, from is two past the end and the loop is over.
    while (from <= rules.size()) {
        const std::size_t end = std::min(rules.find("; ", from), rules.size());
        const std::string text = rules.substr(from, end - from);
        // Moved on before the checks below, whose continue would otherwise read the same rule for
        // ever.
        from = end + 2;
        std::smatch parts;
        if (!std::regex_match(text, parts, rule)) {
            ADD_FAILURE() << "not a rule: " << text;
            continue;
        }
        if (!std::regex_search(role, std::regex(parts[1].str()))) {
            continue;
        }
        // Copied into a named string because amounts keeps iterators into it.
        const std::string command = parts[2];
        std::smatch amounts;
        if (std::regex_match(command, amounts, absolute)) {
            window.at = {std::stod(amounts[1]), std::stod(amounts[2])};
        } else if (std::regex_match(command, amounts, relative)) {
            (amounts[1] == "right" ? window.at.x : window.at.y) += std::stod(amounts[2]);
        } else if (command == "focus") {
            window.focused = true;
        } else {
            ADD_FAILURE() << "not a command of the rules: " << command;
        }
    }
    return window;
}

// The rules are the same whatever the place: Sway, which keeps every rule
// it is given, holds no more of them however many places the popover takes.
// The role alone brings the window to its place, and to the keyboard.
TEST(SwayMessagesTests, TheSameRulesMapAWindowAtThePlaceItsRoleNames) {
    // Made once, before any place is known, so the place can reach the window only through its
    // role.
    const std::string rules = placingRules("popover");
    // The far corners are the ends of a signed 16-bit number, -32768 and 32767, and must still
    // work.
    const Point places[] = {
        {938, 34},  {938, 3},         {0, 0},         {1279, 799},  {-640, 1234},
        {2560, 30}, {-32768, -32768}, {32767, 32767}, {-12.6, 0.4},
    };
    for (const Point& at : places) {
        SCOPED_TRACE(::testing::Message() << at.x << "," << at.y);
        const std::optional<std::string> role = placeRole("popover", at);
        ASSERT_TRUE(role);
        const MappedWindow window = mapped(rules, *role);
        EXPECT_EQ(window.at, (Point{std::round(at.x), std::round(at.y)}));
        EXPECT_TRUE(window.focused);
    }
}

// A place X cannot name has no role; a window of another name's role, or of
// the bare name, meets none of the rules.
TEST(SwayMessagesTests, OnlyAPlaceXCanNameHasARole) {
    // One past the largest coordinate; the next line is one below the smallest.
    EXPECT_FALSE(placeRole("popover", {32768, 0}));
    EXPECT_FALSE(placeRole("popover", {0, -32769}));
    EXPECT_FALSE(placeRole("popover", {1e12, 0}));
    const std::string rules = placingRules("popover");
    // The role with an "x" before it holds the whole real role, so a pattern not tied to the start
    // would find it, as patterns are searched for.
    for (const std::string& role : {*placeRole("gallery", {938, 34}), std::string("popover"),
                                    "x" + *placeRole("popover", {938, 34})}) {
        SCOPED_TRACE(role);
        const MappedWindow window = mapped(rules, role);
        EXPECT_EQ(window.at, (Point{-1, -1}));
        EXPECT_FALSE(window.focused);
    }
}

}  // namespace
}  // namespace quillmere::sway_ipc
