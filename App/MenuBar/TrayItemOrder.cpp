#include "App/MenuBar/TrayItemOrder.h"

#include <algorithm>
#include <array>

namespace quillmere {

TrayAnswer trayAnswerOfError(std::string_view errorName) {
    // QtDBus gives NoReply when its own timeout (25 s) runs out, and the bus
    // daemon gives it when the watcher leaves the bus before it answered;
    // Timeout and TimedOut are the bus's own names for an expired call.
    static constexpr std::array<std::string_view, 3> unanswered{
        "org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
        "org.freedesktop.DBus.Error.TimedOut"};
    return std::find(unanswered.begin(), unanswered.end(), errorName) != unanswered.end()
               ? TrayAnswer::noAnswer
               : TrayAnswer::refused;
}

namespace {

// How many items of `wanted`, taken from its first one on, the tray already
// shows in that order.
std::size_t inOrderFromStart(const std::vector<std::string>& wanted,
                             const std::vector<std::string>& onTray) {
    std::size_t kept = 0;
    std::size_t place = 0;  // in onTray, after the last kept item
    for (const std::string& id : wanted) {
        const auto found =
            std::find(onTray.begin() + static_cast<std::ptrdiff_t>(place), onTray.end(), id);
        if (found == onTray.end()) {
            break;
        }
        place = static_cast<std::size_t>(found - onTray.begin()) + 1;
        ++kept;
    }
    return kept;
}

}  // namespace

std::vector<std::string> trayRegistrations(const TrayBehaviour& behaviour,
                                           const std::vector<std::string>& wanted,
                                           const std::vector<std::string>& onTray) {
    if (behaviour.keepsOwnOrder || behaviour.sortsByTitle) {
        // The tray places the items itself; where it puts those it does not
        // know first, the missing ones registering right to left end up in
        // our order.
        std::vector<std::string> missing;
        for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) {
            if (std::find(onTray.begin(), onTray.end(), *it) == onTray.end()) {
                missing.push_back(*it);
            }
        }
        return missing;
    }
    if (behaviour.insertion == TrayInsertion::append) {
        // New items land right: keep the leading run, register the rest
        // left to right.
        const std::size_t kept = inOrderFromStart(wanted, onTray);
        return {wanted.begin() + static_cast<std::ptrdiff_t>(kept), wanted.end()};
    }
    // New items land left: the mirror image. Keep the trailing run, register
    // the rest right to left.
    const std::vector<std::string> wantedReversed(wanted.rbegin(), wanted.rend());
    const std::vector<std::string> onTrayReversed(onTray.rbegin(), onTray.rend());
    const std::size_t kept = inOrderFromStart(wantedReversed, onTrayReversed);
    return {wantedReversed.begin() + static_cast<std::ptrdiff_t>(kept), wantedReversed.end()};
}

void TrayItemOrder::add(const std::string& id) {
    if (std::find(ranked_.begin(), ranked_.end(), id) == ranked_.end()) {
        ranked_.push_back(id);
    }
}

void TrayItemOrder::remove(const std::string& id) {
    setShown(id, false);
    ranked_.erase(std::remove(ranked_.begin(), ranked_.end(), id), ranked_.end());
    refused_.erase(id);
}

void TrayItemOrder::setShown(const std::string& id, bool shown) {
    const bool wasShown = shown_.count(id) != 0;
    if (shown == wasShown) {
        return;
    }
    // Turned off or on by the user: an earlier refusal is forgotten, and so
    // are the waits of registrations that went unanswered.
    refused_.erase(id);
    retries_.erase(id);
    if (shown) {
        shown_.insert(id);
        return;
    }
    shown_.erase(id);
    leaveTray(id);
    // Its connection is closed: no answer will count.
    forget(id);
}

void TrayItemOrder::trayAppeared(const TrayBehaviour& behaviour) {
    behaviour_ = behaviour;
    onTray_.clear();
    refused_.clear();
    retries_.clear();
    outstanding_.clear();
    gate_.reset();
}

void TrayItemOrder::trayVanished() {
    behaviour_.reset();
    onTray_.clear();
    outstanding_.clear();
    gate_.reset();
}

std::optional<std::string> TrayItemOrder::next(Duration now) {
    releaseGate(now);
    if (!behaviour_ || gate_) {
        return std::nullopt;
    }
    // Only the first: the tray's answer may change what follows (a refusal,
    // an item hidden meanwhile). Items still waiting for an answer are not
    // registered twice, and while any is, items on the tray stay where they
    // are: its answer puts it at the tray's end, and the order is mended once
    // every answer is in.
    // An item that waits to try again after an unanswered registration
    // counts as waiting for an answer.
    const std::vector<std::string> sequence = trayRegistrations(*behaviour_, wanted(), onTray_);
    const bool anyHeld = std::any_of(sequence.begin(), sequence.end(),
                                     [&](const std::string& id) { return isHeld(id, now); });
    for (const std::string& id : sequence) {
        const bool waiting =
            isHeld(id, now) ||
            std::any_of(outstanding_.begin(), outstanding_.end(),
                        [&](const Registration& registration) { return registration.id == id; });
        const bool placed = std::find(onTray_.begin(), onTray_.end(), id) != onTray_.end();
        if (waiting || (placed && (!outstanding_.empty() || anyHeld))) {
            continue;
        }
        leaveTray(id);
        Registration registration;
        registration.id = id;
        registration.sent = now;
        outstanding_.push_back(registration);
        gate_ = registration;
        return id;
    }
    return std::nullopt;
}

