#pragma once

#include "App/MenuBar/StatusBarController.h"
#include "App/Models/ModuleModels.h"

namespace quillmere {

// The popovers of the status bar as the app shows them: each in a frameless
// popup window, with the module's (or the compact item's) popover view made
// afresh for every showing.
StatusBarController::PopoverFactories statusBarPopovers(ModuleModels models);

}  // namespace quillmere
