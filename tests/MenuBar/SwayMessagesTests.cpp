#include "App/MenuBar/SwayMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillmere::sway_ipc {
namespace {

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
    EXPECT_EQ(request(MessageType::getWorkspaces), header("i3-ipc", 0, 1));
}

TEST(SwayMessagesTests, AReplysHeaderIsReadOnlyWhenItIsOne) {
    const auto read = readHeader(header("i3-ipc", 120, 1) + "[...]");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, MessageType::getWorkspaces);
    EXPECT_EQ(read->length, 120u);

    EXPECT_FALSE(readHeader(header("i3-ipx", 120, 1)));
    EXPECT_FALSE(readHeader(header("i3-ipc", 120, 1).substr(0, headerSize - 1)));
    // A length no reply of ours comes near would have the app read for ever.
    EXPECT_FALSE(readHeader(header("i3-ipc", largestPayload + 1, 1)));
    EXPECT_TRUE(readHeader(header("i3-ipc", largestPayload, 1)));
}

// Sway's reply, trimmed to what is read.
TEST(SwayMessagesTests, TheFocusedWorkspaceSaysWhatTheBarsLeave) {
    struct Case {
        const char* name;
        const char* reply;
        std::optional<LayoutRect> expected;
    };
    const Case cases[] = {
        {"the focused one of two",
         R"([{"name":"1","focused":false,"rect":{"x":1280,"y":0,"width":1920,"height":1080}},
             {"name":"2","focused":true,"output":"HEADLESS-1",
              "rect":{"x":0,"y":30,"width":1280,"height":770}}])",
         LayoutRect{0, 30, 1280, 770}},
        {"none focused", R"([{"focused":false,"rect":{"x":0,"y":0,"width":1,"height":1}}])",
         std::nullopt},
        {"no workspace", "[]", std::nullopt},
        {"no rect", R"([{"focused":true}])", std::nullopt},
        {"a rect of text",
         R"([{"focused":true,"rect":{"x":"0","y":30,"width":1280,"height":770}}])", std::nullopt},
        {"a fraction", R"([{"focused":true,"rect":{"x":0.5,"y":30,"width":1280,"height":770}}])",
         std::nullopt},
        {"an empty rect", R"([{"focused":true,"rect":{"x":0,"y":30,"width":0,"height":770}}])",
         std::nullopt},
        {"focused as a number", R"([{"focused":1,"rect":{"x":0,"y":0,"width":9,"height":9}}])",
         std::nullopt},
        {"not an array", R"({"focused":true,"rect":{"x":0,"y":0,"width":9,"height":9}})",
         std::nullopt},
        {"an entry that is no object", R"([7])", std::nullopt},
        {"cut off", R"([{"focused":true,"rect":{"x":0,)", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(focusedWorkspaceArea(c.reply), c.expected);
    }
}

TEST(SwayMessagesTests, CommandsSucceedOnlyWhenEachOneDid) {
    struct Case {
        const char* reply;
        bool expected;
    };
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
    EXPECT_EQ(moveCommand(7, {-12.6, 0.4}), "[id=7] move absolute position -13 0");
}

}  // namespace
}  // namespace quillmere::sway_ipc
