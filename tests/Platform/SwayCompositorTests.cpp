#include "Platform/Qt/SwayCompositor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/FakeSway.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using sway_ipc::MessageType;
using testing::FakeSway;
using testing::waitUntil;
using Move = SwayConversation::Move;
using Shown = std::vector<sway_ipc::ShownWorkspace>;

constexpr auto patience = 2000ms;

// Answers every request with `bytes`, then hangs up.
FakeSway::Answering answeringWith(std::string bytes) {
    return [bytes = std::move(bytes)](MessageType, const std::string&) {
        return FakeSway::Answer{bytes, 0ms, true};
    };
}

// The conversation's answer to a move, once it has come.
std::optional<Move> moveAnswer(SwayConversation& conversation) {
    std::optional<Move> answer;
    conversation.moveWindow(4194310, {938, 34}, [&answer](Move move) { answer = move; });
    waitUntil([&] { return answer.has_value(); }, 5000);
    return answer;
}

TEST(SwayCompositorTests, TheShownWorkspacesAreAskedFor) {
    FakeSway sway(answeringWith(FakeSway::reply(
        MessageType::getWorkspaces,
        R"([{"visible":true,"focused":true,"rect":{"x":0,"y":30,"width":1280,"height":770}}])")));
    const auto conversation = SwayCompositor(sway.path()).converse(patience);
    std::optional<std::optional<Shown>> answer;
    conversation->askWorkspaces([&](std::optional<Shown> shown) { answer = std::move(shown); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, (Shown{{{0, 30, 1280, 770}, true}}));
    EXPECT_EQ(sway.requests(),
              std::vector<std::string>{sway_ipc::request(MessageType::getWorkspaces)});
}

// What Sway says of its workspaces is remembered for windows placed later;
// a Sway that says nothing leaves nothing, and one that answers later
// replaces what it said before.
TEST(SwayCompositorTests, TheWorkspacesLearntAreRemembered) {
    const std::string below30 =
        R"([{"visible":true,"focused":true,"rect":{"x":0,"y":30,"width":1280,"height":770}}])";
    {
        SCOPED_TRACE("answers");
        FakeSway sway(answeringWith(FakeSway::reply(MessageType::getWorkspaces, below30)));
        SwayCompositor compositor(sway.path());
        EXPECT_FALSE(compositor.lastWorkspaces());
        compositor.learnWorkspaces(patience);
        ASSERT_TRUE(waitUntil([&] { return compositor.lastWorkspaces().has_value(); }));
        EXPECT_EQ(*compositor.lastWorkspaces(), (Shown{{{0, 30, 1280, 770}, true}}));
        compositor.rememberWorkspaces({{{0, 0, 1280, 770}, true}});
        EXPECT_EQ(*compositor.lastWorkspaces(), (Shown{{{0, 0, 1280, 770}, true}}));
    }
    {
        SCOPED_TRACE("never answers");
        FakeSway sway(
            [](MessageType, const std::string&) { return FakeSway::Answer{.silent = true}; });
        SwayCompositor compositor(sway.path());
        compositor.learnWorkspaces(100ms);  // then hangs up
        ASSERT_TRUE(waitUntil([&] { return sway.hangUps() == 1; }));
        EXPECT_FALSE(compositor.lastWorkspaces());
    }
}

TEST(SwayCompositorTests, AMoveSaysWhetherSwayMovedTheWindow) {
    struct Case {
        const char* name;
        std::string reply;
        Move expected;
    };
    const Case cases[] = {
        {"moved", FakeSway::reply(MessageType::runCommand, R"([{"success":true}])"), Move::done},
        {"not shown yet",
         FakeSway::reply(MessageType::runCommand,
                         R"([{"success":false,"error":"No matching node."}])"),
         Move::notShownYet},
        {"tiled",
         FakeSway::reply(MessageType::runCommand,
                         R"([{"success":false,"error":"Only floating containers can be moved"}])"),
         Move::refused},
        {"an answer to another question",
         FakeSway::reply(MessageType::getWorkspaces, R"([{"success":true}])"), Move::noAnswer},
        {"not Sway's protocol", "HTTP/1.1 400 Bad Request\r\n\r\n", Move::noAnswer},
        {"a payload cut short",
         FakeSway::reply(MessageType::runCommand, R"([{"success":true}])").substr(0, 20),
         Move::noAnswer},
        {"hung up", "", Move::noAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSway sway(answeringWith(c.reply));
        const auto conversation = SwayCompositor(sway.path()).converse(patience);
        EXPECT_EQ(moveAnswer(*conversation), c.expected);
        EXPECT_EQ(sway.requests(),
                  std::vector<std::string>{sway_ipc::request(
                      MessageType::runCommand, "[id=4194310] move absolute position 938 34")});
    }
}

// One placement asks its questions on one connection, and they are answered
// in the order asked.
TEST(SwayCompositorTests, QuestionsShareTheirConnectionAndAreAnsweredInOrder) {
    FakeSway sway(FakeSway::answeringAfter(0ms, "[]"));
    const auto conversation = SwayCompositor(sway.path()).converse(patience);
    std::vector<std::string> answered;
    conversation->askWorkspaces([&](std::optional<Shown> shown) {
        answered.push_back(shown ? "workspaces" : "no workspaces");
    });
    conversation->moveWindow(7, {0, 0}, [&](Move move) {
        answered.push_back(move == Move::done ? "moved" : "not moved");
    });
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"workspaces", "moved"}));
    EXPECT_EQ(sway.connections(), 1);
}

