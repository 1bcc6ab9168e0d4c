// A recorder killed in the middle of a flush, and a reader and a recorder on
// one file at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <thread>

#include "Platform/SerialQueue.h"
#include "Store/HistoryReader.h"
#include "Store/HistoryRecorder.h"
#include "Store/HistorySchema.h"
#include "tests/Store/FaultVFS.h"
#include "tests/Store/StoreTestSupport.h"
#include "tests/Support/ManualSamplingTimer.h"

// POSIX leaves this declaration to the program. The parent copies the list to build the child's
// environment.
extern char** environ;

namespace quillmere {
namespace {

using testing::TempDirectory;

// Has to match the suite and name of the child test below; otherwise the new process runs no test
// and the pause is never reported.
constexpr const char* childFilter = "ConcurrencyTests.DISABLED_ChildRecordsUntilKilled";
constexpr int seriesCount = 200;
// The child reports this many flushes before it arms the pause, so the parent expects this many
// lines plus the one that says paused.
constexpr int ackedFlushes = 5;

std::vector<SeriesKey> manyKeys() {
    std::vector<SeriesKey> keys;
    for (int i = 0; i < seriesCount; ++i) {
        keys.push_back({"metric", "field-" + std::to_string(i), "", "unit", 0.01});
    }
    return keys;
}

// Writes straight to the descriptor. A line still sitting in a stdio buffer would be lost when
// SIGKILL ends the process.
void say(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
}

// Runs in a process of its own (the test binary run again, see below): it
// records 200 series, reports after every flush what the database holds,
// and then stops in the middle of writing a flush's frames to the log and
// waits there to be killed.
TEST(ConcurrencyTests, DISABLED_ChildRecordsUntilKilled) {
    // The parent sets both variables. Without them the test skips, so an ordinary run that
    // includes disabled tests does not end up waiting in the pause loop.
    const char* directory = std::getenv("QM_CRASH_DIR");
    const char* fdText = std::getenv("QM_CRASH_FD");
    if (directory == nullptr || fdText == nullptr) {
        GTEST_SKIP() << "runs only as the crash test's child";
    }
    const int fd = std::atoi(fdText);
    // SQLite picks the VFS when a connection is opened, so this object has to exist before the
    // recorder starts.
    testing::FaultVFS vfs;
    const HistoryLocation location{std::filesystem::path(directory)};
    auto executor = std::make_shared<ManualExecutor>();
    // A multiple of 60, so the first reading falls on the start of both a minute and a ten-second
    // bucket.
    auto clock = std::make_shared<testing::FakeWallClock>(1'699'999'980);
    auto mono = std::make_shared<std::atomic<std::uint64_t>>(5'000'000'000);
    HistoryRecorder::Environment environment;
    environment.executor = executor;
    environment.clockChanges = std::make_shared<testing::FakeClockChanges>();
    auto recorder = HistoryRecorder::make(
        manyKeys(), location, clock, [mono] { return mono->load(); },
        std::make_shared<testing::ManualSamplingTimerFactory>(executor), environment);
    recorder->start();
    executor->runUntilIdle();

    // Records at steps 0, 10, 20, 30 and 40, and moves wall clock, monotonic clock and executor
    // together one second at a time so that they never drift apart. The second call starts at
    // second 45, so its readings fall at 45, 55, 65, 75 and 85.
    const auto fortyFiveSeconds = [&] {
        for (int step = 0; step < 45; ++step) {
            if (step % 10 == 0) {
                std::vector<SeriesValue> values;
                for (int i = 0; i < seriesCount; ++i) {
                    values.push_back({SeriesHandle{i}, static_cast<float>(step + i)});
                }
                recorder->record(std::move(values), mono->load());
            }
            clock->advance(1);
            mono->fetch_add(1'000'000'000);
            executor->advance(std::chrono::seconds(1));
        }
    };
    for (int flush = 0; flush < ackedFlushes; ++flush) {
        fortyFiveSeconds();
        // A separate connection sees only committed rows, so each reported line is a promise that
        // the kill must not break.
        auto db = location.openReadOnly();
        say(fd, "flushed " +
                    std::to_string(db->scalarInt("SELECT COUNT(*) FROM rollup_10s").value_or(0)) +
                    " " +
                    std::to_string(db->scalarInt("SELECT MAX(ts) FROM rollup_10s").value_or(0)));
    }
    // Armed only after the acknowledged flushes. The callback never returns, which holds the flush
    // inside its log write; the loop goes back to sleep if a signal handler returns.
    testing::FaultVFS::pauseAtLogWrite(2, [fd] {
        say(fd, "paused");
        for (;;) {
            ::pause();
        }
    });
    fortyFiveSeconds();
    say(fd, "finished without pausing");
}

// `lines` includes the paused line itself. `paused` stays false if the pipe closes, a read fails
// or the poll runs out.
struct ChildOutput {
    std::vector<std::string> lines;
    bool paused = false;
};

// Reads the child's lines until it reports the pause or closes the pipe. The
// long poll limit only guards against a hung child; it is never the outcome.
ChildOutput readChild(int fd) {
    ChildOutput output;
    std::string pending;
    char buffer[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 120'000) <= 0) {
            return output;
        }
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return output;
        }
        // A read can deliver half a line or several at once, so bytes collect here and are taken
        // out only up to a newline.
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto newline = pending.find('\n'); newline != std::string::npos;
             newline = pending.find('\n')) {
            output.lines.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
            if (output.lines.back() == "paused") {
                output.paused = true;
                return output;
            }
        }
    }
}

TEST(ConcurrencyTests, AKillInTheMiddleOfAFlushKeepsEverythingFlushedBefore) {
    TempDirectory dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);

