/*
 * Asks Sway questions over a Unix socket without blocking the event loop. A question becomes bytes
 * in an outgoing buffer and an entry in a queue; socket notifiers send the bytes and read the
 * replies, and a reply goes to the entry at the front of that queue. A failed send or read, an
 * unexpected reply and the deadline lead to the same end(), which closes the socket and answers
 * what is left with nothing. An answer may destroy the conversation, so code that goes on after
 * one first checks a weak pointer to alive_.
 */
#include "Platform/Qt/SwayCompositor.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillmere {

namespace {

// As much as is read off the socket in one turn of the event loop.
constexpr std::size_t readChunk = 64 * 1024;
// How soon a window Sway does not show yet is asked to move again.
constexpr std::chrono::milliseconds moveAgainAfter{10};

}  // namespace

SwayCompositor::SwayCompositor(std::string socketPath) : socketPath_(std::move(socketPath)) {}

SwayCompositor::~SwayCompositor() = default;

// A call made while an earlier one is unanswered replaces that conversation, whose answer is then
// not given. When Sway gives no list, the one remembered before stays.
void SwayCompositor::learnWorkspaces(std::chrono::milliseconds patience) {
    learning_ = converse(patience);
    learning_->askWorkspaces([this](std::optional<std::vector<sway_ipc::ShownWorkspace>> shown) {
        if (shown) {
            rememberWorkspaces(std::move(*shown));
        }
        learning_.reset();  // answered once, whatever the answer
    });
}

std::shared_ptr<SwayCompositor> SwayCompositor::fromEnvironment() {
    const char* path = std::getenv("SWAYSOCK");
    // An empty variable counts as unset.
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    return std::make_shared<SwayCompositor>(path);
}

std::unique_ptr<SwayConversation> SwayCompositor::converse(
    std::chrono::milliseconds patience) const {
    return std::make_unique<SwayConversation>(socketPath_, patience);
}

SwayConversation::SwayConversation(const std::string& socketPath,
                                   std::chrono::milliseconds patience)
    : context_(new QObject), deadline_(new QTimer(context_)), moveAgain_(new QTimer(context_)) {
    connectTo(socketPath);
    // Without a socket the notifiers stay null and no timer is started; ask() still answers later
    // questions through its over_ branch.
    if (over_) {
        return;
    }
    readable_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Read, context_);
    QObject::connect(readable_, &QSocketNotifier::activated, context_,
                     [this] { fromSignal([this] { readReplies(); }); });
    writable_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Write, context_);
    // A socket with room is writable nearly all the time, so this watch would fire turn after
    // turn; flush() enables it only while bytes are left over.
    writable_->setEnabled(false);
    QObject::connect(writable_, &QSocketNotifier::activated, context_,
                     [this] { fromSignal([this] { flush(); }); });
    deadline_->setSingleShot(true);
    QObject::connect(deadline_, &QTimer::timeout, context_,
                     [this] { fromSignal([this] { end(); }); });
    deadline_->start(patience);
    moveAgain_->setSingleShot(true);
    moveAgain_->setInterval(moveAgainAfter);
    QObject::connect(moveAgain_, &QTimer::timeout, context_,
                     [this] { fromSignal([this] { askMoveAgain(); }); });
}

SwayConversation::~SwayConversation() {
    // The notifiers stop watching before the socket closes.
    for (QObject* child : context_->children()) {
        child->disconnect(context_);
    }
    // Both notifiers are null after a failed connect and both are set otherwise, so one check
    // covers the two.
    if (readable_ != nullptr) {
        readable_->setEnabled(false);
        writable_->setEnabled(false);
    }
    deadline_->stop();
    moveAgain_->stop();
    // Deleting the context inside a signal of one of its children would destroy the sender while
    // it is still emitting, so the deletion then waits for the event loop.
    if (inSignal_ > 0) {
        context_->deleteLater();
    } else {
        delete context_;
    }
}

void SwayConversation::connectTo(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which the copy below includes: with Linux's
    // 108-byte sun_path, 107 characters fit and 108 are refused.
    if (socketPath.size() >= sizeof address.sun_path) {
        over_ = true;
        return;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // A local socket connects at once or not at all (EAGAIN: Sway takes no
    // more connections now), never waiting for Sway.
    if (!socket_.isOpen() || ::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address),
                                       sizeof address) != 0) {
        socket_.reset();
        over_ = true;
    }
}