void TrayItemOrder::answered(const std::string& id, TrayAnswer answer, Duration now) {
    const auto found =
        std::find_if(outstanding_.begin(), outstanding_.end(),
                     [&](const Registration& registration) { return registration.id == id; });
    if (found == outstanding_.end()) {
        return;  // not asked, or asked of a tray since gone
    }
    outstanding_.erase(found);
    const bool awaitedOne = gate_ && gate_->id == id;
    switch (answer) {
        case TrayAnswer::accepted:
            retries_.erase(id);
            place(id);
            if (awaitedOne) {
                gate_->answeredAt = now;
            }
            return;
        case TrayAnswer::refused:
            refused_.insert(id);
            break;
        case TrayAnswer::noAnswer: {
            // Still wanted and not on the tray: `next` makes it again, after
            // a wait that doubles each time.
            Retry& retry = retries_[id];
            ++retry.unanswered;
            Duration wait = retryWait_;
            for (int i = 1; i < retry.unanswered && wait < longestRetryWait_; ++i) {
                wait *= 2;
            }
            retry.notBefore = now + std::min(wait, longestRetryWait_);
            break;
        }
    }
    if (awaitedOne) {
        gate_.reset();
    }
}

void TrayItemOrder::read(const std::string& id) {
    if (gate_ && gate_->id == id) {
        gate_->read = true;
    }
}

std::optional<Duration> TrayItemOrder::wakeAt() const {
    if (!gate_) {
        // The first item that may try again; one that already has is waiting
        // for its answer.
        std::optional<Duration> earliest;
        for (const std::string& id : wanted()) {
            const bool waiting = std::any_of(
                outstanding_.begin(), outstanding_.end(),
                [&](const Registration& registration) { return registration.id == id; });
            if (const auto found = retries_.find(id); found != retries_.end() && !waiting) {
                earliest =
                    std::min(earliest.value_or(found->second.notBefore), found->second.notBefore);
            }
        }
        return behaviour_ ? earliest : std::nullopt;
    }
    if (!gate_->answeredAt) {
        return gate_->sent + answerWait_;
    }
    return gate_->read ? *gate_->answeredAt : *gate_->answeredAt + readWait_;
}

std::vector<std::string> TrayItemOrder::outstanding() const {
    std::vector<std::string> ids;
    for (const Registration& registration : outstanding_) {
        ids.push_back(registration.id);
    }
    return ids;
}

int TrayItemOrder::unanswered(const std::string& id) const {
    const auto found = retries_.find(id);
    return found == retries_.end() ? 0 : found->second.unanswered;
}

std::optional<Duration> TrayItemOrder::retryAt(const std::string& id) const {
    const auto found = retries_.find(id);
    return found == retries_.end() ? std::nullopt
                                   : std::optional<Duration>(found->second.notBefore);
}

bool TrayItemOrder::isHeld(const std::string& id, Duration now) const {
    const auto found = retries_.find(id);
    return found != retries_.end() && now < found->second.notBefore;
}

std::optional<std::string> TrayItemOrder::awaited() const {
    if (!gate_) {
        return std::nullopt;
    }
    return gate_->id;
}

void TrayItemOrder::releaseGate(Duration now) {
    if (!gate_) {
        return;
    }
    const bool free = gate_->answeredAt ? gate_->read || now >= *gate_->answeredAt + readWait_
                                        : now >= gate_->sent + answerWait_;
    if (free) {
        gate_.reset();
    }
}

void TrayItemOrder::place(const std::string& id) {
    if (behaviour_->sortsByTitle) {
        // Sorted into our order: right of every item ranked before it.
        const auto rank = [this](const std::string& item) {
            return std::find(ranked_.begin(), ranked_.end(), item) - ranked_.begin();
        };
        const auto at = std::find_if(onTray_.begin(), onTray_.end(),
                                     [&](const std::string& shown) { return rank(shown) > rank(id); });
        onTray_.insert(at, id);
        return;
    }
    if (behaviour_->insertion == TrayInsertion::append) {
        onTray_.push_back(id);
    } else {
        onTray_.insert(onTray_.begin(), id);
    }
}

void TrayItemOrder::forget(const std::string& id) {
    outstanding_.erase(
        std::remove_if(outstanding_.begin(), outstanding_.end(),
                       [&](const Registration& registration) { return registration.id == id; }),
        outstanding_.end());
    if (gate_ && gate_->id == id) {
        gate_.reset();
    }
}

std::vector<std::string> TrayItemOrder::wanted() const {
    std::vector<std::string> result;
    for (const std::string& id : ranked_) {
        if (shown_.count(id) != 0 && refused_.count(id) == 0) {
            result.push_back(id);
        }
    }
    return result;
}

void TrayItemOrder::leaveTray(const std::string& id) {
    onTray_.erase(std::remove(onTray_.begin(), onTray_.end(), id), onTray_.end());
}

}  // namespace quillmere
