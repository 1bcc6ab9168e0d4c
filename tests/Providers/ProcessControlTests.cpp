/*
 * Tests sending signals to processes, and looking them up, against real children of the test
 * program. A process is named by its pid and start time together, so the tests repeatedly take a
 * child's start time first and then pass it, or a wrong one, back in. One helper class forks a
 * child that just waits; another runs a copied program whose file can be removed or replaced
 * underneath it. Both clean up in their destructors, so a failed check leaves no process behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Platform/ProcFile.h"
#include "Providers/LinuxProcessSource.h"
#include "Providers/ProcessControl.h"

namespace quillmere {
namespace {

// A child that waits for a signal; killed with its parent if the test dies.
class Child {
public:
    Child() {
        // The child never leaves the loop below, so it cannot run on into the test code. If the
        // fork fails, the pid stays -1 and the destructor has nothing to do.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A handled signal makes pause return, hence the loop; only a signal that ends the
            // process gets the child out.
            for (;;) {
                ::pause();
            }
        }
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // Waits for the child to end and returns its wait status.
    int reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the pid may belong to another process, so the destructor must not signal it
        // any more.
        reaped_ = true;
        return status;
    }
    // Waits until the child has exited without reaping it.
    void awaitExit() {
        // WNOWAIT leaves the child as a zombie that still holds its pid, which is the state the
        // caller wants to examine.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Returns the kind of error the call threw. A call that throws nothing is recorded as a failure
// here, and the kind handed back is one that the callers do not expect.
ProcessControlError::Kind failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProcessControlError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return ProcessControlError::Kind::failed;
}

TEST(ProcessControlTests, RefusesPidsThatMustNeverBeSignalled) {
    // To kill(), 0 means the caller's own process group and a negative number another group, so
    // neither names a single process; 1 is init and the last is the test itself. The start time of
    // 0 fits none of them, yet the answer must be refused and not notRunning.
    for (const std::int32_t pid : {0, 1, -5, static_cast<std::int32_t>(::getpid())}) {
        EXPECT_EQ(failureOf([&] { ProcessControl::validate(pid, 0); }),
                  ProcessControlError::Kind::refused)
            << pid;
        EXPECT_EQ(failureOf([&] { ProcessControl::send(ProcessSignal::kill, pid, 0); }),
                  ProcessControlError::Kind::refused)
            << pid;
    }
}

TEST(ProcessControlTests, StartTimeMatchesTheProcessListing) {
    Child child;
    const std::uint64_t start = ProcessControl::startTime(child.pid());
    LinuxProcessSource source;
    ProcessTable table;
    source.read(table);
    const auto found = std::find(table.pids.begin(), table.pids.end(), child.pid());
    // Has to stop the test, as the next line uses the position as an index into the start times.
    ASSERT_NE(found, table.pids.end());
    // The listing and the control code must get the same number, or no process picked from the
    // listing could ever be signalled.
    EXPECT_EQ(table.starts[found - table.pids.begin()], start);
    EXPECT_TRUE(ProcessControl::isRunning(child.pid(), start));
    EXPECT_FALSE(ProcessControl::isRunning(child.pid(), start + 1));
}

TEST(ProcessControlTests, TerminatesAndKillsTheProcessThatWasShown) {
    Child terminated;
    ProcessControl::send(ProcessSignal::terminate, terminated.pid(),
                         ProcessControl::startTime(terminated.pid()));
    // Reaping waits for the child to end, so the status shows which signal did it without any
    // sleep or polling.
    const int status = terminated.reap();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    Child killed;
    ProcessControl::send(ProcessSignal::kill, killed.pid(),
                         ProcessControl::startTime(killed.pid()));
    EXPECT_EQ(WTERMSIG(killed.reap()), SIGKILL);
}

TEST(ProcessControlTests, AnotherStartTimeIsNeverSignalled) {
    Child child;
    const std::uint64_t start = ProcessControl::startTime(child.pid());
    // A start time that is off by 7 stands in for a pid that was reused since the process was
    // shown.
    EXPECT_EQ(failureOf([&] { ProcessControl::send(ProcessSignal::kill, child.pid(), start + 7); }),
              ProcessControlError::Kind::notRunning);
    EXPECT_TRUE(ProcessControl::isRunning(child.pid(), start));
}

TEST(ProcessControlTests, AProcessThatExitedIsNotRunning) {
    Child child;
    const pid_t pid = child.pid();
    const std::uint64_t start = ProcessControl::startTime(pid);
    ::kill(pid, SIGKILL);
    // The signal is delivered on its own time; without this wait the checks below could still find
    // the child running.
    child.awaitExit();  // exited, not yet reaped: a zombie
    EXPECT_EQ(failureOf([&] { ProcessControl::validate(pid, start); }),
              ProcessControlError::Kind::notRunning);
    EXPECT_EQ(failureOf([&] { ProcessControl::send(ProcessSignal::terminate, pid, start); }),
              ProcessControlError::Kind::notRunning);
    EXPECT_FALSE(ProcessControl::isRunning(pid, start));
    EXPECT_FALSE(ProcessControl::executablePath(pid, start).has_value());
    // From here on the pid has no entry in /proc, where before there was a zombie's. Both states
    // must give the same answer.
    child.reap();  // gone altogether
    EXPECT_EQ(failureOf([&] { ProcessControl::validate(pid, start); }),
              ProcessControlError::Kind::notRunning);
    EXPECT_EQ(failureOf([&] { ProcessControl::send(ProcessSignal::kill, pid, start); }),
              ProcessControlError::Kind::notRunning);
    EXPECT_FALSE(ProcessControl::executablePath(pid, start).has_value());
}

TEST(ProcessControlTests, ExecutablePathOfTheShownProcessOnly) {
    Child child;
    const std::uint64_t start = ProcessControl::startTime(child.pid());
    // The child was forked without running another program, so its executable is the test's own.
    std::string self;
    ASSERT_EQ(ProcFile::readLink("/proc/self/exe", self), 0);
    EXPECT_EQ(ProcessControl::executablePath(child.pid(), start), self);
    EXPECT_FALSE(ProcessControl::executablePath(child.pid(), start + 1).has_value());
    // A pid that can never be signalled gives no path here instead of throwing a refusal.
    EXPECT_FALSE(ProcessControl::executablePath(0, 0).has_value());
}

TEST(ProcessControlTests, ADeniedSignalIsNotPermitted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a helper as another user";
    }
    Child target;
    const std::uint64_t start = ProcessControl::startTime(target.pid());
    // A separate process is needed because root cannot be regained after the user is dropped. The
    // group goes first, since changing it needs the rights that setuid gives up.
    const pid_t helper = ::fork();
    if (helper == 0) {
        // As nobody, the root-owned target may be looked at but not signalled.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(10);
        }
        // The exit code tells the cases apart: 0 for the expected error, 10 for failing to switch
        // user, 11 for a signal that went through and 12 for another kind of error.
        try {
            ProcessControl::send(ProcessSignal::kill, target.pid(), start);
            ::_exit(11);
        } catch (const ProcessControlError& error) {
            ::_exit(error.kind() == ProcessControlError::Kind::notPermitted ? 0 : 12);
        }
    }
    int status = 0;
    ::waitpid(helper, &status, 0);
    // The exit status has a meaning only if the helper ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ProcessControl::isRunning(target.pid(), start));
}

TEST(ProcessControlErrorTests, ErrnoMapping) {
    using Kind = ProcessControlError::Kind;
    const struct {
        int error;
        Kind kind;
    } cases[] = {
        {ESRCH, Kind::notRunning},   {ENOENT, Kind::notRunning},    // /proc/<pid> went away
        {EPERM, Kind::notPermitted}, {EACCES, Kind::notPermitted},  // /proc/<pid> hidden from us
        {EIO, Kind::failed},  // also what an unreadable stat line gives
        {EINVAL, Kind::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto error = ProcessControlError::fromErrno(c.error);
        EXPECT_EQ(error.kind(), c.kind);
        // The number is kept only for the general failure, where it is the sole clue; the other
        // kinds report 0.
        EXPECT_EQ(error.errorNumber(), c.kind == Kind::failed ? c.error : 0);
    }
    // Two failures are equal only if their numbers are too.
    EXPECT_FALSE(ProcessControlError::failed(1) == ProcessControlError::failed(2));
}

// A child running a copy of a small program from a folder of its own, so the
// test can delete or replace the file while the process runs.
class CopiedProgram {
public:
    explicit CopiedProgram(const std::string& fileName) {
        // mkdtemp writes the chosen name over the X characters, so it needs a string it may
        // change.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-exe-XXXXXX");
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ + "/" + fileName;
        install();
        // Tells the parent when exec has happened. Before that the child still runs the test
        // binary, and a path taken then would be the wrong one.
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execl(path_.c_str(), "sleep", "1000", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The write end closes on exec: reading returns once the program runs.
        ::close(ready[1]);
        char byte;
        // Nothing is ever written: the read returns 0 once both write ends are closed, the child's
        // by exec or exit and the parent's just above. Only an interrupted call is repeated.
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    }
    ~CopiedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // Takes the error code form, so that a failed removal does not throw out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    pid_t pid() const { return pid_; }
    const std::string& path() const { return path_; }
    // A new file at the same path, as a package upgrade leaves it.
    void install() const {
        // Removing first gives the new file an inode of its own while the running program keeps
        // the old one. Writing into the file of a running program would be refused.
        std::filesystem::remove(path_);
        std::filesystem::copy_file("/bin/sleep", path_);
        // The copy has to be executable, or the exec in the child fails.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    void remove() const { std::filesystem::remove(path_); }

private:
    std::string folder_;
    std::string path_;
    pid_t pid_ = -1;
};

// The kernel names a deleted executable by its old path and " (deleted)";
// the path given out always names a file that exists.
TEST(ProcessControlTests, ExecutablePathOfADeletedOrReplacedProgram) {
    {
        SCOPED_TRACE("deleted");
        CopiedProgram program("sleeper");
        const std::uint64_t start = ProcessControl::startTime(program.pid());
        EXPECT_EQ(ProcessControl::executablePath(program.pid(), start), program.path());
        program.remove();
        // The process is still running; only its file is gone, so there is no path left to give.
        EXPECT_EQ(ProcessControl::executablePath(program.pid(), start), std::nullopt);
    }
    {
        SCOPED_TRACE("replaced by a new file at the same path");
        CopiedProgram program("sleeper");
        const std::uint64_t start = ProcessControl::startTime(program.pid());
        program.install();
        // The kernel still marks the old file as deleted, but the path without the marker names a
        // file again and is given out.
        EXPECT_EQ(ProcessControl::executablePath(program.pid(), start), program.path());
    }
    {
        SCOPED_TRACE("a name that is not UTF-8, which no repaired text would name");
        CopiedProgram program("sleeper\xff");
        const std::uint64_t start = ProcessControl::startTime(program.pid());
        // The file exists and the program runs, yet the answer is empty, as replacing the bad byte
        // would produce the name of some other file.
        EXPECT_EQ(ProcessControl::executablePath(program.pid(), start), std::nullopt);
    }
    {
        SCOPED_TRACE("a file whose own name ends like the marker");
        CopiedProgram program("sleeper (deleted)");
        const std::uint64_t start = ProcessControl::startTime(program.pid());
        // While the file exists the ending belongs to its name and must not be cut off. After the
        // removal the kernel adds its own marker, and the name before it no longer exists either.
        EXPECT_EQ(ProcessControl::executablePath(program.pid(), start), program.path());
        program.remove();
        EXPECT_EQ(ProcessControl::executablePath(program.pid(), start), std::nullopt);
    }
}

}  // namespace
}  // namespace quillmere
