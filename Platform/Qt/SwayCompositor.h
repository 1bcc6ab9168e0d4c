#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcFile.h"
#include "Platform/SwayMessages.h"

class QObject;
class QSocketNotifier;
class QTimer;

namespace quillmere {

class SwayConversation;

// Sway, asked over its IPC socket. It centres every window it manages, and
// its bars are no X windows: both programs ask it how much of the screen the
// bars leave, to fit their windows in, and the app moves its popover to its
// place. The asking is a conversation of its own on the socket, answered in
// the event loop and over by one deadline, so a compositor that hangs or
// answers slowly never holds a program for longer than a turn of the loop.
class SwayCompositor {
public:
    explicit SwayCompositor(std::string socketPath);
    ~SwayCompositor();

    // The one the program runs under ($SWAYSOCK), or none.
    static std::shared_ptr<SwayCompositor> fromEnvironment();

    // A conversation that is over `patience` from now.
    std::unique_ptr<SwayConversation> converse(std::chrono::milliseconds patience) const;

    // What Sway said last of the workspaces it shows, to anyone asking
    // through this compositor (rememberWorkspaces); none before it first
    // answers. Main thread only, as the conversations are.
    const std::optional<std::vector<sway_ipc::ShownWorkspace>>& lastWorkspaces() const {
        return lastWorkspaces_;
    }
    void rememberWorkspaces(std::vector<sway_ipc::ShownWorkspace> workspaces) const {
        lastWorkspaces_ = std::move(workspaces);
    }
    // Asks Sway for its workspaces now and remembers the answer, so that a
    // window placed later knows where the bars are before it shows.
    void learnWorkspaces(std::chrono::milliseconds patience);

private:
    std::string socketPath_;
    mutable std::optional<std::vector<sway_ipc::ShownWorkspace>> lastWorkspaces_;
    std::unique_ptr<SwayConversation> learning_;
};

// Questions to Sway on one connection, answered in the order asked, in the
// event loop. Each answer is given once: Sway's, or none when Sway cannot be
// reached, hangs up, says something that is not its protocol or has not
// answered by the deadline; a conversation is over from then on, and a
// question asked of it later is answered with none in the next turn of the
// loop. Nothing is answered once the conversation is destroyed, which hangs
// up; an answer may destroy it.
class SwayConversation {
public:
    SwayConversation(const std::string& socketPath, std::chrono::milliseconds patience);
    ~SwayConversation();
    SwayConversation(const SwayConversation&) = delete;
    SwayConversation& operator=(const SwayConversation&) = delete;

    // The workspaces shown, one on each output (none decodable: an empty
    // list).
    using WorkspacesAnswer =
        std::function<void(std::optional<std::vector<sway_ipc::ShownWorkspace>>)>;
    void askWorkspaces(WorkspacesAnswer answer);

    enum class Move {
        done,
        notShownYet,  // Sway does not show that window (yet)
        refused,      // Sway will not move it (it tiles it)
        noAnswer,
    };
    // Moves the floating window whose X11 window is `x11Window`.
    void moveWindow(std::uint32_t x11Window, sway_ipc::Point topLeft,
                    std::function<void(Move)> answer);
    // The same once Sway shows the window: Sway maps a window a moment after
    // X shows it, and until then knows no window to move, so it is asked
    // again every few milliseconds until the conversation is over. The place
    // is read at each ask, so a window placed anew meanwhile goes to its
    // latest place. A later call takes over from one still waiting, which
    // is answered `notShownYet`.
    void moveWindowOnceShown(std::uint32_t x11Window, std::function<sway_ipc::Point()> topLeft,
                             std::function<void(Move)> answer = {});
    // The same with a new size: the window takes `frame`'s size and place
    // from Sway at once (sway_ipc::resizeAndMoveCommand). It takes over from
    // a move still waiting, as a move does from it.
    void placeWindowOnceShown(std::uint32_t x11Window, std::function<ScreenRect()> frame,
                              std::function<void(Move)> answer = {});

    // Runs commands of Sway's (sway_ipc's); the answer says whether each
    // ran, none when Sway did not answer.
    void runCommand(const std::string& command,
                    std::function<void(std::optional<sway_ipc::CommandOutcome>)> answer = {});

    bool isOver() const { return over_; }

private:
    using Answer = std::function<void(std::optional<std::string>)>;
    struct Question {
        sway_ipc::MessageType type;
        Answer answer;
    };
    // A command for one window: made anew at each ask, from the window's
    // latest place.
    using WindowCommand = std::function<std::string()>;
    struct WaitingMove {
        WindowCommand command;
        std::function<void(Move)> answer;
    };
    void runForWindow(const std::string& command, std::function<void(Move)> answer);
    void runOnceShown(WindowCommand command, std::function<void(Move)> answer);
    void ask(sway_ipc::MessageType type, const std::string& payload, Answer answer);
    void connectTo(const std::string& socketPath);
    void flush();
    void readReplies();
    void end();
    void askMoveAgain();
    // Gives up the move waiting to be asked again, if any.
    void dropWaitingMove();
    // Runs `body` from a signal of the socket's or the timer's, which an
    // answer given there may outlive.
    void fromSignal(const std::function<void()>& body);

    FileDescriptor socket_;
    // The socket's notifiers and the timer, under one owner that goes later
    // when the conversation is destroyed from one of their signals.
    QObject* context_;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    QTimer* deadline_;
    QTimer* moveAgain_;
    std::string outgoing_;  // what the socket has not taken yet
    sway_ipc::ReplyReader replies_;
    std::deque<Question> waiting_;
    std::optional<WaitingMove> waitingMove_;
    unsigned latestMove_ = 0;  // counts moveWindowOnceShown calls
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int inSignal_ = 0;
    bool over_ = false;
};

}  // namespace quillmere
