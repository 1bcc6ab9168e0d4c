#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/SwayMessages.h"
#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere::testing {

// A stand-in for Sway's socket, served on a thread of its own so that it
// answers (or not) whatever the app's thread is doing. Every request on
// every connection is answered as `answering` says.
class FakeSway {
public:
    struct Answer {
        std::string bytes;  // written whole, header included
        std::chrono::milliseconds after{0};
        bool hangsUp = false;  // after writing the bytes
        bool silent = false;   // writes nothing and keeps the connection
        // Written once the test calls release(), which proves the app went
        // on without it meanwhile; `after` counts from then.
        bool held = false;
    };
    using Answering = std::function<Answer(sway_ipc::MessageType, const std::string& payload)>;

    explicit FakeSway(Answering answering);
    ~FakeSway();
    FakeSway(const FakeSway&) = delete;
    FakeSway& operator=(const FakeSway&) = delete;

    const std::string& path() const { return path_; }
    // The requests read so far, whole bytes, on all connections in order.
    std::vector<std::string> requests() const;
    int connections() const;
    // The connections the app has closed.
    int hangUps() const;
    // Lets the answer held longest go (one call, one answer), now or as
    // soon as one is held.
    void release();

    // A reply as Sway frames it.
    static std::string reply(sway_ipc::MessageType type, const std::string& payload);
    // Answers every question the same way after `after`: the workspaces
    // with `workspaces`, a command with success.
    static Answering answeringAfter(std::chrono::milliseconds after, std::string workspaces);
    // The same, each answer held until the test releases it.
    static Answering answeringWhenReleased(std::string workspaces);

private:
    void serve();
    // Waits `delay` unless told to stop; false when told.
    bool pause(std::chrono::milliseconds delay) const;
    // Waits for release() unless told to stop; false when told.
    bool awaitRelease() const;

    TemporaryDirectory folder_;
    std::string path_;
    Answering answering_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    int connections_ = 0;
    int hangUps_ = 0;
    std::thread server_;
};

}  // namespace quillmere::testing
