/*
 * Checks what SwayCompositor makes of Sway's replies over a real Unix socket, without Sway
 * running. Each test builds the reply bytes first, starts a FakeSway on them, makes one compositor
 * call against its path, and then compares the bytes the fake recorded. The fake answers from its
 * own thread, so the blocking client call can run on the test's thread. The last test has no
 * server at all.
 */
#include "App/MenuBar/Qt/SwayCompositor.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere {
namespace {

using Move = SwayCompositor::Move;

// A stand-in for Sway's socket: it takes one connection, reads one request
// and answers it with `reply` (whole bytes, header included), then hangs up.
class FakeSway {
public:
    // Binding and listening finish before the thread starts, so a client may connect as soon as
    // the constructor returns: the kernel queues it until accept runs.
    explicit FakeSway(std::string reply) : reply_(std::move(reply)) {
        path_ = (folder_.path() / "sway-ipc.sock").string();
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        server_ = std::thread([this] { serveOne(); });
    }
    // Joining waits for serveOne, which blocks in accept until a client comes: a test that makes a
    // FakeSway must connect to it once.
    ~FakeSway() {
        if (server_.joinable()) {
            server_.join();
        }
        ::close(listener_);
    }
    const std::string& path() const { return path_; }
    // What the client sent, once it has been answered.
    const std::string& request() {
        // The join also makes reading request_ safe from a race, as the server thread writes it. A
        // later call, or the destructor, finds the thread no longer joinable and skips this.
        if (server_.joinable()) {
            server_.join();
        }
        return request_;
    }

private:
    void serveOne() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        // A stream may deliver a request in pieces, so reading goes on until it is whole. The size
        // test comes first, so readHeader only sees a complete header. If the client stops early,
        // the loop ends and the reply is still written.
        char buffer[4096];
        // The header, then as much payload as it announces.
        while (request_.size() < sway_ipc::headerSize ||
               request_.size() < sway_ipc::headerSize + sway_ipc::readHeader(request_)->length) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            request_.append(buffer, static_cast<std::size_t>(n));
        }
        (void)::write(client, reply_.data(), reply_.size());
        ::close(client);
    }

    testing::TemporaryDirectory folder_;
    std::string path_;
    std::string reply_;
    std::string request_;
    int listener_ = -1;
    std::thread server_;
};

std::string reply(sway_ipc::MessageType type, const std::string& payload) {
    return sway_ipc::request(type, payload);  // a reply is framed as a request is
}

TEST(SwayCompositorTests, TheShownWorkspacesAreAskedFor) {
    FakeSway sway(reply(
        sway_ipc::MessageType::getWorkspaces,
        R"([{"visible":true,"focused":true,"rect":{"x":0,"y":30,"width":1280,"height":770}}])"));
    const SwayCompositor compositor(sway.path());
    EXPECT_EQ(compositor.shownWorkspaces(),
              (std::vector<sway_ipc::ShownWorkspace>{{{0, 30, 1280, 770}, true}}));
    EXPECT_EQ(sway.request(), sway_ipc::request(sway_ipc::MessageType::getWorkspaces));
}

TEST(SwayCompositorTests, AMoveSaysWhetherSwayMovedTheWindow) {
    struct Case {
        const char* name;
        std::string reply;
        Move expected;
    };
    // The cut reply keeps 20 bytes: the protocol's 14-byte header, announcing 18 bytes of payload,
    // and only 6 of those.
    const Case cases[] = {
        {"moved", reply(sway_ipc::MessageType::runCommand, R"([{"success":true}])"), Move::done},
        {"not shown yet",
         reply(sway_ipc::MessageType::runCommand,
               R"([{"success":false,"error":"No matching node."}])"),
         Move::notShownYet},
        {"an answer to another question",
         reply(sway_ipc::MessageType::getWorkspaces, R"([{"success":true}])"), Move::noAnswer},
        {"not Sway's protocol", "HTTP/1.1 400 Bad Request\r\n\r\n", Move::noAnswer},
        {"a payload cut short",
         reply(sway_ipc::MessageType::runCommand, R"([{"success":true}])").substr(0, 20),
         Move::noAnswer},
        {"hung up", "", Move::noAnswer},
    };
    // Each case needs a fresh FakeSway, since one serves a single connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSway sway(c.reply);
        EXPECT_EQ(SwayCompositor(sway.path()).moveWindow(4194310, {938, 34}), c.expected);
        // The command is the same whatever the answer, with the window id in decimal and the
        // coordinates without a fraction.
        EXPECT_EQ(sway.request(), sway_ipc::request(sway_ipc::MessageType::runCommand,
                                                    "[id=4194310] move absolute position 938 34"));
    }
}

// The folder exists but nothing is bound at this path, so connecting fails: the query gives an
// empty list and the move reports noAnswer.
TEST(SwayCompositorTests, NoSocketIsNoAnswer) {
    testing::TemporaryDirectory folder;
    const SwayCompositor compositor((folder.path() / "gone.sock").string());
    EXPECT_TRUE(compositor.shownWorkspaces().empty());
    EXPECT_EQ(compositor.moveWindow(7, {0, 0}), Move::noAnswer);
}

}  // namespace
}  // namespace quillmere
