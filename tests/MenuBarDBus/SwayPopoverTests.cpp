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

// The workspace Sway shows on the screen, below a bar 30 pixels high; one
// Sway has not focused stands beside another that it has, on an output the
// app does not know.
std::string workspacesBelowABar(const QRect& screen, bool focused = true) {
    const std::string elsewhere =
        focused
            ? ""
            : R"(,{"visible":true,"focused":true,"rect":{"x":-2000,"y":30,"width":1000,"height":770}})";
    return "[{\"visible\":true,\"focused\":" + std::string(focused ? "true" : "false") +
           ",\"rect\":{\"x\":" + std::to_string(screen.x()) +
           ",\"y\":" + std::to_string(screen.y() + 30) +
           ",\"width\":" + std::to_string(screen.width()) +
           ",\"height\":" + std::to_string(screen.height() - 30) + "}}" + elsewhere + "]";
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
    // How many questions of `type` Sway was asked, and how many moves.
    static int asked(const FakeSway& sway, MessageType type) {
        const std::vector<std::string> requests = sway.requests();
        return static_cast<int>(std::count_if(
            requests.begin(), requests.end(),
            [type](const std::string& r) { return sway_ipc::readHeader(r)->type == type; }));
    }
    static int movesAsked(const FakeSway& sway) {
        const std::vector<std::string> requests = sway.requests();
        return static_cast<int>(
            std::count_if(requests.begin(), requests.end(), [](const std::string& r) {
                return r.find("move absolute position") != std::string::npos &&
                       r.find("for_window") == std::string::npos;
            }));
    }
    // Where the popover stands at the bar's end, where its tray is, below
    // it, as wide as it is now.
    sway_ipc::Point belowTheBar() const {
        return {static_cast<double>(screen.right() + 1 - host.width()),
                static_cast<double>(screen.y() + 30 + 4)};
    }
    // The popover's frame there once grown.
    ScreenRect grownBelowTheBar() const {
        const QSize grown = host.size() + QSize(20, 40);
        return {screen.right() + 1 - grown.width(), screen.y() + 30 + 4, grown.width(),
                grown.height()};
    }
    // Shown with Sway's answers in, and placed by Sway.
    void showPlacedBy(const FakeSway& sway) {
        showWith(sway);
        ASSERT_TRUE(testing::waitUntil([&] { return movesAsked(sway) >= 1; }));
    }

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
        if (c.moved) {
            // Sway's answers, one at a time, until it is asked to move the
            // popover.
            ASSERT_TRUE(testing::waitUntil([&] {
                sway.release();
                return movesAsked(sway) >= 1;
            }));
        } else {
            sway.release();
            // Given up on: the conversation hangs up, the popover stays.
            ASSERT_TRUE(testing::waitUntil([&] { return sway.hangUps() == sway.connections(); }));
            EXPECT_EQ(movesAsked(sway), 0);
        }
        EXPECT_TRUE(host.isShown());
        host.performClose();
    }
}

TEST_F(SwayPopoverTests, SwayMovesThePopoverBelowItsBarOnceItAnswers) {
    FakeSway sway(FakeSway::answeringAfter(0ms, workspacesBelowABar(screen)));
    // Grown before Sway answers, and again once the showing's questions are
    // over: Sway is asked for its workspaces once before the first showing
    // and once a showing. Each move is a conversation of its own, which
    // hangs up once its time is up.
    const auto allOver = [&] { return sway.hangUps() == sway.connections(); };
    showWith(sway);
    grow();
    ASSERT_TRUE(testing::waitUntil([&] { return movesAsked(sway) >= 1; }));
    ASSERT_TRUE(testing::waitUntil(allOver));
    const int movesInShowing = movesAsked(sway);
    const int conversations = sway.connections();
    grow();
    ASSERT_TRUE(testing::waitUntil([&] { return sway.connections() > conversations; }));
    ASSERT_TRUE(testing::waitUntil(allOver));
    EXPECT_GT(movesAsked(sway), movesInShowing);
    ASSERT_TRUE(host.isShown());
    EXPECT_EQ(asked(sway, MessageType::getWorkspaces), 2);
    EXPECT_NE(sway.requests().back().find("move absolute position"), std::string::npos);
    host.performClose();
}

// Sway answers a shown window's own request for a new size by centring it on
// its output: the grown popover asks Sway for its new size and the place
// that goes with it in one command, and asks the window system nothing.
TEST_F(SwayPopoverTests, AShownPopoverGetsItsNewSizeFromSwayWithItsPlace) {
    FakeSway sway(FakeSway::answeringAfter(0ms, workspacesBelowABar(screen)));
    showPlacedBy(sway);
    const QSize before = host.size();
    const std::size_t asked = sway.requests().size();
    const ScreenRect grown = grownBelowTheBar();
    grow();
    const std::string resize = sway_ipc::request(
        MessageType::runCommand,
        sway_ipc::resizeAndMoveCommand(static_cast<std::uint32_t>(host.winId()), grown));
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::vector<std::string> requests = sway.requests();
        return std::find(requests.begin() + static_cast<std::ptrdiff_t>(asked), requests.end(),
                         resize) != requests.end();
    }));
    // The fake Sway gives no size: the window has kept its own.
    EXPECT_EQ(host.size(), before);
    EXPECT_TRUE(host.isShown());
    host.performClose();
}

