#pragma once

#include "App/Models/ItemContent.h"
#include "App/Models/MenuBarModule.h"

namespace quillmere {

// The invented readings a style preview draws (the settings page, the
// welcome window): one fixed content per module, all of normal status, so a
// preview shows the item's real width and drawing whatever the live values.
struct MenuBarStyleSample {
    static ItemContent sampleContent(MenuBarModule module);
};

}  // namespace quillmere
