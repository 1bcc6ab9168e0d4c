#include "App/MenuBar/TrayItemOrder.h"

#include <algorithm>
#include <array>

namespace quillmere {

TrayInsertion trayInsertionOf(std::string_view program) {
    // Seen with each tray's own panel: GNOME Shell's AppIndicator extension
    // (inside gnome-shell) and xfce4-panel's systray show a newly registered
    // item first; lxqt-panel and Plasma (whose watcher kded serves) last.
    // xfce4-panel runs the systray in its plugin wrapper, from its own folder.
    static constexpr std::array<std::string_view, 2> prepending{"gnome-shell", "xfce4-panel"};
    static constexpr std::string_view xfcePanelFolder = "/xfce4/panel/";
    const std::size_t slash = program.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? program : program.substr(slash + 1);
    const bool prepends =
        std::find(prepending.begin(), prepending.end(), name) != prepending.end() ||
        (slash != std::string_view::npos &&
         program.substr(0, slash + 1).find(xfcePanelFolder) != std::string_view::npos);
    return prepends ? TrayInsertion::prepend : TrayInsertion::append;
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

std::vector<std::string> trayRegistrations(TrayInsertion side,
                                           const std::vector<std::string>& wanted,
                                           const std::vector<std::string>& onTray) {
    if (side == TrayInsertion::append) {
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
    if (shown) {
        shown_.insert(id);
        return;
    }
    shown_.erase(id);
    leaveTray(id);
    if (outstanding_ == id) {
        // Its connection is closed: no answer will count.
        outstanding_.reset();
    }
}

void TrayItemOrder::trayAppeared(TrayInsertion side) {
    side_ = side;
    onTray_.clear();
    refused_.clear();
    outstanding_.reset();
}

void TrayItemOrder::trayVanished() {
    side_.reset();
    onTray_.clear();
    outstanding_.reset();
}

std::optional<std::string> TrayItemOrder::next() {
    if (!side_ || outstanding_) {
        return std::nullopt;
    }
    const std::vector<std::string> sequence = trayRegistrations(*side_, wanted(), onTray_);
    if (sequence.empty()) {
        return std::nullopt;
    }
    // Only the first: the tray's answer may change what follows (a refusal,
    // an item hidden meanwhile).
    outstanding_ = sequence.front();
    leaveTray(*outstanding_);
    return outstanding_;
}

void TrayItemOrder::answered(const std::string& id, bool accepted) {
    if (outstanding_ != id) {
        return;
    }
    outstanding_.reset();
    if (!accepted) {
        refused_.insert(id);
        return;
    }
    if (*side_ == TrayInsertion::append) {
        onTray_.push_back(id);
    } else {
        onTray_.insert(onTray_.begin(), id);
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