void SwayConversation::askWorkspaces(WorkspacesAnswer answer) {
    ask(sway_ipc::MessageType::getWorkspaces, {},
        [answer = std::move(answer)](std::optional<std::string> reply) {
            if (!reply) {
                answer(std::nullopt);
                return;
            }
            answer(sway_ipc::shownWorkspaces(*reply));
        });
}

void SwayConversation::runCommand(
    const std::string& command,
    std::function<void(std::optional<sway_ipc::CommandOutcome>)> answer) {
    ask(sway_ipc::MessageType::runCommand, command,
        [answer = std::move(answer)](std::optional<std::string> reply) {
            if (answer) {
                answer(reply ? std::optional(sway_ipc::commandOutcome(*reply)) : std::nullopt);
            }
        });
}

void SwayConversation::moveWindow(std::uint32_t x11Window, sway_ipc::Point topLeft,
                                  std::function<void(Move)> answer) {
    runForWindow(sway_ipc::moveCommand(x11Window, topLeft), std::move(answer));
}

// Turns Sway's reply into a Move. The answer is called without a check for an empty function, so
// it must be callable; runOnceShown() wraps its optional answer for this.
void SwayConversation::runForWindow(const std::string& command, std::function<void(Move)> answer) {
    ask(sway_ipc::MessageType::runCommand, command,
        [answer = std::move(answer)](std::optional<std::string> reply) {
            if (!reply) {
                answer(Move::noAnswer);
                return;
            }
            switch (sway_ipc::commandOutcome(*reply)) {
                case sway_ipc::CommandOutcome::ran:
                    answer(Move::done);
                    return;
                case sway_ipc::CommandOutcome::noSuchWindow:
                    answer(Move::notShownYet);
                    return;
                case sway_ipc::CommandOutcome::failed:
                    answer(Move::refused);
                    return;
            }
        });
}

void SwayConversation::moveWindowOnceShown(std::uint32_t x11Window,
                                           std::function<sway_ipc::Point()> topLeft,
                                           std::function<void(Move)> answer) {
    runOnceShown([x11Window, topLeft = std::move(
                                 topLeft)] { return sway_ipc::moveCommand(x11Window, topLeft()); },
                 std::move(answer));
}

void SwayConversation::placeWindowOnceShown(std::uint32_t x11Window,
                                            std::function<ScreenRect()> frame,
                                            std::function<void(Move)> answer) {
    runOnceShown(
        [x11Window, frame = std::move(frame)] {
            return sway_ipc::resizeAndMoveCommand(x11Window, frame());
        },
        std::move(answer));
}

// Asks once and, if Sway does not show the window, parks the command in waitingMove_ until the
// moveAgain_ timer fires. There is room for one: a move already parked is answered first, and that
// answer may destroy the conversation, hence the check of alive.
void SwayConversation::runOnceShown(WindowCommand command, std::function<void(Move)> answer) {
    std::weak_ptr<bool> alive = alive_;
    dropWaitingMove();
    if (alive.expired()) {
        return;
    }
    const unsigned move = ++latestMove_;
    // The text is made before the lambda below moves command away, since the order in which call
    // arguments are evaluated is not fixed.
    const std::string now = command();
    runForWindow(now, [this, move, command = std::move(command),
                       answer = std::move(answer)](Move outcome) mutable {
        // Only the latest move is parked. If move 2 is asked before the reply to move 1, a
        // notShownYet for move 1 finds latestMove_ at 2 and goes to its caller.
        if (outcome == Move::notShownYet && move == latestMove_ && !over_) {
            waitingMove_ = WaitingMove{std::move(command), std::move(answer)};
            moveAgain_->start();
        } else if (answer) {
            answer(outcome);
        }
    });
}

void SwayConversation::askMoveAgain() {
    if (!waitingMove_) {
        return;
    }
    WaitingMove move = std::move(*waitingMove_);
    // Moving the value out leaves the optional filled, and runOnceShown() would take it for
    // another move still waiting.
    waitingMove_.reset();
    runOnceShown(std::move(move.command), std::move(move.answer));
}

