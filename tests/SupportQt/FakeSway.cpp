/*
 * Serves a Unix socket from one background thread that polls a stop pipe, the listener and the
 * connected clients. Bytes read from a client gather in its buffer until they form whole requests;
 * each is recorded, passed to the answering function, and answered after any hold or delay.
 * Answers are worked off one at a time, so a held or delayed one keeps the other clients waiting
 * too. The test's thread reads the counters and recorded requests under mutex_, and steers the
 * server through the two pipes.
 */
#include "tests/SupportQt/FakeSway.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace quillmere::testing {

namespace {

// One accepted connection and the bytes read from it but not yet taken as requests. An fd of -1
// marks it closed until the end of the polling round, when it is erased.
struct Client {
    int fd;
    std::string buffer;
};

// The whole request at the start of `buffer`, taken out of it.
std::optional<std::string> takeRequest(std::string& buffer) {
    if (buffer.size() < sway_ipc::headerSize) {
        return std::nullopt;
    }
    // The payload length follows the magic; memcpy reads it without needing the buffer to be
    // aligned.
    std::uint32_t length = 0;
    std::memcpy(&length, buffer.data() + sway_ipc::magic.size(), sizeof length);
    // With a length of 5, nothing is taken until headerSize + 5 bytes are there. Bytes beyond
    // those stay in the buffer as the start of the next request.
    if (buffer.size() < sway_ipc::headerSize + length) {
        return std::nullopt;
    }
    std::string request = buffer.substr(0, sway_ipc::headerSize + length);
    buffer.erase(0, request.size());
    return request;
}

}  // namespace

FakeSway::FakeSway(Answering answering) : answering_(std::move(answering)) {
    path_ = (folder_.path() / "sway-ipc.sock").string();
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte copies the terminating null.
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(release_, O_CLOEXEC), 0);
    // Started last, once the listener and both pipes exist, because serve() uses them from its
    // first round.
    server_ = std::thread([this] { serve(); });
}

// The stop byte is never read, so it stays visible to each poll that watches the pipe: the main
// loop, pause() and awaitRelease(). The join must come before the closes, or the thread could
// still be using the descriptors.
FakeSway::~FakeSway() {
    (void)::write(stop_[1], "x", 1);
    server_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    ::close(release_[0]);
    ::close(release_[1]);
}

std::vector<std::string> FakeSway::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeSway::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int FakeSway::hangUps() const {
    std::lock_guard lock(mutex_);
    return hangUps_;
}

// The byte waits in the pipe, so a release made before an answer is held still counts. Two calls
// let two held answers go.
void FakeSway::release() {
    (void)::write(release_[1], "r", 1);
}

std::string FakeSway::reply(sway_ipc::MessageType type, const std::string& payload) {
    return sway_ipc::request(type, payload);  // a reply is framed as a request is
}

FakeSway::Answering FakeSway::answeringAfter(std::chrono::milliseconds after,
                                             std::string workspaces) {
    return [after, workspaces = std::move(workspaces)](sway_ipc::MessageType type,
                                                       const std::string&) {
        const std::string payload = type == sway_ipc::MessageType::getWorkspaces
                                        ? workspaces
                                        : std::string(R"([{"success":true}])");
        return Answer{reply(type, payload), after};
    };
}

FakeSway::Answering FakeSway::answeringWhenReleased(std::string workspaces) {
    return [answering = answeringAfter(std::chrono::milliseconds(0), std::move(workspaces))](
               sway_ipc::MessageType type, const std::string& payload) {
        Answer answer = answering(type, payload);
        // The delay is 0, so the answer is written as soon as it is released.
        answer.held = true;
        return answer;
    };
}

bool FakeSway::awaitRelease() const {
    pollfd watched[] = {{stop_[0], POLLIN, 0}, {release_[0], POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // Stop is looked at first, so it wins when a release is waiting as well.
    if (watched[0].revents != 0) {
        return false;
    }
    char released = 0;
    return ::read(release_[0], &released, 1) == 1;
}

bool FakeSway::pause(std::chrono::milliseconds delay) const {
    if (delay.count() <= 0) {
        return true;
    }
    pollfd stop{stop_[0], POLLIN, 0};
    // poll() returns 0 only when the whole delay passed without a stop byte, which is the case
    // that lets the answer be written.
    return ::poll(&stop, 1, static_cast<int>(delay.count())) == 0;
}

void FakeSway::serve() {
    std::vector<Client> clients;
    for (;;) {
        // Rebuilt each round: slot 0 is the stop pipe, slot 1 the listener, and client i sits in
        // slot i + 2.
        std::vector<pollfd> watched{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Client& client : clients) {
            watched.push_back({client.fd, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if (watched[0].revents != 0) {
            break;
        }
        if (watched[1].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // The new client has no slot in this round's watched list; appending it leaves the
                // earlier indices as they were, and it is polled from the next round.
                clients.push_back({fd, {}});
                std::lock_guard lock(mutex_);
                ++connections_;
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            Client& client = clients[i - 2];
            char buffer[4096];
            const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
            // Zero means the app closed its end; a read error is counted as a hang-up as well.
            if (n <= 0) {
                ::close(client.fd);
                client.fd = -1;
                std::lock_guard lock(mutex_);
                ++hangUps_;
                continue;
            }
            client.buffer.append(buffer, static_cast<std::size_t>(n));
            // One read may bring several requests or only part of one, so whole ones are taken
            // until none is left or the connection closes.
            while (client.fd >= 0) {
                const std::optional<std::string> request = takeRequest(client.buffer);
                if (!request) {
                    break;
                }
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(*request);
                }
                const std::optional<sway_ipc::Header> header = sway_ipc::readHeader(*request);
                // Called without mutex_, on the server's thread, so the answering function may
                // itself call requests() or the counters.
                const Answer answer =
                    answering_(header->type, request->substr(sway_ipc::headerSize));
                if (answer.silent) {
                    continue;
                }
                if ((answer.held && !awaitRelease()) || !pause(answer.after)) {
                    // Leaves only the request loop. After a stop, the unread stop byte then ends
                    // the outer loop at its next poll.
                    break;
                }
                std::size_t written = 0;
                bool peerGone = false;
                // send() may take only part of the bytes, so the rest is sent from where it
                // stopped. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
                // SIGPIPE that would end the test process.
                while (written < answer.bytes.size()) {
                    const ssize_t w = ::send(client.fd, answer.bytes.data() + written,
                                             answer.bytes.size() - written, MSG_NOSIGNAL);
                    if (w < 0 && errno == EINTR) {
                        continue;
                    }
                    if (w <= 0) {
                        // The app hung up while the answer was held or on its
                        // way (it gave up on it): its other questions are not
                        // waited on for it.
                        peerGone = true;
                        break;
                    }
                    written += static_cast<std::size_t>(w);
                }
                if (peerGone) {
                    ::close(client.fd);
                    client.fd = -1;
                    std::lock_guard lock(mutex_);
                    ++hangUps_;
                    break;
                }
                // Not added to hangUps_, which counts connections ended from the app's side. The
                // fd of -1 also ends the request loop.
                if (answer.hangsUp) {
                    ::close(client.fd);
                    client.fd = -1;
                }
            }
        }
        // Erased only after the loop, since removing a client earlier would shift the i - 2
        // mapping for those behind it.
        std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
    }
    for (const Client& client : clients) {
        ::close(client.fd);
    }
}

}  // namespace quillmere::testing
