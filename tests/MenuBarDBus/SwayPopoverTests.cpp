// A popover under Sway: the app never waits for Sway while it shows one.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/QtPopoverHost.h"
#include "Platform/Qt/SwayCompositor.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/FakeSway.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using sway_ipc::MessageType;
using testing::FakeSway;

// How late a 10 ms timer may run while a popover opens and resizes. Far
// more than a busy machine delays it, far less than the questions to a Sway
// that does not answer used to hold the app (a second).
constexpr qint64 allowedLatenessMs = 200;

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

TEST_F(SwayPopoverTests, TheAppKeepsTurningWhileSwayIsSilentSlowOrLong) {
    struct Case {
        const char* name;
        FakeSway::Answering answering;
    };
    // Four mebibytes of nested arrays: as long as a reply used to be allowed.
    const std::string deep = std::string(2 * 1024 * 1024, '[') + std::string(2 * 1024 * 1024, ']');
    const Case cases[] = {
        {"accepts and never answers",
         [](MessageType, const std::string&) { return FakeSway::Answer{.silent = true}; }},
        {"answers in 200 ms", FakeSway::answeringAfter(200ms, workspacesBelowABar(screen))},
        {"answers with a huge reply",
         [&deep](MessageType type, const std::string&) {
             return FakeSway::Answer{FakeSway::reply(type, deep)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSway sway(c.answering);
        const qint64 late = testing::worstTimerLateness(
            {{20, [&] { showWith(sway); }}, {60, [&] { grow(); }}, {700, [&] { grow(); }}}, 900);
        EXPECT_LE(late, allowedLatenessMs);
        host.performClose();
    }
}

TEST_F(SwayPopoverTests, SwayMovesThePopoverBelowItsBarOnceItAnswers) {
    FakeSway sway(FakeSway::answeringAfter(200ms, workspacesBelowABar(screen)));
    // Grown before Sway answers, and again once the showing's questions are
    // over: Sway is asked for its workspaces once a showing.
    testing::worstTimerLateness(
        {{20, [&] { showWith(sway); }}, {60, [&] { grow(); }}, {700, [&] { grow(); }}}, 900);
    ASSERT_TRUE(host.isShown());

    const std::vector<std::string> requests = sway.requests();
    const auto asked = [&](MessageType type) {
        return std::count_if(requests.begin(), requests.end(), [type](const std::string& r) {
            return sway_ipc::readHeader(r)->type == type;
        });
    };
    EXPECT_EQ(asked(MessageType::getWorkspaces), 1);
    ASSERT_GE(asked(MessageType::runCommand), 2);
    // At the bar's end, where its tray is, below it, as wide as it is now.
    const sway_ipc::Point place{static_cast<double>(screen.right() + 1 - host.width()),
                                static_cast<double>(screen.y() + 30 + 4)};
    EXPECT_EQ(
        requests.back(),
        sway_ipc::request(MessageType::runCommand,
                          sway_ipc::moveCommand(static_cast<std::uint32_t>(host.winId()), place)));
    host.performClose();
}

}  // namespace
}  // namespace quillmere
