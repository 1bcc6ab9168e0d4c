#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualExecutor.h"
#include "Platform/SystemClockChanges.h"
#include "Store/Connection.h"
#include "Store/Reply.h"
#include "Store/WallClock.h"

namespace quillmere::testing {

// A private temporary directory (mkdtemp), removed with everything in it.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A wall clock that reads a value the test sets, from any thread.
class FakeWallClock final : public WallClock {
public:
    explicit FakeWallClock(double now) : now_(now) {}
    double now() const override { return now_.load(); }
    void set(double now) { now_.store(now); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

private:
    std::atomic<double> now_;
};

// A wall clock that follows a ManualExecutor's virtual time from `base`,
// plus whatever steps the test makes.
class VirtualWallClock final : public WallClock {
public:
    VirtualWallClock(std::shared_ptr<ManualExecutor> executor, double base)
        : executor_(std::move(executor)), base_(base) {}
    double now() const override {
        return base_ + offset_.load() + std::chrono::duration<double>(executor_->now()).count();
    }
    // Sets the clock by `seconds` without time passing.
    void step(double seconds) { offset_.store(offset_.load() + seconds); }

private:
    std::shared_ptr<ManualExecutor> executor_;
    double base_;
    std::atomic<double> offset_{0};
};

// Clock-change notices fired by hand.
class FakeClockChanges final : public SystemClockChanges {
public:
    std::unique_ptr<Observation> observe(std::function<void()> handler) override;
    void fire();
    int observerCount() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::vector<std::pair<int, std::function<void()>>> handlers;
        int nextID = 0;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Runs an actor call whose reply is posted to `executor`, drains it and
// returns the answer.
template <class T, class Call>
T await(const std::shared_ptr<ManualExecutor>& executor, Call call) {
    std::optional<T> result;
    call(Reply<T>(executor, [&result](T value) { result = std::move(value); }));
    executor->runUntilIdle();
    EXPECT_TRUE(result.has_value()) << "the actor never replied";
    if (!result) {
        throw std::runtime_error("no reply");
    }
    return std::move(*result);
}

// A read-write connection on an existing database, for looking into what the
// store wrote.
std::unique_ptr<Connection> inspect(const std::filesystem::path& database);
std::int64_t count(Connection& db, const std::string& sql);

// The bytes of a file, and writing them back.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The type bits (S_IFMT) of whatever is at the path, links not followed; 0
// when nothing is there.
mode_t entryType(const std::filesystem::path& path);

// One directory entry as lstat sees it, with the bytes of a regular file.
struct EntrySnapshot {
    mode_t type = 0;
    mode_t mode = 0;
    std::string bytes;

    friend bool operator==(const EntrySnapshot&, const EntrySnapshot&) = default;
};
void PrintTo(const EntrySnapshot& entry, std::ostream* out);
// Every entry of a directory by name: what a test compares before and after
// to show that nothing in it was written, created or had its mode changed.
std::map<std::string, EntrySnapshot> snapshot(const std::filesystem::path& directory);

// Runs `body` on a thread of its own and waits at most `limit` for it. A body
// still running then is stuck in a blocking call: `release` is called until
// it returns, and the answer is false.
bool finishesWithin(std::chrono::milliseconds limit, const std::function<void()>& body,
                    const std::function<void()>& release);
// Makes a FIFO, and writes a little into one without blocking, which lets a
// reader waiting in open or read go on.
void makeFIFO(const std::filesystem::path& path);
void releaseFIFO(const std::filesystem::path& path);

}  // namespace quillmere::testing