// Once the deadline has passed, or Sway cannot be reached, every question
// has its answer: none.
TEST(SwayCompositorTests, ASilentOrMissingSwayIsNoAnswer) {
    FakeSway silent(
        [](MessageType, const std::string&) { return FakeSway::Answer{.silent = true}; });
    testing::TemporaryDirectory folder;
    const std::string paths[] = {silent.path(), (folder.path() / "gone.sock").string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto conversation = SwayCompositor(path).converse(50ms);
        std::optional<std::optional<Shown>> workspaces;
        conversation->askWorkspaces([&](std::optional<Shown> shown) { workspaces = shown; });
        EXPECT_EQ(moveAnswer(*conversation), Move::noAnswer);
        ASSERT_TRUE(workspaces.has_value());
        EXPECT_FALSE(workspaces->has_value());
        EXPECT_TRUE(conversation->isOver());
        // Asked again, it answers at once: none.
        EXPECT_EQ(moveAnswer(*conversation), Move::noAnswer);
    }
}

// The popover may hang up from an answer (it closed meanwhile): the answers
// still waiting are never given.
TEST(SwayCompositorTests, AnAnswerMayEndTheConversation) {
    FakeSway sway(FakeSway::answeringAfter(0ms, "[]"));
    auto conversation = SwayCompositor(sway.path()).converse(patience);
    int answers = 0;
    conversation->askWorkspaces([&](std::optional<Shown>) {
        ++answers;
        conversation.reset();
    });
    conversation->moveWindow(7, {0, 0}, [&](Move) { ++answers; });
    ASSERT_TRUE(waitUntil([&] { return conversation == nullptr; }));
    testing::settle(50);
    EXPECT_EQ(answers, 1);
}

// Sway knows no window until it maps it, a moment after X shows it; a move
// asked meanwhile is asked again until Sway shows the window, at the place
// the window has at each ask.
class ShowingSway {
public:
    // Sway maps the window once it has been asked to move it `asksBefore`
    // times (never when negative).
    explicit ShowingSway(int asksBefore)
        : sway_([this, asksBefore](MessageType, const std::string&) {
              const bool shown = asksBefore >= 0 && moves_++ >= asksBefore;
              return FakeSway::Answer{
                  FakeSway::reply(MessageType::runCommand,
                                  shown ? R"([{"success":true}])"
                                        : R"([{"success":false,"error":"No matching node."}])"),
                  0ms};
          }) {}

    const std::string& path() const { return sway_.path(); }
    std::vector<std::string> requests() const { return sway_.requests(); }
    static std::string moveTo(int x, int y) {
        return sway_ipc::request(
            MessageType::runCommand,
            "[id=7] move absolute position " + std::to_string(x) + " " + std::to_string(y));
    }

private:
    std::atomic<int> moves_{0};
    FakeSway sway_;
};