// Where Sway will not give the size, the popover takes it itself, which Sway
// answers by centring it, and is moved back to its place.
TEST_F(SwayPopoverTests, APopoverSwayWillNotResizeTakesItsSizeItself) {
    FakeSway sway([this](MessageType type, const std::string& payload) {
        if (payload.find("resize set") != std::string::npos) {
            return FakeSway::Answer{
                FakeSway::reply(type, R"([{"success":false,"error":"Cannot resize"}])")};
        }
        return FakeSway::answeringAfter(0ms, workspacesBelowABar(screen))(type, payload);
    });
    showPlacedBy(sway);
    const ScreenRect grown = grownBelowTheBar();
    grow();
    ASSERT_TRUE(
        testing::waitUntil([&] { return host.size() == QSize(grown.width, grown.height); }));
    const std::string move = sway_ipc::request(
        MessageType::runCommand,
        sway_ipc::moveCommand(static_cast<std::uint32_t>(host.winId()),
                              {static_cast<double>(grown.x), static_cast<double>(grown.y)}));
    EXPECT_TRUE(testing::waitUntil([&] { return sway.requests().back() == move; }));
    host.performClose();
}

// Sway draws a window it maps in the middle of the focused output and moves
// it only a few frames later: the popover bears a role that names its place,
// under Sway's rules for such roles, asked for before the window maps, so
// that Sway first draws it below the bar, where it last said the bar ends.
// The rules are the same at every place (Sway keeps every rule it is given),
// and the place is named on an output Sway has not focused too.
TEST_F(SwayPopoverTests, SwayMapsThePopoverAtItsPlaceByTheSameRules) {
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "on the focused output" : "on another output");
        FakeSway sway(FakeSway::answeringAfter(0ms, workspacesBelowABar(screen, focused)));
        showPlacedBy(sway);
        host.performClose();
        for (int showing = 0; showing < 2; ++showing) {
            const std::size_t before = sway.requests().size();
            host.show(std::nullopt);
            EXPECT_EQ(host.windowRole().toStdString(),
                      sway_ipc::placeRole("quillmere-popover", belowTheBar()).value_or("none"));
            // The last showing's talk may still come in meanwhile: what
            // counts is that the rules come before any command for this
            // showing's window.
            const std::string rules = sway_ipc::request(
                MessageType::runCommand, sway_ipc::placingRules("quillmere-popover"));
            const auto since = [&](const std::vector<std::string>& requests) {
                return requests.begin() + static_cast<std::ptrdiff_t>(before);
            };
            ASSERT_TRUE(testing::waitUntil([&] {
                const std::vector<std::string> requests = sway.requests();
                return std::find(since(requests), requests.end(), rules) != requests.end();
            }));
            const std::vector<std::string> requests = sway.requests();
            const std::string thisWindow = "[id=" + std::to_string(host.winId()) + "]";
            EXPECT_TRUE(std::none_of(since(requests),
                                     std::find(since(requests), requests.end(), rules),
                                     [&](const std::string& request) {
                                         return request.find(thisWindow) != std::string::npos;
                                     }))
                << "a command for the window came before the rules";
            host.performClose();
            // Wider, and so at another place, the next time.
            grow();
        }
    }
}

// Sway follows a new X window's properties only from a moment after it is
// made, and reads its role as it maps it only if it has followed the role
// being given: the window each showing maps in was made when the last
// showing ended (or when Sway became known), not as it shows, and bears the
// role for its place.
TEST_F(SwayPopoverTests, EachShowingMapsAWindowMadeBeforeIt) {
    FakeSway sway(FakeSway::answeringAfter(0ms, workspacesBelowABar(screen)));
    showPlacedBy(sway);
    WId last = host.winId();
    host.performClose();
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        // The next window is made once the closing is over.
        ASSERT_TRUE(testing::waitUntil([&] { return host.winId() != last; }));
        const WId madeBefore = host.winId();
        host.show(std::nullopt);
        EXPECT_EQ(host.winId(), madeBefore);
        EXPECT_EQ(host.windowRole().toStdString(),
                  sway_ipc::placeRole("quillmere-popover", belowTheBar()).value_or("none"));
        last = madeBefore;
        host.performClose();
    }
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
    // Sway's answers, one at a time, until it has moved the popover.
    const auto answeredUntil = [&](int placed) {
        return testing::waitUntil([&] {
            if (log->count("placed by Sway") >= placed) {
                return true;
            }
            sway.release();
            return false;
        });
    };
    ASSERT_TRUE(answeredUntil(1));
    const int placed = log->count("placed by Sway");
    const int conversations = sway.connections();
    const int moves = movesAsked(sway);
    grow();
    ASSERT_TRUE(testing::waitUntil([&] {
        sway.release();
        return movesAsked(sway) > moves;
    }));
    // The move is asked in a conversation of its own, with all of its
    // patience, not in what little is left of the showing's.
    EXPECT_GT(sway.connections(), conversations);
    EXPECT_TRUE(answeredUntil(placed + 1));
    EXPECT_EQ(log->count("did not answer"), 0);
    host.performClose();
    LogBackend::removeSink(log);
}

}  // namespace
}  // namespace quillmere
