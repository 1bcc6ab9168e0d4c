#include "App/MenuBar/SystemMenuBarLayout.h"

namespace quillmere {

bool SessionReading::allowsJudging() const {
    if (screenIsLocked == true || onConsole == false) {
        return false;
    }
    // Screens that name no display are skipped; with none left, or every
    // display asleep, nothing can be judged.
    for (const auto& asleep : displaysAsleep) {
        if (asleep == false) {
            return true;
        }
    }
    return false;
}

}  // namespace quillmere