TEST(SwayCompositorTests, AWindowNotShownYetIsMovedToItsLatestPlaceOnceSwayShowsIt) {
    ShowingSway sway(3);
    const auto conversation = SwayCompositor(sway.path()).converse(patience);
    double x = 100;
    std::vector<Move> answers;
    conversation->moveWindowOnceShown(
        7,
        [&x] {
            return sway_ipc::Point{x++, 40};
        },
        [&answers](Move move) { answers.push_back(move); });
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<Move>{Move::done});
    EXPECT_EQ(sway.requests(), (std::vector<std::string>{
                                   ShowingSway::moveTo(100, 40), ShowingSway::moveTo(101, 40),
                                   ShowingSway::moveTo(102, 40), ShowingSway::moveTo(103, 40)}));
}

// Over, the conversation answers the move still waiting, once, and asks
// Sway nothing more; one destroyed answers nothing and asks nothing more.
TEST(SwayCompositorTests, AMoveWaitingForTheWindowEndsWithItsConversation) {
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "over");
        // Sway never shows the window; unless the conversation is destroyed
        // first, it hangs up after its second answer, which ends it.
        std::atomic<int> asks{0};
        FakeSway sway([&asks, destroyed](MessageType, const std::string&) {
            return FakeSway::Answer{
                FakeSway::reply(MessageType::runCommand,
                                R"([{"success":false,"error":"No matching node."}])"),
                0ms, !destroyed && ++asks == 2};
        });
        auto conversation = SwayCompositor(sway.path()).converse(patience);
        std::vector<Move> answers;
        conversation->moveWindowOnceShown(
            7,
            [] {
                return sway_ipc::Point{1, 2};
            },
            [&answers](Move move) { answers.push_back(move); });
        if (destroyed) {
            ASSERT_TRUE(waitUntil([&] { return sway.requests().size() >= 2; }));
            conversation.reset();
            // Hung up: whatever it sent before has been read.
            ASSERT_TRUE(waitUntil([&] { return sway.hangUps() == 1; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
            EXPECT_TRUE(conversation->isOver());
            EXPECT_EQ(sway.requests().size(), 2U);
        }
        const std::size_t asked = sway.requests().size();
        testing::settle(100);
        EXPECT_EQ(sway.requests().size(), asked);
        EXPECT_EQ(sway.connections(), 1);
        if (destroyed) {
            EXPECT_EQ(answers, std::vector<Move>{});
        } else {
            // Given up waiting for the window, or for the answer to the next
            // ask, had it gone before the hang-up was read.
            ASSERT_EQ(answers.size(), 1U);
            EXPECT_NE(answers.front(), Move::done);
        }
    }
}

// The window placed anew while its move waits: the earlier move is given
// up (answered, once) and only the later one goes on.
TEST(SwayCompositorTests, ALaterMoveOfAWindowTakesOverFromTheOneWaiting) {
    ShowingSway sway(5);
    const auto conversation = SwayCompositor(sway.path()).converse(patience);
    std::vector<std::string> answers;
    conversation->moveWindowOnceShown(
        7,
        [] {
            return sway_ipc::Point{1, 2};
        },
        [&answers](Move move) {
            answers.push_back(move == Move::done ? "first moved" : "first not");
        });
    ASSERT_TRUE(waitUntil([&] { return sway.requests().size() >= 2; }));
    conversation->moveWindowOnceShown(
        7,
        [] {
            return sway_ipc::Point{3, 4};
        },
        [&answers](Move move) {
            answers.push_back(move == Move::done ? "second moved" : "second not");
        });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    testing::settle(50);
    EXPECT_EQ(answers, (std::vector<std::string>{"first not", "second moved"}));
    const std::vector<std::string> requests = sway.requests();
    EXPECT_EQ(requests.back(), ShowingSway::moveTo(3, 4));
}

// Whoever waits for the move may hang up from its answer.
TEST(SwayCompositorTests, TheAnswerToAMoveMayEndTheConversation) {
    ShowingSway sway(-1);
    auto conversation = SwayCompositor(sway.path()).converse(100ms);
    int answers = 0;
    conversation->moveWindowOnceShown(
        7,
        [] {
            return sway_ipc::Point{1, 2};
        },
        [&](Move) {
            ++answers;
            conversation.reset();
        });
    ASSERT_TRUE(waitUntil([&] { return conversation == nullptr; }));
    testing::settle(50);
    EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace quillmere
