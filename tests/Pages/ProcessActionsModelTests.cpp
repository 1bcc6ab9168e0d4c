/*
 * Exercises quitting and revealing processes on two levels. The first tests drive the model with a
 * fake performer and check its two visible outcomes, a pending confirmation or a failure text. The
 * later ones use the system performer on real forked children, so signals, reaping and /proc
 * entries are genuine. A quit goes through requestQuit, which asks, and then perform, which acts.
 * A process is named by pid together with start time, so a pid taken over by another process does
 * not match.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/Desktop/ProcessActionsModel.h"
#include "Platform/ProcessStat.h"
#include "Providers/ProcessControl.h"

namespace quillmere {
namespace {

// Stands for the app's own pid in the fake-based tests; no real process is touched there.
constexpr std::int32_t ownPID = 500;

// Records what it was asked and fails as told.
struct FakePerformer : ProcessActionPerforming {
    std::vector<std::pair<ProcessRowID, ProcessQuitKind>> quits;
    std::vector<ProcessRowID> reveals;
    // While set, quit and reveal throw it, but only after recording the call, so a test can check
    // both that the call arrived and how its failure is shown.
    std::optional<ProcessActionError> error;

    void quit(const ProcessRowID& id, ProcessQuitKind kind) override {
        quits.emplace_back(id, kind);
        if (error)
            throw *error;
    }
    void reveal(const ProcessRowID& id) override {
        reveals.push_back(id);
        if (error)
            throw *error;
    }
};

// Pid 2 is a kernel thread here, as on every Linux machine.
constexpr std::int32_t kernelThreadPID = 2;

struct Fixture {
    // Must stay declared before the model: members are initialized in declaration order, and the
    // model's initializer reads this pointer.
    std::shared_ptr<FakePerformer> performer = std::make_shared<FakePerformer>();
    // The third argument replaces the lookup of whether a process is a kernel thread, so these
    // tests do not depend on what really runs under a pid.
    ProcessActionsModel model{performer, ownPID,
                              [](const ProcessRowID& id) { return id.pid == kernelThreadPID; }};
};

ProcessTarget target(std::int32_t pid, std::string name = "Mail") {
    // The start time is arbitrary, as the fake performer does not compare it with a real process.
    return {{pid, 7}, std::move(name)};
}

TEST(ProcessActionsModelTests, WhoMayBeQuitAndWhatARequestShows) {
    struct Case {
        const char* label;
        ProcessTarget target;
        ProcessQuitAvailability availability;
        // Empty means the request is accepted and a confirmation is expected instead.
        std::optional<std::string> failure;
    };
    const std::string systemText = "\u201Cinit\u201D is part of the system and cannot be quit.";
    const Case cases[] = {
        {"pid 1", target(1, "init"), ProcessQuitAvailability::system, systemText},
        {"pid 0", target(0, "init"), ProcessQuitAvailability::system, systemText},
        {"this app", target(ownPID, "quillmere"), ProcessQuitAvailability::quillmere,
         "Quit Quillmere from its quick menu in the panel."},
        {"an ordinary process", target(812), ProcessQuitAvailability::available, std::nullopt},
        {"a kernel thread", target(kernelThreadPID, "kthreadd"), ProcessQuitAvailability::system,
         "\u201Ckthreadd\u201D is part of the system and cannot be quit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new fixture per case keeps a failure or confirmation from leaking into the next one.
        Fixture f;
        EXPECT_EQ(f.model.availability(c.target), c.availability);
        f.model.requestQuit(c.target, ProcessQuitKind::forceQuit);
        EXPECT_EQ(f.model.failure(), c.failure);
        if (c.failure) {
            EXPECT_EQ(f.model.confirmation(), std::nullopt) << "no dialog for a refusal";
        } else {
            // A hard assertion, because the next check dereferences the confirmation.
            ASSERT_TRUE(f.model.confirmation());
            EXPECT_EQ(f.model.confirmation()->title(),
                      "Force Quit \u201C" + c.target.name + "\u201D?");
        }
        EXPECT_TRUE(f.performer->quits.empty()) << "nothing is quit before the user confirms";
    }
}

TEST(ProcessActionsModelTests, ConfirmingQuitsWithTheButtonsKindAndShowsFailures) {
    struct Case {
        const char* label;
        std::optional<ProcessActionError> error;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"success", std::nullopt, std::nullopt},
        {"ended meanwhile", ProcessActionError::notRunning(),
         "\u201CMail\u201D is no longer running."},
        {"another user's", ProcessActionError::notPermitted(),
         "Quillmere can quit only your own processes, and \u201CMail\u201D belongs to another "
         "user."},
        {"refused by the app", ProcessActionError::appDidNotQuit(),
         "\u201CMail\u201D did not take the request to quit. Force Quit stops it at once."},
        {"unexpected errno: what the system said, and its number", ProcessActionError::failed(22),
         "Quillmere could not quit \u201CMail\u201D: Invalid argument (error 22)."},
        {"an errno the system has no words for", ProcessActionError::failed(4242),
         "Quillmere could not quit \u201CMail\u201D (error 4242)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        // Set before the request, yet it shows up only after perform, since requestQuit does not
        // reach the performer.
        f.performer->error = c.error;
        // Left over on purpose, to prove that a new request wipes it.
        f.model.setFailure("an old failure");
        f.model.requestQuit(target(812), ProcessQuitKind::quit);
        ASSERT_TRUE(f.model.confirmation());
        EXPECT_EQ(f.model.confirmation()->title(), "Quit \u201CMail\u201D?");
        EXPECT_EQ(f.model.failure(), std::nullopt) << "a request clears the old failure";
        // Asks for a force quit although the request was a plain quit. The kind passed here must
        // reach the performer, not the one remembered from the request.
        f.model.perform(target(812), ProcessQuitKind::forceQuit);
        EXPECT_EQ(f.model.confirmation(), std::nullopt);
        ASSERT_EQ(f.performer->quits.size(), 1u);
        EXPECT_EQ(f.performer->quits[0].second, ProcessQuitKind::forceQuit)
            << "the button's kind wins";
        EXPECT_EQ(f.model.failure(), c.failure);
    }
}

TEST(ProcessActionsModelTests, PerformChecksAgainAndRevealNeedsNoPermission) {
    Fixture f;
    // Calls perform without a request before it. The model still tests whether the target may be
    // quit, so its own pid does not reach the performer even when the dialog is bypassed.
    f.model.perform(target(ownPID), ProcessQuitKind::quit);
    EXPECT_TRUE(f.performer->quits.empty());
    EXPECT_EQ(f.model.failure(), std::nullopt) << "stops without a message";

    f.performer->error = ProcessActionError::notFound();
    // Pid 1 may not be quit, as the table above shows, but revealing it still reaches the
    // performer. The failure text comes from the error set just before.
    f.model.reveal(target(1, "init"));
    EXPECT_EQ(f.performer->reveals.size(), 1u);
    EXPECT_EQ(f.model.failure(), "Quillmere could not find the file of \u201Cinit\u201D.");
}

// A child that waits for a signal; reaped by the test.
struct Child {
    // Positive only while there is a child left to reap; -1 means none.
    pid_t pid = -1;
    // Zero means not read yet. Tests that need a real identity pair it with the pid.
    std::uint64_t start = 0;

    Child() {
        pid = ::fork();
        if (pid == 0) {
            // The forked copy must not return from here, or it would go on running the tests as a
            // second process. The loop covers pause returning after a handled signal.
            for (;;)
                ::pause();
        }
        // The child may not have its start time readable before it runs.
        for (int i = 0; i < 1000 && start == 0; ++i) {
            // A failed read is swallowed and tried again, up to 1000 times. If none succeeds,
            // start stays 0.
            try {
                start = ProcessControl::startTime(pid);
            } catch (const ProcessControlError&) {
            }
        }
    }
    int reap() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Once reaped, the pid may be given to another process, so it is forgotten here to keep
        // the destructor from killing a stranger.
        pid = -1;
        return status;
    }
    ~Child() {
        // The check also covers a failed fork: kill with -1 would signal every process this user
        // may signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            reap();
        }
    }
};

TEST(SystemProcessActionsTests, QuitsChildProcessesWithTheKindsSignal) {
    struct Case {
        const char* label;
        ProcessQuitKind kind;
        int signal;
    };
    const Case cases[] = {
        {"quit", ProcessQuitKind::quit, SIGTERM},
        {"force quit", ProcessQuitKind::forceQuit, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Child child;
        // Without a real start time the target would not match the child, and the test would fail
        // for the wrong reason.
        ASSERT_NE(child.start, 0u);
        auto model = ProcessActionsModel::system(nullptr);
        const ProcessTarget t{{child.pid, child.start}, "sleeper"};
        // Both cases request a plain quit, so in the second one SIGKILL can come only from the
        // kind given to perform.
        model->requestQuit(t, ProcessQuitKind::quit);
        model->perform(t, c.kind);
        EXPECT_EQ(model->failure(), std::nullopt);
        // Blocks until the child ends. The child has no handler, so either signal ends it, and the
        // wait status tells which one did.
        const int status = child.reap();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
    }
}

// A kernel thread visible here, if any: its pid and start time.
std::optional<ProcessRowID> someKernelThread() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips entries of /proc that are not pids. Names that pass are all digits, which
        // std::stoi below relies on.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "stat");
        // Reads to the end of the stream instead of asking for a size, which /proc reports as
        // zero. A process that ended since the listing gives empty text.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (const auto stat = ProcessStat::parse(text);
            stat && stat->isKernelThread() && !stat->hasExited()) {
            return ProcessRowID{std::stoi(name), stat->startTicks};
        }
    }
    return std::nullopt;
}

TEST(SystemProcessActionsTests, AKernelThreadIsNeverOfferedAQuitNorReportedQuit) {
    const auto thread = someKernelThread();
    // Containers often hide kernel threads, so their absence skips the test instead of failing it.
    if (!thread) {
        GTEST_SKIP() << "no kernel thread is visible here";
    }
    auto model = ProcessActionsModel::system(nullptr);
    const ProcessTarget t{*thread, "kworker/0:1"};
    EXPECT_FALSE(model->canQuit(t));
    // Even asked directly, the signal is refused rather than sent to be
    // dropped by the kernel and taken for done.
    for (const auto kind : {ProcessQuitKind::quit, ProcessQuitKind::forceQuit}) {
        try {
            // Goes around the model and its availability check, to prove that the performer
            // refuses by itself. Reaching the next line means no error was thrown.
            SystemProcessActions(nullptr).quit(*thread, kind);
            ADD_FAILURE() << "a quit of a kernel thread was reported done";
        } catch (const ProcessActionError& error) {
            EXPECT_EQ(error, ProcessActionError::unavailable(ProcessQuitAvailability::system));
        }
    }
    EXPECT_TRUE(ProcessControl::isRunning(thread->pid, thread->start));
}

TEST(SystemProcessActionsTests, AProcessGoneOrReplacedBeforeConfirmationIsNotRunningAndUntouched) {
    {
        SCOPED_TRACE("exited before confirmation");
        Child child;
        auto model = ProcessActionsModel::system(nullptr);
        const ProcessTarget t{{child.pid, child.start}, "sleeper"};
        model->requestQuit(t, ProcessQuitKind::quit);
        ::kill(child.pid, SIGKILL);
        // Reaping is needed, not just killing: until then the ended child stays as a zombie and
        // its pid still has a /proc entry.
        child.reap();
        model->perform(t, ProcessQuitKind::quit);
        EXPECT_EQ(model->failure(), "\u201Csleeper\u201D is no longer running.");
    }
    {
        SCOPED_TRACE("pid now held by another process");
        Child child;
        auto model = ProcessActionsModel::system(nullptr);
        // The pid is right but the start time is off by one, which is how a target looks once its
        // pid has gone to a later process.
        const ProcessTarget t{{child.pid, child.start + 1}, "sleeper"};
        model->perform(t, ProcessQuitKind::forceQuit);
        EXPECT_EQ(model->failure(), "\u201Csleeper\u201D is no longer running.");
        int status = 0;
        // With WNOHANG, waitpid returns 0 when the child exists but has not changed state; a
        // killed and ended child would give its pid instead.
        EXPECT_EQ(::waitpid(child.pid, &status, WNOHANG), 0) << "the new process still runs";
    }
}

TEST(SystemProcessActionsTests, AnotherUsersProcessIsNotPermitted) {
    Child victim;
    // Drop to an unprivileged user in a helper, which then tries the quit.
    const pid_t helper = ::fork();
    // The helper reports by exit code: 0 for the expected refusal, 1 for another action error, 2
    // when the user could not be changed, 3 when the quit went through. It leaves with _exit, so
    // its copy of the victim is not destroyed and does not kill the real one.
    if (helper == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Without root nothing is dropped and the quit runs as the same user.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        try {
            SystemProcessActions(nullptr).quit({victim.pid, victim.start},
                                               ProcessQuitKind::forceQuit);
        } catch (const ProcessActionError& error) {
            ::_exit(error == ProcessActionError::notPermitted() ? 0 : 1);
        }
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(helper, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot change user here";
    }
    // Without root, helper and victim share an owner, so the helper's result says nothing about
    // permission.
    if (::getuid() != 0) {
        GTEST_SKIP() << "the victim is ours; only root can arrange another owner";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SystemProcessActionsTests, RevealShowsTheExecutableOrSaysWhyNot) {
    std::vector<std::string> shown;
    {
        SCOPED_TRACE("a running child shows its executable");
        Child child;
        // The callback stands in for the file manager: it gets the path and returns whether it was
        // taken.
        auto model = ProcessActionsModel::system([&](const std::string& path) {
            shown.push_back(path);
            return true;
        });
        model->reveal({{child.pid, child.start}, "tests"});
        EXPECT_EQ(model->failure(), std::nullopt);
        ASSERT_EQ(shown.size(), 1u);
        // The child was forked without exec, so it runs the same executable as this test, and the
        // path can be compared with our own.
        EXPECT_EQ(shown[0], ProcessControl::executablePath(::getpid(),
                                                           ProcessControl::startTime(::getpid())));
    }
    {
        SCOPED_TRACE("ended");
        Child child;
        const ProcessTarget t{{child.pid, child.start}, "tests"};
        ::kill(child.pid, SIGKILL);
        child.reap();
        auto model = ProcessActionsModel::system([](const std::string&) { return true; });
        // The callback would accept a path, so the message must come from the process being gone.
        model->reveal(t);
        EXPECT_EQ(model->failure(), "\u201Ctests\u201D is no longer running.");
    }
    {
        SCOPED_TRACE("no file manager took it");
        Child child;
        auto model = ProcessActionsModel::system([](const std::string&) { return false; });
        model->reveal({{child.pid, child.start}, "tests"});
        EXPECT_EQ(model->failure(), "Quillmere could not find the file of \u201Ctests\u201D.");
    }
}

}  // namespace
}  // namespace quillmere
