#pragma once

namespace quillmere {

// The kind of window a status item's popover lives in, chosen by the tray
// that shows the items (TrayHostProfile): the popover must open at the item and close when the
// user goes elsewhere, and the trays differ in what lets it do both.
enum class PopoverWindowKind {
    // A popup that holds pointer and keyboard: it is placed where asked,
    // sees Escape and closes on a click anywhere else, which goes on to what
    // it was aimed at (the next item, a panel's menu button). Every tray on
    // X11 but GNOME Shell's and Plasma's.
    popup,
    // A window that takes the keyboard when shown and closes once it loses
    // it, or on a press outside it that the X server reports (GNOME Shell
    // moves the keyboard for no click on its desktop or top bar; under
    // Wayland those clicks reach no X client at all, unless the popover
    // covers the rest of the desktop while it shows). GNOME Shell's top bar
    // needs it: on Wayland a popup's grab never sees clicks or keys that go
    // to the shell, and on X11 it swallows the first click of the double
    // click that opens an item, so the shell takes the second as a single
    // click and opens its menu. Plasma's tray too,
    // whose own popups switch at once on a click on the next item, and the
    // bars on Sway (a popup's grab sees nothing of Wayland windows there).
    keyWindow,
};

}  // namespace quillmere
