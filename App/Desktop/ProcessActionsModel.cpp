/*
 * Carries a quit from request to result. requestQuit checks availability and publishes either a
 * confirmation or a failure text; perform takes the user's answer, checks again and hands the work
 * to the performer. SystemProcessActions does that work through ProcessControl and turns its
 * errors into ProcessActionError, which the model catches and words for the page. Processes are
 * identified by pid and start time together, because a pid alone can be reused.
 */
#include "App/Desktop/ProcessActionsModel.h"

#include <unistd.h>

#include <utility>

#include "Platform/SystemErrorText.h"
#include "Providers/ProcessControl.h"

namespace quillmere {
namespace {

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

// A refusal carries no reason of its own here, so the pid decides the wording: this process is
// pointed to its quick menu, another one is called part of the system.
ProcessActionError mapped(const ProcessControlError& error, std::int32_t pid) {
    switch (error.kind()) {
        case ProcessControlError::Kind::refused:
            return ProcessActionError::unavailable(pid == static_cast<std::int32_t>(::getpid())
                                                       ? ProcessQuitAvailability::quillmere
                                                       : ProcessQuitAvailability::system);
        case ProcessControlError::Kind::failed:
            return ProcessActionError::failed(error.errorNumber());
        case ProcessControlError::Kind::notRunning:
            return ProcessActionError::notRunning();
        case ProcessControlError::Kind::notPermitted:
            return ProcessActionError::notPermitted();
    }
    return ProcessActionError::failed(0);
}

}  // namespace

std::string ProcessActionError::message(const std::string& name) const {
    switch (kind_) {
        case Kind::unavailable:
            if (availability_ == ProcessQuitAvailability::quillmere) {
                return "Quit Quillmere from its quick menu in the panel.";
            }
            return quoted(name) + " is part of the system and cannot be quit.";
        case Kind::failed: {
            // What the system said, with its number for whoever looks it up.
            const std::string reason = systemErrorText(errno_);
            // An empty reason also drops its colon. With the reason "No such process" and number 3
            // the text ends ": No such process (error 3).", and without a reason just " (error
            // 3).".
            return "Quillmere could not quit " + quoted(name) +
                   (reason.empty() ? std::string() : ": " + reason) + " (error " +
                   std::to_string(errno_) + ").";
        }
        case Kind::notRunning:
            return quoted(name) + " is no longer running.";
        case Kind::notPermitted:
            return "Quillmere can quit only your own processes, and " + quoted(name) +
                   " belongs to another user.";
        case Kind::appDidNotQuit:
            return quoted(name) + " did not take the request to quit. Force Quit stops it at once.";
        case Kind::notFound:
            return "Quillmere could not find the file of " + quoted(name) + ".";
    }
    return {};
}

std::string ProcessActionsModel::Confirmation::title() const {
    return (kind == ProcessQuitKind::quit ? "Quit " : "Force Quit ") + quoted(target.name) + "?";
}

ProcessActionsModel::ProcessActionsModel(std::shared_ptr<ProcessActionPerforming> performer,
                                         std::int32_t ownPID, KernelThread isKernelThread)
    : performer_(std::move(performer)),
      ownPID_(ownPID),
      isKernelThread_(std::move(isKernelThread)) {}

std::shared_ptr<ProcessActionsModel> ProcessActionsModel::system(
    std::function<bool(const std::string&)> showFile) {
    return std::make_shared<ProcessActionsModel>(
        std::make_shared<SystemProcessActions>(std::move(showFile)),
        static_cast<std::int32_t>(::getpid()),
        [](const ProcessRowID& id) { return ProcessControl::isKernelThread(id.pid, id.start); });
}

ProcessQuitAvailability ProcessActionsModel::availability(const ProcessTarget& target) const {
    // Besides process 1, this stops zero and negative pids, which the kill call reads as groups of
    // processes instead of a single one.
    if (target.id.pid <= 1) {
        return ProcessQuitAvailability::system;
    }
    if (target.id.pid == ownPID_) {
        return ProcessQuitAvailability::quillmere;
    }
    // The function is optional, and calling an empty one would throw std::bad_function_call, so it
    // is tested first. Without it, kernel threads count as available.
    if (isKernelThread_ && isKernelThread_(target.id)) {
        return ProcessQuitAvailability::system;
    }
    return ProcessQuitAvailability::available;
}

void ProcessActionsModel::requestQuit(const ProcessTarget& target, ProcessQuitKind kind) {
    // An earlier failure is cleared first, so its text does not stand beside the new confirmation.
    setFailure(std::nullopt);
    const auto why = availability(target);
    if (why != ProcessQuitAvailability::available) {
        setFailure(ProcessActionError::unavailable(why).message(target.name));
        return;
    }
    setConfirmation(Confirmation{target, kind});
}

void ProcessActionsModel::perform(const ProcessTarget& target, ProcessQuitKind kind) {
    setConfirmation(std::nullopt);
    setFailure(std::nullopt);
    // Time passes between the request and the answer, and perform can also be called without a
    // request, so the permission is worked out afresh before the performer is reached.
    if (!canQuit(target)) {
        return;
    }
    try {
        // A performer has to report trouble as ProcessActionError; an exception of another type
        // passes on to the caller.
        performer_->quit(target.id, kind);
    } catch (const ProcessActionError& error) {
        setFailure(error.message(target.name));
    }
}

// Showing a file stops nothing, so this needs neither a confirmation nor an availability check and
// works for this app's own process too.
void ProcessActionsModel::reveal(const ProcessTarget& target) {
    setFailure(std::nullopt);
    try {
        performer_->reveal(target.id);
    } catch (const ProcessActionError& error) {
        setFailure(error.message(target.name));
    }
}

void SystemProcessActions::quit(const ProcessRowID& id, ProcessQuitKind kind) {
    // Linux has no application-level quit request to prefer over a signal:
    // every process is asked with SIGTERM and stopped with SIGKILL. `send`
    // checks the start time on a pidfd first.
    try {
        ProcessControl::send(
            kind == ProcessQuitKind::forceQuit ? ProcessSignal::kill : ProcessSignal::terminate,
            id.pid, id.start);
    } catch (const ProcessControlError& error) {
        // The pid goes along because mapped needs it to tell this app from the system when the
        // signal was refused.
        throw mapped(error, id.pid);
    }
}

void SystemProcessActions::reveal(const ProcessRowID& id) {
    // Asked before the path, so that a process that has ended is reported as no longer running and
    // not as one whose file is missing.
    if (!ProcessControl::isRunning(id.pid, id.start)) {
        throw ProcessActionError::notRunning();
    }
    // A path it gives names an existing file.
    const auto path = ProcessControl::executablePath(id.pid, id.start);
    if (!path) {
        throw ProcessActionError::notFound();
    }
    // No file manager and no folder opener: the file can't be shown either.
    if (!showFile_ || !showFile_(*path)) {
        // The empty test comes first and short-circuits, so a missing showFile_ is not called.
        throw ProcessActionError::notFound();
    }
}

}  // namespace quillmere