    // Everything the child needs is built before fork: between fork and exec
    // only async-signal-safe calls are allowed.
    std::vector<std::string> strings = {
        "/proc/self/exe", std::string("--gtest_filter=") + childFilter,
        "--gtest_also_run_disabled_tests", "QM_CRASH_DIR=" + dir.path().string(),
        "QM_CRASH_FD=" + std::to_string(fds[1])};
    // These are raw pointers into `strings`, which must not grow or change before execve has run.
    // Entries 0 to 2 are arguments; 3 and 4 go into the environment.
    std::vector<char*> argv = {strings[0].data(), strings[1].data(), strings[2].data(), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        envp.push_back(*e);
    }
    envp.push_back(strings[3].data());
    envp.push_back(strings[4].data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // If execve fails, _exit ends the copy without running the parent's exit handlers or flushing
    // its buffers a second time.
    if (child == 0) {
        ::close(fds[0]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now; while it stayed open, the death of the child
    // would not show up as end of file.
    const auto output = readChild(fds[0]);
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so no destructor or orderly close runs in the child. Waiting for
    // it makes sure that it is gone before the file is opened.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);

    ASSERT_TRUE(output.paused) << "the child never reached the middle of a flush";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    ASSERT_EQ(output.lines.size(), ackedFlushes + 1u);
    std::int64_t rows = 0;
    std::int64_t newest = 0;
    // Index 4 is the last flush line and index 5 the paused one. strings[0] merely swallows the
    // word "flushed"; its job as the program path is over.
    std::istringstream(output.lines[ackedFlushes - 1]) >> std::ws >> strings[0] >> rows >> newest;
    ASSERT_GT(rows, 0);

    const HistoryLocation location{dir.path()};
    auto db = Connection::open(location.databaseURL().string(), false, false);
    EXPECT_EQ(db->scalarText("PRAGMA integrity_check"), "ok");
    // Equality works both ways: fewer rows would mean a lost flush, more would mean that part of
    // the interrupted one got through.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM rollup_10s"), rows);
    EXPECT_EQ(db->scalarInt("SELECT MAX(ts) FROM rollup_10s"), newest);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(DISTINCT series_id) FROM rollup_10s"), seriesCount);
    db.reset();
    // The recorder's own open takes it as it is: no corrupt copy.
    EXPECT_NO_THROW(location.openDatabase(HistoryMigrations(), false, 0));
    EXPECT_TRUE(location.corruptCopies().empty());
}

TEST(ConcurrencyTests, AReaderAndARecorderShareOneFile) {
    TempDirectory dir;
    const HistoryLocation location{dir.path()};
    auto clock = std::make_shared<testing::FakeWallClock>(1'699'999'980);
    auto mono = std::make_shared<std::atomic<std::uint64_t>>(5'000'000'000);
    HistoryRecorder::Environment environment;
    // A real queue instead of the manual executor, so that recorder and reader truly overlap.
    environment.executor = SerialQueue::make("test.history", QueuePriority::background);
    environment.clockChanges = std::make_shared<testing::FakeClockChanges>();
    const SeriesKey key{"cpu", "total", "", "fraction", 0.0001};
    auto recorder = HistoryRecorder::make(
        {key}, location, clock, [mono] { return mono->load(); }, nullptr, environment);
    auto reader = HistoryReader::make(location);
    // Makes a callback operation blocking. The promise lives in this frame, so the wait has to
    // come before the return.
    const auto call = [](auto operation) {
        std::promise<void> done;
        operation([&] { done.set_value(); });
        done.get_future().wait();
    };
    call([&](auto done) { recorder->start({nullptr, done}); });

    std::atomic<bool> finished{false};
    std::atomic<int> failures{0};
    std::atomic<int> reads{0};
    std::thread readerThread([&] {
        std::int64_t seen = 0;
        while (!finished.load()) {
            std::promise<StoreResult<PointsBySeries>> answer;
            reader->points({key}, 10, 0, 4e9,
                           {nullptr, [&](auto result) { answer.set_value(std::move(result)); }});
            const auto result = answer.get_future().get();
            if (!result.ok()) {
                ++failures;
                continue;
            }
            const auto found = result.value().find(key);
            const std::int64_t count =
                found == result.value().end() ? 0 : static_cast<std::int64_t>(found->second.size());
            if (count < seen) {
                ++failures;  // a committed bucket went missing
            }
            seen = count;
            ++reads;
        }
    });

    constexpr int readings = 600;
    // Readings ten seconds apart give each its own bucket. A flush after every fifth makes 120
    // flushes while the other thread keeps reading.
    for (int i = 0; i < readings; ++i) {
        recorder->record({{SeriesHandle{0}, 0.5f}}, mono->load());
        clock->advance(10);
        mono->fetch_add(10'000'000'000);
        if (i % 5 == 4) {
            call([&](auto done) { recorder->flush({nullptr, done}); });
        }
    }
    call([&](auto done) { recorder->stop(false, {nullptr, done}); });
    // Set only after stop has finished, so the reader is still at work during the recorder's last
    // writes.
    finished = true;
    readerThread.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(reads.load(), 0);
    std::promise<StoreResult<PointsBySeries>> last;
    reader->points({key}, 10, 0, 4e9, {nullptr, [&](auto r) { last.set_value(std::move(r)); }});
    // One point per reading, so stop must not leave the newest buckets behind.
    EXPECT_EQ(last.get_future().get().value().at(key).size(), static_cast<std::size_t>(readings));
}

}  // namespace
}  // namespace quillmere
