// Windows under Sway: they open at once as X sees the screen, and fit the
// part of the output Sway's bars leave once Sway has said what that is. The
// app never waits for Sway meanwhile.

#include <gtest/gtest.h>

// Before Qt's headers, whose `emit` would rename a function of it.
#include "Platform/RecordingSinks.h"

#include "DesignSystem/Qt/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DesignSystem/WindowPlacement.h"
#include "Platform/Qt/SwayCompositor.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/FakeSway.h"

namespace quillmere {
namespace {

using sway_ipc::MessageType;
using testing::FakeSway;

std::string workspaceReply(const QRect& area) {
    return "[{\"visible\":true,\"focused\":true,\"rect\":{\"x\":" + std::to_string(area.x()) +
           ",\"y\":" + std::to_string(area.y()) + ",\"width\":" + std::to_string(area.width()) +
           ",\"height\":" + std::to_string(area.height()) + "}}]";
}

// The window with the frame Sway draws round it, as much as is left for one.
QRect frameOf(const QWidget& window) {
    const FrameMargins frame = WindowPlacement::typicalFrame;
    return window.geometry().adjusted(-frame.left, -frame.top, frame.right, frame.bottom);
}

class ScreenFitTests : public ::testing::Test {
protected:
    // Taller than any screen: the fit decides its height. Kept at `placed`
    // when there is one.
    void open(std::shared_ptr<const SwayCompositor> compositor, QRect placed = {}) {
        window = std::make_unique<QWidget>();
        if (placed.isValid()) {
            window->setGeometry(placed);
        }
        ScreenFit::place(*window, QSize(400, 4000), QSize(200, 150), placed.isValid(),
                         std::move(compositor));
        window->show();
    }

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A bar 30 pixels high along the top and one 20 high along the bottom,
    // which X never hears of.
    const QRect barsLeave = screen.adjusted(0, 30, 0, -20);
    std::unique_ptr<QWidget> window;
};

TEST_F(ScreenFitTests, AWindowFitsWhatSwaysBarsLeaveOnceSwayAnswers) {
    // Where the user left it: at the screen's top, nearly as tall as it.
    const QRect left(100, 10, 400, screen.height() - 20);
    for (const bool keepPlace : {false, true}) {
        SCOPED_TRACE(keepPlace ? "kept in place" : "centred");
        FakeSway sway(FakeSway::answeringWhenReleased(workspaceReply(barsLeave)));
        open(std::make_shared<SwayCompositor>(sway.path()), keepPlace ? left : QRect());
        // Shown before Sway answered, and still listening for the answer:
        // had it waited, it would have given up on Sway by now.
        ASSERT_TRUE(window->isVisible());
        const int shownX = window->x();
        sway.release();  // the workspaces
        sway.release();  // the move
        ASSERT_TRUE(testing::waitUntil([&] { return barsLeave.contains(frameOf(*window)); }, 5000))
            << "the window's frame stays at " << frameOf(*window).y() << " to "
            << frameOf(*window).bottom() << ", Sway's bars leave " << barsLeave.y() << " to "
            << barsLeave.bottom();
        // As tall as the room allows; kept as near where it was as it can.
        EXPECT_EQ(frameOf(*window).height(), barsLeave.height());
        if (keepPlace) {
            EXPECT_EQ(window->x(), shownX);
        } else {
            EXPECT_NEAR(window->geometry().center().x(), screen.center().x(), 2);
        }
        // Sway, which keeps a shown window's corner as it resizes, is asked
        // to move its frame there.
        const QRect frame = frameOf(*window);
        const auto moved = [&] { return sway.requests().size() == 2; };
        ASSERT_TRUE(testing::waitUntil(moved, 5000));
        EXPECT_EQ(
            sway.requests(),
            (std::vector<std::string>{
                sway_ipc::request(MessageType::getWorkspaces),
                sway_ipc::request(MessageType::runCommand,
                                  sway_ipc::moveCommand(static_cast<std::uint32_t>(window->winId()),
                                                        {static_cast<double>(frame.x()),
                                                         static_cast<double>(frame.y())}))}));
    }
}

// A busy Sway answers late, and shows the window late, but does: the window
// still fits what the bars leave then.
TEST_F(ScreenFitTests, AWindowFitsWhatSwaysBarsLeaveWhenABusySwayAnswersLate) {
    FakeSway sway(
        FakeSway::answeringAfter(std::chrono::milliseconds(1500), workspaceReply(barsLeave)));
    open(std::make_shared<SwayCompositor>(sway.path()));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(testing::waitUntil([&] { return sway.requests().size() == 2; }, 5000))
        << "the window was not moved once Sway answered";
    EXPECT_TRUE(barsLeave.contains(frameOf(*window)));
}

// Sway tiles a plain window and will not move it: asked once, it is not
// asked again, though the conversation would allow it.
TEST_F(ScreenFitTests, AWindowSwayWillNotMoveIsNotAskedAgain) {
    const std::string workspaces = workspaceReply(barsLeave);
    FakeSway sway([&workspaces](MessageType type, const std::string&) {
        return FakeSway::Answer{FakeSway::reply(
            type, type == MessageType::getWorkspaces
                      ? workspaces
                      : std::string(R"([{"success":false,"parse_error":false,)"
                                    R"("error":"Only floating containers can be moved to an )"
                                    R"(absolute position"}])"))};
    });
    open(std::make_shared<SwayCompositor>(sway.path()));
    ASSERT_TRUE(testing::waitUntil([&] { return sway.requests().size() >= 2; }, 5000));
    testing::settle(100);  // ten tries' time, were it tried again
    EXPECT_EQ(sway.requests().size(), 2U);
}

TEST_F(ScreenFitTests, AWindowClosedBeforeSwayAnswersIsLeftAlone) {
    FakeSway sway(FakeSway::answeringWhenReleased(workspaceReply(barsLeave)));
    auto gone = std::make_unique<QWidget>();
    ScreenFit::place(*gone, QSize(400, 4000), QSize(200, 150), false,
                     std::make_shared<SwayCompositor>(sway.path()));
    gone->show();
    ASSERT_TRUE(testing::waitUntil([&] { return sway.requests().size() == 1; }, 5000));
    gone.reset();
    sway.release();  // Sway's answer comes and finds no window
    // The fit went with the window and hung up.
    ASSERT_TRUE(testing::waitUntil([&] { return sway.hangUps() == 1; }, 5000));
    testing::settle(50);
    EXPECT_EQ(sway.requests().size(), 1U);
}

TEST_F(ScreenFitTests, ASilentSwayLeavesTheWindowWhereXPutItWithoutHoldingTheApp) {
    FakeSway sway([](MessageType, const std::string&) { return FakeSway::Answer{.silent = true}; });
    LogCapture log;
    const auto screenFitLines = [&log] {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const CapturedLogLine& line) {
            return line.category == "screen-fit";
        });
    };
    open(std::make_shared<SwayCompositor>(sway.path()));
    // Shown at once, Sway's question still open: giving up on it comes
    // later, in the event loop, and hangs up.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(screenFitLines(), 0);
    const QRect shownAt = window->geometry();
    ASSERT_TRUE(testing::waitUntil([&] { return sway.hangUps() == 1; }, 5000));
    EXPECT_EQ(sway.requests().size(), 1U);
    EXPECT_EQ(window->geometry(), shownAt);
    EXPECT_TRUE(screen.contains(frameOf(*window)));
    // Told once a run of the program, however many windows Sway leaves
    // unanswered.
    open(std::make_shared<SwayCompositor>(sway.path() + ".gone"));
    testing::settle(50);
    EXPECT_LE(screenFitLines(), 1);
}

TEST_F(ScreenFitTests, WithoutSwayTheWindowFitsTheScreenAsXSeesIt) {
    open(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frameOf(*window)));
    EXPECT_EQ(frameOf(*window).height(),
              QGuiApplication::primaryScreen()->availableGeometry().height());
}

}  // namespace
}  // namespace quillmere