void SwayConversation::dropWaitingMove() {
    moveAgain_->stop();
    if (!waitingMove_) {
        return;
    }
    // The slot is emptied before the call, because the answer may start a new move or destroy the
    // conversation; no member is touched after it.
    const std::function<void(Move)> answer = std::move(waitingMove_->answer);
    waitingMove_.reset();
    if (answer) {
        answer(Move::notShownYet);
    }
}

void SwayConversation::ask(sway_ipc::MessageType type, const std::string& payload, Answer answer) {
    // The answer is put off to the next turn so that it does not run inside the caller's own call.
    if (over_) {
        // The context may outlive the conversation by a turn (deleteLater).
        QTimer::singleShot(0, context_,
                           [this, alive = std::weak_ptr<bool>(alive_), answer = std::move(answer)] {
                               if (!alive.expired()) {
                                   fromSignal([&answer] { answer(std::nullopt); });
                               }
                           });
        return;
    }
    outgoing_ += sway_ipc::request(type, payload);
    // Queued before flush(), which may fail and end the conversation: end() then finds this
    // question and answers it.
    waiting_.push_back({type, std::move(answer)});
    flush();
}

// Sends what the socket takes now and keeps the rest: if 14 of 20 bytes go out, 6 stay in front of
// later requests and the write notifier is enabled for them.
void SwayConversation::flush() {
    while (!over_ && !outgoing_.empty()) {
        // MSG_NOSIGNAL turns a hang-up by Sway into an error return; otherwise SIGPIPE could kill
        // the program.
        const ssize_t sent =
            ::send(socket_.get(), outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;  // the rest when the socket can take it
        }
        if (sent <= 0) {
            end();
            return;
        }
        outgoing_.erase(0, static_cast<std::size_t>(sent));
    }
    if (!over_) {
        writable_->setEnabled(!outgoing_.empty());
    }
}

void SwayConversation::readReplies() {
    // A chunk a turn: the notifier comes again while more is waiting, and a
    // long reply leaves the rest of the app its turns.
    char buffer[readChunk];
    const ssize_t received = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
    }
    // The sign is tested before the cast, which would turn -1 into a huge length.
    if (received <= 0 ||
        !replies_.append(std::string_view(buffer, static_cast<std::size_t>(received)))) {
        end();  // hung up, or said something that is not Sway's
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    while (std::optional<sway_ipc::Reply> reply = replies_.next()) {
        // Replies come in the order asked; anything else is not ours.
        if (waiting_.empty() || waiting_.front().type != reply->type) {
            end();
            return;
        }
        // The question leaves the queue before its answer runs, since the answer may ask another
        // one or destroy the queue itself.
        const Answer answer = std::move(waiting_.front().answer);
        waiting_.pop_front();
        answer(std::move(reply->payload));
        // alive is tested first: over_ is a member and may be gone with the conversation.
        if (alive.expired() || over_) {
            return;
        }
    }
}

void SwayConversation::end() {
    if (over_) {
        return;
    }
    // Set before any answer runs, so that a question asked by one of them takes the deferred path
    // in ask() and does not refill the queue emptied below.
    over_ = true;
    deadline_->stop();
    // Both watches stop while the descriptor is open; once closed, its number can be reused for
    // another file.
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    socket_.reset();  // hangs up
    std::weak_ptr<bool> alive = alive_;
    while (!waiting_.empty()) {
        const Answer answer = std::move(waiting_.front().answer);
        waiting_.pop_front();
        answer(std::nullopt);
        if (alive.expired()) {
            return;
        }
    }
    // A move parked between two tries has no entry in waiting_, so it gets its answer here, as
    // notShownYet.
    dropWaitingMove();
}

// Keeps inSignal_ raised while body runs, which makes the destructor choose deleteLater(). If body
// destroyed the conversation, the counter is gone too and is left alone.
void SwayConversation::fromSignal(const std::function<void()>& body) {
    std::weak_ptr<bool> alive = alive_;
    ++inSignal_;
    body();
    if (!alive.expired()) {
        --inSignal_;
    }
}

}  // namespace quillmere
