#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quillmere {

// Where a tray puts an item that registers while it shows others.
enum class TrayInsertion {
    append,   // right of the items already shown
    prepend,  // left of them
};

// What a tray does with the items it is given (each tray's is in its
// TrayHostProfile; trays we do not know append, as most do), which decides
// how the app gets ours to stand CPU, Memory, Network, Battery, Sensors from
// left to right. Trays place items in one of three ways:
//
// - by the sequence of their registrations: an item keeps its place until it
//   leaves the tray, and one that registers again (under a new bus name) is a
//   new item, placed at the tray's insertion end. GNOME Shell's AppIndicator
//   extension and lxqt-panel do this (and MATE's notification area, which
//   appends), so registering again puts items back in order.
// - by a list of their own that the user edits: xfce4-panel shows the items it
//   knows (its `known-items` setting, kept by the items' Id, reordered in the
//   tray's settings) in that list's order, and puts an item new to the list
//   first. Registering again changes nothing there, so the app never does it
//   to mend the order. Before an item of ours that the list does not hold yet
//   registers, the app adds its Id to the list at its place among ours
//   (XfceTrayList), never moving an Id already there; where that cannot be
//   done (no xfconfd), the items that are not on the tray register right to
//   left, which gives a first launch (an empty list) our order.
// - by Category, then Title: Plasma sorts every entry of its tray so (seen in
//   Plasma 5.27 under Xvfb): the categories in the order ApplicationStatus,
//   Communications, SystemServices, Hardware, and within one category by
//   Title, from A to Z. Among equal Titles the sequence does not hold: an
//   item registered while the tray runs goes before the others, but a tray
//   that (re)starts with items already registered takes them in another
//   order (five items of one Title registered 1 to 4 came back as 4, 1, 2,
//   3). So our items give each its own Title, the application's name and the
//   module's ("Quillmere CPU"), and the Category the protocol gives for what
//   they show (trayCategoryOf): CPU, Memory and Network the application's
//   status, then Battery and Sensors the state of hardware. Both sort in our
//   order; other programs' entries may stand between the two categories
//   (Plasma's own Hardware entries with Titles before ours do). Registering
//   again changes nothing there.
struct TrayBehaviour {
    TrayInsertion insertion = TrayInsertion::append;
    // The tray keeps its own saved order: no registration to mend ours.
    bool keepsOwnOrder = false;
    // The tray sorts items by Category and Title before anything else: no
    // registration to mend ours either.
    bool sortsByTitle = false;
    // For an item that offers no tool tip, the tray shows its Title and its
    // picture's description as one (xfce4-panel does) or its Title (waybar
    // does): an item that wants no tool tip shown leaves those empty too.
    bool toolTipFromNames = false;
    // The tray reads an item a moment after the item signals a change, and
    // logs an error when the item has left the bus meanwhile (GNOME's
    // extension gathers signals for 200 ms, longer when the shell is busy):
    // an item stays this long after its last signal and the tray's last read
    // before it leaves, and waits for the read a signal asked for
    // (SniStatusItem::setQuietBeforeLeaving).
    std::chrono::milliseconds quietBeforeLeaving{0};

    bool operator==(const TrayBehaviour&) const = default;
};

// The StatusNotifierItem Category of an item of ours, by its id (a module's
// raw value, or "compact"). The protocol's categories say what an item shows:
// the status of an application, of communications, of a system service, or
// the state of hardware "such as battery status". Battery and Sensors show
// hardware (the battery's charge, temperatures and fans); the others the
// readings of the application, as every other tray takes them.
enum class TrayCategory {
    applicationStatus,
    hardware,
};
TrayCategory trayCategoryOf(std::string_view itemId);
// The protocol's name of the category ("ApplicationStatus", "Hardware").
std::string_view trayCategoryName(TrayCategory category);

// The application's name, which a tray that sorts by Title puts first in
// every Title of ours.
inline constexpr std::string_view trayApplicationName = "Quillmere";

// The Title an item whose own title is `ownTitle` ("CPU") gives a tray of
// `behaviour`: on a tray that sorts by Title and lists entries of every
// program together (Plasma's), the application's name and the item's
// ("Quillmere CPU"); elsewhere the item's own.
std::string trayTitle(const TrayBehaviour& behaviour, std::string_view ownTitle);

}  // namespace quillmere
