#include "App/MenuBar/ClippingState.h"

namespace quillmere {

ClippingState::Message ClippingState::message() const {
    if (hiddenCount < 1) {
        return {};
    }
    const std::string reason = hasNotch ? "by the notch" : "because the menu bar is full";
    if (isCompactItem) {
        return {"The Compact Item is hidden " + reason + ".", false};
    }
    const bool one = itemCount == 1;
    const std::string place = one ? "its place" : "their place";
    const std::string fit = one ? "it fits" : "they fit";
    std::string fallbackSentence;
    if (isFallbackActive) {
        fallbackSentence =
            isFallbackHidden
                ? " The Compact Item shown in " + place + " is hidden too."
                : " The Compact Item is shown in " + place + " until " + fit + " again.";
    }
    std::string text;
    if (one) {
        text = "The menu bar item is hidden " + reason + ".";
    } else if (hiddenCount < itemCount) {
        text = std::to_string(hiddenCount) + " of " + std::to_string(itemCount) +
               " menu bar items " + (hiddenCount == 1 ? "is" : "are") + " hidden " + reason + ".";
    } else {
        text = "All " + std::to_string(itemCount) + " menu bar items are hidden " + reason + ".";
    }
    return {text + fallbackSentence, !isFallbackHidden};
}

}  // namespace quillmere
