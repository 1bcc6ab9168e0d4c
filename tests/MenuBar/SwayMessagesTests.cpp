/*
 * Checks the messages exchanged with Sway over the i3 IPC protocol, without a socket: the bytes of
 * a request, the header of a reply, and the JSON that follows it. A reply is handled in two steps:
 * readHeader yields its type and length, then shownWorkspaces or commandsSucceeded reads the
 * payload. Both payload readers answer malformed text with an ordinary value, an empty list or
 * false. moveCommand builds the text that goes out as the payload of a runCommand request.
 */
#include "App/MenuBar/SwayMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillmere::sway_ipc {
namespace {

// Builds the expected header by hand, independently of request(): the magic text, then length and
// type as four raw bytes each in the machine's own byte order. With the six letters of the magic
// that makes 14 bytes.
std::string header(std::string_view magicText, std::uint32_t length, std::uint32_t type) {
    std::string bytes(magicText);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes;
}

TEST(SwayMessagesTests, ARequestIsTheMagicItsLengthItsTypeAndItsPayload) {
    const std::string command = "[id=4194310] move absolute position 938 34";
    // The length counts the payload alone: 42 for this command, in a message of 14 + 42 = 56
    // bytes.
    EXPECT_EQ(request(MessageType::runCommand, command),
              header("i3-ipc", static_cast<std::uint32_t>(command.size()), 0) + command);
    EXPECT_EQ(request(MessageType::getWorkspaces), header("i3-ipc", 0, 1));
}

TEST(SwayMessagesTests, AReplysHeaderIsReadOnlyWhenItIsOne) {
    // Only five bytes follow although the header announces 120: the header can be read before the
    // payload has fully arrived.
    const auto read = readHeader(header("i3-ipc", 120, 1) + "[...]");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, MessageType::getWorkspaces);
    EXPECT_EQ(read->length, 120u);

    EXPECT_FALSE(readHeader(header("i3-ipx", 120, 1)));
    // One byte short of a header must be refused, not read past its end.
    EXPECT_FALSE(readHeader(header("i3-ipc", 120, 1).substr(0, headerSize - 1)));
    // A length no reply of ours comes near would have the app read for ever.
    EXPECT_FALSE(readHeader(header("i3-ipc", largestPayload + 1, 1)));
    // The limit itself is still allowed.
    EXPECT_TRUE(readHeader(header("i3-ipc", largestPayload, 1)));
}

// Sway's reply, trimmed to what is read.
TEST(SwayMessagesTests, TheShownWorkspacesSayWhatTheBarsLeaveOnEachOutput) {
    using Shown = std::vector<ShownWorkspace>;
    struct Case {
        const char* name;
        const char* reply;
        Shown expected;
    };
    // An entry counts only when it is visible and its flags and rect have the right JSON types: a
    // focused of 1 drops the entry instead of reading as true or false. The rect needs whole
    // numbers and a size above zero. Callers get the same empty list for a broken reply as for one
    // without workspaces.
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
        EXPECT_EQ(shownWorkspaces(c.reply), c.expected);
    }
}

TEST(SwayMessagesTests, CommandsSucceedOnlyWhenEachOneDid) {
    struct Case {
        const char* reply;
        bool expected;
    };
    // Success takes a non-empty array of objects whose success is the boolean true. The empty
    // array needs its own rule, because a plain check that all entries succeeded would pass it.
    const Case cases[] = {
        {R"([{"success":true}])", true},
        {R"([{"success":true},{"success":true}])", true},
        // A window Sway does not show yet.
        {R"([{"success":false,"parse_error":false,"error":"No matching node."}])", false},
        {R"([{"success":true},{"success":false}])", false},
        {"[]", false},
        {R"([{"success":"true"}])", false},
        {R"({"success":true})", false},
        {"[true]", false},
        {"nonsense", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(commandsSucceeded(c.reply), c.expected);
    }
}

TEST(SwayMessagesTests, AWindowIsMovedByItsX11WindowToWholePixels) {
    EXPECT_EQ(moveCommand(4194310, {938, 34}), "[id=4194310] move absolute position 938 34");
    // Rounds to the nearest pixel, also below zero: -12.6 becomes -13, where cutting off the
    // fraction would give -12.
    EXPECT_EQ(moveCommand(7, {-12.6, 0.4}), "[id=7] move absolute position -13 0");
}

}  // namespace
}  // namespace quillmere::sway_ipc
