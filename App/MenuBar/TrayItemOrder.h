#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Where a tray puts an item that registers while it shows others. Trays
// order items by the sequence of their registrations and nothing else: an
// item keeps its place until it leaves the tray, and one that registers
// again (under a new bus name) is a new item.
enum class TrayInsertion {
    append,   // right of the items already shown (lxqt-panel, Plasma)
    prepend,  // left of them (GNOME Shell's AppIndicator extension, xfce4-panel)
};

// The side of the tray whose StatusNotifierWatcher runs in `program`, the path
// (or only the name) of the watcher owner's executable. The watcher lives in
// the process that shows the items: gnome-shell (GNOME Shell's extension),
// lxqt-panel, and for xfce4-panel the plugin wrapper that runs its systray
// (xfce4/panel/wrapper-2.0); on Plasma kded serves it for plasmashell. Unknown
// programs append, as most trays do.
TrayInsertion trayInsertionOf(std::string_view program);

// The registrations that make a tray show `wanted` (ids, left to right) when
// it now shows `onTray` of our items (left to right). Items that already stand
// in the right order at the fixed end of the tray keep their place (a prefix of
// `wanted` when the tray appends, a suffix when it prepends); every other
// wanted item registers, in the returned sequence, each answered before the
// next. An item in the sequence that is on the tray leaves it first. Items on
// the tray but not wanted are ignored: they leave by being hidden.
std::vector<std::string> trayRegistrations(TrayInsertion side,
                                           const std::vector<std::string>& wanted,
                                           const std::vector<std::string>& onTray);

// The tray's copy of our items, kept in order through launch, items turned off
// and on, refusals and a tray that restarts. It decides; the caller executes
// (takes items off the bus, registers them) and reports the tray's answers.
//
//   order.add("cpu"); order.setShown("cpu", true); ...
//   order.trayAppeared(TrayInsertion::prepend);
//   while (auto id = order.next()) { register *id; later: order.answered(*id, ok); }
//
// One registration is outstanding at a time: `next` gives none until the last
// one was answered, so the tray sees them in sequence even when each item
// talks to it over a bus connection of its own.
class TrayItemOrder {
public:
    // A new item, ranked right of every item added before; not shown.
    void add(const std::string& id);
    // The item is gone for good.
    void remove(const std::string& id);
    // Whether the item should be on the tray. Hiding one takes it off at once:
    // the caller closes its connection, which the tray sees.
    void setShown(const std::string& id, bool shown);

    // A tray took over (the watcher's owner changed); none of our items is on
    // it yet. Items it refused before may try again.
    void trayAppeared(TrayInsertion side);
    // No tray: nothing registers until one appears.
    void trayVanished();

    // The registration to make now, if any; it is outstanding until answered.
    // The item leaves the tray first when it is on it.
    std::optional<std::string> next();
    // The tray's answer to the outstanding registration of `id`. A refused item
    // stays off this tray.
    void answered(const std::string& id, bool accepted);

    bool hasTray() const { return side_.has_value(); }
    const std::optional<std::string>& outstanding() const { return outstanding_; }
    // Our items as the tray shows them, left to right.
    const std::vector<std::string>& onTray() const { return onTray_; }

private:
    std::vector<std::string> wanted() const;
    void leaveTray(const std::string& id);

    std::vector<std::string> ranked_;  // every item, left to right
    std::set<std::string> shown_;
    std::set<std::string> refused_;
    std::optional<TrayInsertion> side_;
    std::vector<std::string> onTray_;
    std::optional<std::string> outstanding_;
};

}  // namespace quillmere
