#pragma once

#include <optional>
#include <string>

namespace quillmere {

// How many of the shown status items the menu bar hides, and why. Starts all
// zero and false.
struct ClippingState {
    // The shown items the count refers to: the visible module items, or 1 for
    // the compact item.
    int itemCount = 0;
    int hiddenCount = 0;
    // The compact item setting is on and the state is about it alone.
    bool isCompactItem = false;
    // The compact item stands in for clipped module items.
    bool isFallbackActive = false;
    // That standing-in compact item is itself clipped.
    bool isFallbackHidden = false;
    // Some visible item lies on a screen with a notch.
    bool hasNotch = false;

    struct Message {
        // The sentence; none when nothing is hidden.
        std::optional<std::string> text;
        // Whether "Use Compact Item" is offered beside it.
        bool offersCompactItem = false;

        friend bool operator==(const Message&, const Message&) = default;
    };

    // What the settings page shows.
    Message message() const;

    friend bool operator==(const ClippingState&, const ClippingState&) = default;
};

}  // namespace quillmere
