#pragma once

#include <array>
#include <string>

namespace quillmere {

// The welcome window's texts that are built by rule: what the gestures on a
// tray item do, and the notice about items the panel hides.
namespace WelcomeText {

struct Gesture {
    std::string gesture;
    std::string result;

    friend bool operator==(const Gesture&, const Gesture&) = default;
};

// The gestures the tray hosts deliver to an item, in the order the window
// lists them. Items cannot be moved by dragging them here (the panel orders
// them), so there is no drag row.
extern const std::array<Gesture, 3> gestures;

// The hidden-items notice for `count` hidden items.
std::string clippedItemsMessage(int count, bool hasNotch, bool compactEnabled);

}  // namespace WelcomeText

}  // namespace quillmere
