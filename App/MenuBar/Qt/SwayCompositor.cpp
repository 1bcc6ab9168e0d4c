/*
 * Asks Sway for the workspaces it shows and has it move a window. Both questions go through ask,
 * which connects, sends one request, then reads the fixed-size header and the body whose length it
 * gives. One deadline covers the sending and both reads, so an answer that trickles in cannot
 * restart the wait. Each failure in ask becomes nullopt, which shownWorkspaces turns into an empty
 * list and moveWindow into noAnswer.
 */
#include "App/MenuBar/Qt/SwayCompositor.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Platform/ProcFile.h"

namespace quillmere {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto patience = std::chrono::milliseconds(250);

// Waits for `events` on `fd` until `deadline`.
bool ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out afresh on each turn, so a poll cut short by a signal goes on with the time
        // left, not the full wait. Less than a whole millisecond counts as none.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, static_cast<int>(left));
        // An error or a hang-up also wakes poll; the send or recv that follows finds out which it
        // is.
        if (n > 0) {
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!ready(fd, POLLOUT, deadline)) {
            return false;
        }
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which ends the
        // process by default.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        // A send may take only part of the bytes; an interrupted one adds nothing and the loop
        // tries again.
        sent += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

bool receive(int fd, std::string& into, std::size_t count, Clock::time_point deadline) {
    while (into.size() < count) {
        if (!ready(fd, POLLIN, deadline)) {
            return false;
        }
        char buffer[8192];
        // Never reads past `count`, so reading the header leaves the body's bytes in the socket.
        // `into` has to start empty, as its size is the progress.
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - into.size()), 0);
        // Zero means that the other side closed before `count` bytes had come.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            return false;
        }
        into.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return true;
}

}  // namespace

SwayCompositor::SwayCompositor(std::string socketPath) : socketPath_(std::move(socketPath)) {}

std::shared_ptr<SwayCompositor> SwayCompositor::fromEnvironment() {
    const char* path = std::getenv("SWAYSOCK");
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    return std::make_shared<SwayCompositor>(path);
}

std::vector<sway_ipc::ShownWorkspace> SwayCompositor::shownWorkspaces() const {
    const std::optional<std::string> reply = ask(sway_ipc::MessageType::getWorkspaces, {});
    return reply ? sway_ipc::shownWorkspaces(*reply) : std::vector<sway_ipc::ShownWorkspace>{};
}

SwayCompositor::Move SwayCompositor::moveWindow(std::uint32_t x11Window,
                                                LayoutPoint topLeft) const {
    const std::optional<std::string> reply =
        ask(sway_ipc::MessageType::runCommand, sway_ipc::moveCommand(x11Window, topLeft));
    if (!reply) {
        return Move::noAnswer;
    }
    // Any refusal reads as notShownYet, whatever reason Sway gave.
    return sway_ipc::commandsSucceeded(*reply) ? Move::done : Move::notShownYet;
}

std::optional<std::string> SwayCompositor::ask(sway_ipc::MessageType type,
                                               const std::string& payload) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, as the path needs room for its ending zero byte, which the
    // copy below includes.
    if (socketPath_.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    // Non-blocking, so connect, which comes before the deadline is set, fails at once instead of
    // waiting when Sway's queue is full.
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0 ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::nullopt;
    }
    const Clock::time_point deadline = Clock::now() + patience;
    if (!sendAll(socket.get(), sway_ipc::request(type, payload), deadline)) {
        return std::nullopt;
    }
    std::string header;
    if (!receive(socket.get(), header, sway_ipc::headerSize, deadline)) {
        return std::nullopt;
    }
    const std::optional<sway_ipc::Header> parsed = sway_ipc::readHeader(header);
    // An answer of another type is not taken for the one asked for.
    if (!parsed || parsed->type != type) {
        return std::nullopt;
    }
    std::string reply;
    if (!receive(socket.get(), reply, parsed->length, deadline)) {
        return std::nullopt;
    }
    return reply;
}

}  // namespace quillmere
