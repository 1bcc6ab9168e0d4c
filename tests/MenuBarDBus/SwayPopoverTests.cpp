// A popover under Sway: the app never waits for Sway while it shows one.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/QtPopoverHost.h"
#include "Platform/Logger.h"
#include "Platform/Qt/SwayCompositor.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/FakeSway.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using sway_ipc::MessageType;
using testing::FakeSway;

// The workspace Sway shows on the screen, below a bar 30 pixels high.
std::string workspacesBelowABar(const QRect& screen) {
    return "[{\"visible\":true,\"focused\":true,\"rect\":{\"x\":" + std::to_string(screen.x()) +
           ",\"y\":" + std::to_string(screen.y() + 30) +
           ",\"width\":" + std::to_string(screen.width()) +
           ",\"height\":" + std::to_string(screen.height() - 30) + "}}]";
}

class SwayPopoverTests : public ::testing::Test {
protected:
    SwayPopoverTests() {
        auto widget = std::make_unique<QWidget>();
        widget->setFixedSize(300, 200);
        content = widget.get();
        host.setContent(std::make_unique<QtPopoverContent>(std::move(widget)));
        // Its window made and its content polished once, as in the app before
        // any timing counts.
        host.show(std::nullopt);
        host.performClose();
    }

    void showWith(const FakeSway& sway) {
        host.setCompositor(std::make_shared<SwayCompositor>(sway.path()));
        host.show(std::nullopt);
    }
    // The content grows: the popover keeps its place beside the tray.
    void grow() { content->setFixedSize(content->width() + 20, content->height() + 40); }

    QRect screen = QGuiApplication::primaryScreen()->geometry();
    QtPopoverHost host{QtPopoverHost::Kind::keyWindow};
    QWidget* content = nullptr;
};

// Showing and growing the popover return while Sway has not answered; its
// answer, whatever it is, is taken in the event loop afterwards. Had either
// waited for it, it would have given up on Sway by the time it returned.
TEST_F(SwayPopoverTests, ThePopoverShowsAndGrowsWithoutWaitingForSway) {
    struct Case {
        const char* name;
        FakeSway::Answering answering;
        bool moved;  // whether Sway is then asked to move it
    };
    // Four mebibytes of nested arrays: far longer than any reply of Sway's.
    const std::string deep = std::string(2 * 1024 * 1024, '[') + std::string(2 * 1024 * 1024, ']');
    const Case cases[] = {
        {"never answers",
         [](MessageType, const std::string&) { return FakeSway::Answer{.silent = true}; }, false},
        {"answers", FakeSway::answeringWhenReleased(workspacesBelowABar(screen)), true},
        {"answers with a huge reply",
         [&deep](MessageType type, const std::string&) {
             return FakeSway::Answer{.bytes = FakeSway::reply(type, deep), .held = true};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSway sway(c.answering);
        showWith(sway);
        grow();
        ASSERT_TRUE(host.isShown());
        EXPECT_EQ(sway.hangUps(), 0);
        sway.release();  // the workspaces
        sway.release();  // the move
        if (c.moved) {
            ASSERT_TRUE(testing::waitUntil([&] { return sway.requests().size() >= 2; }));
            EXPECT_EQ(sway_ipc::readHeader(sway.requests()[1])->type, MessageType::runCommand);
        } else {
            // Given up on: the conversation hangs up, the popover stays.
            ASSERT_TRUE(testing::waitUntil([&] { return sway.hangUps() == 1; }));
            EXPECT_EQ(sway.requests().size(), 1U);
        }
        EXPECT_TRUE(host.isShown());
        host.performClose();
    }
}

TEST_F(SwayPopoverTests, SwayMovesThePopoverBelowItsBarOnceItAnswers) {
    FakeSway sway(FakeSway::answeringAfter(0ms, workspacesBelowABar(screen)));
    const auto asked = [&](MessageType type) {
        const std::vector<std::string> requests = sway.requests();
        return std::count_if(requests.begin(), requests.end(), [type](const std::string& r) {
            return sway_ipc::readHeader(r)->type == type;
        });
    };
    // Grown before Sway answers, and again once the showing's questions are
    // over: Sway is asked for its workspaces once a showing. Each move is a
    // conversation of its own, which hangs up once its time is up.
    const auto allOver = [&] { return sway.hangUps() == sway.connections(); };
    showWith(sway);
    grow();
    ASSERT_TRUE(testing::waitUntil([&] { return asked(MessageType::runCommand) >= 1; }));
    ASSERT_TRUE(testing::waitUntil(allOver));
    const auto movesInShowing = asked(MessageType::runCommand);
    const int conversations = sway.connections();
    grow();
    ASSERT_TRUE(testing::waitUntil([&] { return sway.connections() > conversations; }));
    ASSERT_TRUE(testing::waitUntil(allOver));
    EXPECT_GT(asked(MessageType::runCommand), movesInShowing);
    ASSERT_TRUE(host.isShown());
    EXPECT_EQ(asked(MessageType::getWorkspaces), 1);
    // At the bar's end, where its tray is, below it, as wide as it is now.
    const sway_ipc::Point place{static_cast<double>(screen.right() + 1 - host.width()),
                                static_cast<double>(screen.y() + 30 + 4)};
    EXPECT_EQ(
        sway.requests().back(),
        sway_ipc::request(MessageType::runCommand,
                          sway_ipc::moveCommand(static_cast<std::uint32_t>(host.winId()), place)));
    host.performClose();
}

// The popover's log lines, as they are written.
class PopoverLog final : public LogSink {
public:
    void write(const LogRecord& record) override {
        if (record.category == "popover") {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(record.message);
        }
    }
    int count(const std::string& part) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) {
            return line.find(part) != std::string::npos;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A move Sway answers in time is never logged as unanswered: the popover
// grows soon after showing, when little of the showing's patience is left.
TEST_F(SwayPopoverTests, AMoveSwayAnswersIsNeverLoggedAsUnanswered) {
    const auto log = std::make_shared<PopoverLog>();
    LogBackend::addSink(log);
    FakeSway sway(FakeSway::answeringWhenReleased(workspacesBelowABar(screen)));
    showWith(sway);
    sway.release();  // the workspaces
    sway.release();  // the first move
    ASSERT_TRUE(testing::waitUntil([&] { return log->count("placed by Sway") == 1; }));
    const int conversations = sway.connections();
    grow();
    ASSERT_TRUE(testing::waitUntil([&] { return sway.requests().size() >= 3; }));
    // The move is asked in a conversation of its own, with all of its
    // patience, not in what little is left of the showing's.
    EXPECT_EQ(sway.connections(), conversations + 1);
    sway.release();  // the move after growing
    EXPECT_TRUE(testing::waitUntil([&] { return log->count("placed by Sway") == 2; }));
    EXPECT_EQ(log->count("did not answer"), 0);
    host.performClose();
    LogBackend::removeSink(log);
}

}  // namespace
}  // namespace quillmere
