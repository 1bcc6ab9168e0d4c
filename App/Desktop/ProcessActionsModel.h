#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Foundation/ObservableValue.h"
#include "Providers/ProcessSample.h"

namespace quillmere {

// A process the user acts on: its identity and the name shown for it.
struct ProcessTarget {
    ProcessRowID id;
    std::string name;

    friend bool operator==(const ProcessTarget&, const ProcessTarget&) = default;
};

enum class ProcessQuitKind {
    quit,       // ask the process to finish (SIGTERM)
    forceQuit,  // stop it at once (SIGKILL)
};

enum class ProcessQuitAvailability {
    available,
    quillmere,  // this app itself
    system,     // a part of the system that must not be quit
};

// Why a quit or reveal failed; `message` is the text the page shows.
class ProcessActionError : public std::exception {
public:
    enum class Kind { unavailable, failed, notRunning, notPermitted, appDidNotQuit, notFound };

    static ProcessActionError unavailable(ProcessQuitAvailability why) {
        return {Kind::unavailable, why, 0};
    }
    static ProcessActionError failed(std::int32_t error) {
        return {Kind::failed, ProcessQuitAvailability::available, error};
    }
    static ProcessActionError notRunning() { return of(Kind::notRunning); }
    static ProcessActionError notPermitted() { return of(Kind::notPermitted); }
    static ProcessActionError appDidNotQuit() { return of(Kind::appDidNotQuit); }
    static ProcessActionError notFound() { return of(Kind::notFound); }

    Kind kind() const { return kind_; }
    ProcessQuitAvailability availability() const { return availability_; }
    std::int32_t errorNumber() const { return errno_; }
    std::string message(const std::string& name) const;
    const char* what() const noexcept override { return "process action failed"; }

    friend bool operator==(const ProcessActionError& a, const ProcessActionError& b) {
        return a.kind_ == b.kind_ && a.availability_ == b.availability_ && a.errno_ == b.errno_;
    }

private:
    static ProcessActionError of(Kind kind) {
        return {kind, ProcessQuitAvailability::available, 0};
    }
    ProcessActionError(Kind kind, ProcessQuitAvailability why, std::int32_t error)
        : kind_(kind), availability_(why), errno_(error) {}

    Kind kind_;
    ProcessQuitAvailability availability_;
    std::int32_t errno_;
};

// Does the work of the process actions; both throw ProcessActionError.
class ProcessActionPerforming {
public:
    virtual ~ProcessActionPerforming() = default;
    virtual void quit(const ProcessRowID& id, ProcessQuitKind kind) = 0;
    virtual void reveal(const ProcessRowID& id) = 0;
};

// The confirmation, failure and permission state of the Processes page's
// quit, force quit and reveal. Nothing is quit until the user confirms, the
// permission is checked again at that moment, and every failure ends as the
// `failure` text.
//
// Main thread only.
class ProcessActionsModel {
public:
    // Whether a process is a thread of the kernel, which no signal stops.
    using KernelThread = std::function<bool(const ProcessRowID&)>;

    struct Confirmation {
        ProcessTarget target;
        ProcessQuitKind kind = ProcessQuitKind::quit;

        std::string title() const;
        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };

    ProcessActionsModel(std::shared_ptr<ProcessActionPerforming> performer, std::int32_t ownPID,
                        KernelThread isKernelThread = {});
    // The shipped form: SystemProcessActions revealing through `showFile`,
    // this process's pid and ProcessControl's kernel threads.
    static std::shared_ptr<ProcessActionsModel> system(
        std::function<bool(const std::string&)> showFile);

    const std::optional<Confirmation>& confirmation() const { return confirmation_.get(); }
    ObservableValue<std::optional<Confirmation>>& confirmationValue() { return confirmation_; }
    void setConfirmation(std::optional<Confirmation> value) { confirmation_.set(std::move(value)); }

    const std::optional<std::string>& failure() const { return failure_.get(); }
    ObservableValue<std::optional<std::string>>& failureValue() { return failure_; }
    void setFailure(std::optional<std::string> value) { failure_.set(std::move(value)); }

    ProcessQuitAvailability availability(const ProcessTarget& target) const;
    bool canQuit(const ProcessTarget& target) const {
        return availability(target) == ProcessQuitAvailability::available;
    }
    // Asks for a confirmation, or says at once why the process can't be quit.
    void requestQuit(const ProcessTarget& target, ProcessQuitKind kind);
    // The confirmation's answer: `kind` is the button pressed.
    void perform(const ProcessTarget& target, ProcessQuitKind kind);
    void reveal(const ProcessTarget& target);

private:
    ObservableValue<std::optional<Confirmation>> confirmation_{std::nullopt};
    ObservableValue<std::optional<std::string>> failure_{std::nullopt};
    std::shared_ptr<ProcessActionPerforming> performer_;
    std::int32_t ownPID_;
    KernelThread isKernelThread_;
};

// The real performer: signals through ProcessControl (a fresh identity check
// on a pidfd, so a reused pid is never hit) and shows executables through
// `showFile`, which answers whether a file manager took the request.
class SystemProcessActions final : public ProcessActionPerforming {
public:
    explicit SystemProcessActions(std::function<bool(const std::string&)> showFile)
        : showFile_(std::move(showFile)) {}

    void quit(const ProcessRowID& id, ProcessQuitKind kind) override;
    void reveal(const ProcessRowID& id) override;

private:
    std::function<bool(const std::string&)> showFile_;
};

}  // namespace quillmere
