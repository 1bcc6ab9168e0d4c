#pragma once

#include "App/MenuBar/TrayHost.h"

namespace quillmere {

// Where a tray puts an item that registers while it shows others.
enum class TrayInsertion {
    append,   // right of the items already shown
    prepend,  // left of them
};

// What a tray does with the items it is given, which decides how the app
// gets ours to stand CPU, Memory, Network, Battery, Sensors from left to
// right. Trays place items in one of three ways:
//
// - by the sequence of their registrations: an item keeps its place until it
//   leaves the tray, and one that registers again (under a new bus name) is a
//   new item, placed at the tray's insertion end. GNOME Shell's AppIndicator
//   extension and lxqt-panel do this, so registering again puts items back in
//   order.
// - by a list of their own that the user edits: xfce4-panel shows the items it
//   knows (its `known-items` setting, kept by the items' Id, reordered in the
//   tray's settings) in that list's order, and puts an item new to the list
//   first. Registering again changes nothing there, so the app never does it
//   to mend the order; it only registers, right to left, the items that are
//   not on the tray, which gives a first launch (an empty list) our order.
// - by their Title: Plasma sorts by Category, then Title, then the newest
//   registration first. Our items all give the application's name as their
//   Title there (their tool tips still name them), so the sequence of
//   registrations decides, as on a tray that prepends.
struct TrayBehaviour {
    TrayInsertion insertion = TrayInsertion::append;
    // The tray keeps its own saved order: no registration to mend ours.
    bool keepsOwnOrder = false;
    // The tray sorts items by Title before anything else.
    bool sortsByTitle = false;

    bool operator==(const TrayBehaviour&) const = default;
};

// Seen with each tray's own panel. Trays we do not know append, as most do.
TrayBehaviour trayBehaviourOf(TrayHost host);

}  // namespace quillmere
