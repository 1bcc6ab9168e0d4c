#pragma once

#include <memory>

#include "App/MenuBar/StatusBarController.h"
#include "App/MenuBar/TrayHostProfile.h"
#include "App/Models/ModuleModels.h"

namespace quillmere {

// The popovers of the status bar as the app shows them: each in a frameless
// window of the kind that `current`'s tray needs when it opens, with the
// module's (or the compact item's) popover view made afresh for every
// showing.
StatusBarController::PopoverFactories statusBarPopovers(
    ModuleModels models, std::shared_ptr<const CurrentTrayHost> current);

}  // namespace quillmere
