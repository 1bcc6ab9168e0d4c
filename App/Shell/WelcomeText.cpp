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
        message += "One of Quillmere's items did not fit in the menu bar when Quillmere last checked. ";
    } else if (count >= 2) {
        message += std::to_string(count) +
                   " of Quillmere's items did not fit in the menu bar when Quillmere last checked. ";
    }
    message += "Your desktop hides items that do not fit ";
    message += hasNotch ? "beside the camera notch" : "in the menu bar";
    message += ".";
    message += " If an item goes missing, use the Compact Item: it combines CPU and Memory into one.";
    return message;
}

}  // namespace quillmere::WelcomeText
