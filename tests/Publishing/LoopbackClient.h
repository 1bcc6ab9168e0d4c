#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace quillmere::testing {

// A blocking TCP client on 127.0.0.1 for tests that talk to a real listener,
// with a real-time receive limit so a broken server fails the test instead
// of hanging it.
class LoopbackClient {
public:
    explicit LoopbackClient(std::uint16_t port, int limitSeconds = 10) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval limit{limitSeconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackClient() { close(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return connected_; }

    void send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    void finishSending() { ::shutdown(fd_, SHUT_WR); }

    // Everything until the server closes, resets (as a refused connection
    // that had sent something is) or the limit passes.
    std::string readAll() {
        std::string result;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                timedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                return result;
            }
            result.append(chunk, static_cast<std::size_t>(n));
        }
    }
    bool timedOut() const { return timedOut_; }

    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool timedOut_ = false;
};

}  // namespace quillmere::testing
