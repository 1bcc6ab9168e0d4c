#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AsioLoopbackListener.h"
#include "tests/Publishing/LoopbackClient.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using Event = LoopbackListener::Event;
using Kind = Event::Kind;

constexpr auto realLimit = 10s;

const char* name(Kind kind) {
    switch (kind) {
        case Kind::accepted:
            return "accepted";
        case Kind::request:
            return "request";
        case Kind::answered:
            return "answered";
        case Kind::closed:
            return "closed";
    }
    return "?";
}

std::vector<std::string> names(const std::vector<Event>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.emplace_back(name(event.kind));
    }
    return result;
}

// The listener on an ephemeral port, its events gathered on the test's
// thread. Heads end at a blank line; a head that starts "BAD" is invalid.
class ListenerFixture {
public:
    ListenerFixture() {
        LoopbackListener::Events events;
        events.frame = [](std::string_view bytes) {
            if (bytes.substr(0, 3) == "BAD") {
                return LoopbackListener::Frame::invalid;
            }
            return bytes.find("\r\n\r\n") == std::string_view::npos
                       ? LoopbackListener::Frame::incomplete
                       : LoopbackListener::Frame::complete;
        };
        events.invalidResponse = "HTTP/1.1 400 Bad Request\r\n\r\n";
        events.ready = [this](std::uint16_t port) { bound_.set_value(port); };
        events.failed = [this](LoopbackListener::Failure) { bound_.set_value(0); };
        events.arrived = [this] {
            std::lock_guard lock(mutex_);
            wakes_ += 1;
            woken_.notify_all();
        };
        AsioLoopbackListener::Options options;
        options.bindAnyPort = true;
        listener.emplace(std::move(events), options);
        listener->start(0);
        auto bound = bound_.get_future();
        if (bound.wait_for(realLimit) == std::future_status::ready) {
            port = bound.get();
        }
    }
    // The listener's last events use the members below.
    ~ListenerFixture() { listener.reset(); }

    // Takes events, waiting for wakes, until `count` have been gathered.
    bool waitForWakeAndTake(std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + realLimit;
        while (taken.size() < count) {
            {
                std::unique_lock lock(mutex_);
                if (!woken_.wait_until(lock, until, [&] { return wakes_ > seen_; })) {
                    return false;
                }
                seen_ = wakes_;
            }
            take();
        }
        return true;
    }

    // Takes events until `count` have been gathered, for those that wait in
    // the list without a wake.
    bool pollAndTake(std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + realLimit;
        while (take(), taken.size() < count) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    void take() {
        std::vector<Event> into;
        listener->takeEvents(into);
        for (auto& event : into) {
            taken.push_back(std::move(event));
        }
    }

    std::optional<AsioLoopbackListener> listener;
    std::uint16_t port = 0;
    std::vector<Event> taken;

private:
    std::promise<std::uint16_t> bound_;
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
    int seen_ = 0;
};

TEST(AsioLoopbackListenerTest, AnAnsweredConnectionIsReportedAnsweredThenClosed) {
    const struct {
        const char* name;
        std::string request;
        bool consumerAnswers;  // else the listener answers the invalid bytes
        bool peerCloses;       // else the consumer closes it
        std::vector<std::string> beforeAnswer;
    } cases[] = {
        // The consumer's answer: answered waits for a take of its own.
        {"answered by the consumer, the peer closes",
         "GET / HTTP/1.1\r\n\r\n",
         true,
         true,
         {"accepted", "request"}},
        // A peer that never closes stays until the consumer cuts it, and the
        // cut is reported like any close.
        {"answered by the consumer, the consumer closes",
         "GET / HTTP/1.1\r\n\r\n",
         true,
         false,
         {"accepted", "request"}},
        // The consumer never saw a request, so answered wakes it: otherwise
        // it would not time the connection at all.
        {"answered by the listener, the peer closes", "BAD\r\n\r\n", false, true, {"accepted"}},
        {"answered by the listener, the consumer closes",
         "BAD\r\n\r\n",
         false,
         false,
         {"accepted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerFixture f;
        ASSERT_NE(f.port, 0);
        LoopbackClient client(f.port);
        ASSERT_TRUE(client.connected());
        client.send(c.request);

        const std::size_t upToAnswer = c.beforeAnswer.size() + (c.consumerAnswers ? 0 : 1);
        ASSERT_TRUE(f.waitForWakeAndTake(upToAnswer)) << ::testing::PrintToString(names(f.taken));
        const LoopbackListener::ConnectionID id = f.taken.front().id;
        if (c.consumerAnswers) {
            EXPECT_EQ(names(f.taken), c.beforeAnswer);
            f.listener->send(id, {"HTTP/1.1 200 OK\r\n\r\n", "hi"});
            EXPECT_EQ(client.readAll(), "HTTP/1.1 200 OK\r\n\r\nhi");
        } else {
            EXPECT_EQ(client.readAll(), "HTTP/1.1 400 Bad Request\r\n\r\n");
        }
        // The end of the answer reached the peer, so answered is in the list;
        // closed is not, since the connection waits for the peer's close.
        f.take();
        auto expected = c.beforeAnswer;
        expected.emplace_back("answered");
        EXPECT_EQ(names(f.taken), expected);

        if (c.peerCloses) {
            client.close();
        } else {
            f.listener->close(id);
        }
        ASSERT_TRUE(f.pollAndTake(expected.size() + 1)) << ::testing::PrintToString(names(f.taken));
        expected.emplace_back("closed");
        EXPECT_EQ(names(f.taken), expected);
        for (const auto& event : f.taken) {
            EXPECT_EQ(event.id, id);
        }
    }
}

}  // namespace
}  // namespace quillmere
