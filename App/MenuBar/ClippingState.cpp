#include "App/MenuBar/ClippingState.h"

#include "Platform/CountText.h"

namespace quillmere {

ClippingState::Message ClippingState::message() const {
    if (hiddenCount < 1) {
        return {};
    }
    const std::string reason = hasNotch ? "by the notch" : "because the panel is full";
    if (isCompactItem) {
        return {"The Compact Item is hidden " + reason + ".", false};
    }
    const bool one = itemCount == 1;
    const std::string place(forCount(itemCount, "its place", "their place"));
    const std::string fit(forCount(itemCount, "it fits", "they fit"));
    std::string fallbackSentence;
    if (isFallbackActive) {
        fallbackSentence =
            isFallbackHidden
                ? " The Compact Item shown in " + place + " is hidden too."
                : " The Compact Item is shown in " + place + " until " + fit + " again.";
    }
    std::string text;
    if (one) {
        text = "The panel item is hidden " + reason + ".";
    } else if (hiddenCount < itemCount) {
        // The noun follows itemCount but the verb follows hiddenCount: 1 hidden of 3 takes "panel
        // items" with "is".
        text = std::to_string(hiddenCount) + " of " +
               countText(itemCount, "panel item", "panel items") + " " +
               std::string(forCount(hiddenCount, "is", "are")) + " hidden " + reason + ".";
    } else {
        text = "All " + countText(itemCount, "panel item", "panel items") + " are hidden " +
               reason + ".";
    }
    return {text + fallbackSentence, !isFallbackHidden};
}

}  // namespace quillmere
