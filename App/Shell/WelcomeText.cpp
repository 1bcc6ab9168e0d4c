#include "App/Shell/WelcomeText.h"

namespace quillmere::WelcomeText {

// A middle click reaches the item on every tray host; an Alt click only
// where the host reports the modifier. Some panels (GNOME Shell's) open the
// quick menu on a click and pass only a double-click on to the item.
const std::array<Gesture, 3> gestures{{
    {"Click",
     "Opens its popover, with the last minute and more detail. Where a click opens the quick "
     "menu, double-click."},
    {"Middle-click", "Opens that module in the Quillmere window."},
    {"Right-click", "Opens a quick menu: pause, items and styles, Settings, and Quit."},
}};

std::string clippedItemsMessage(int count, bool hasNotch, bool compactEnabled) {
    if (compactEnabled) {
        return "The Compact Item is on: CPU and Memory share one item, which needs less room.";
    }
    std::string message;
    if (count == 1) {
        message +=
            "One of Quillmere's items did not fit in the panel when Quillmere last checked. ";
    } else if (count >= 2) {
        message += std::to_string(count) +
                   " of Quillmere's items did not fit in the panel when Quillmere last checked. ";
    }
    // Panels differ where room runs out: GNOME's top bar hides the items
    // that do not fit, Xfce's tray adds a row. Only a panel that has hidden
    // one of ours is said to hide them.
    if (hasNotch) {
        message += "Your desktop hides items that do not fit beside the camera notch.";
    } else if (count >= 1) {
        message += "Your panel hides items that do not fit.";
    } else {
        message +=
            "Some panels hide items that do not fit, as GNOME's top bar does; others make "
            "room, as Xfce's adds a row.";
    }
    message +=
        " If an item goes missing, use the Compact Item: it combines CPU and Memory into one.";
    return message;
}

}  // namespace quillmere::WelcomeText
