#pragma once

#include "App/MenuBar/PopoverWindowKind.h"
#include "App/MenuBar/StatusBarController.h"
#include "App/Models/ModuleModels.h"

namespace quillmere {

// The popovers of the status bar as the app shows them: each in a frameless
// window of the kind the tray needs, with the module's (or the compact
// item's) popover view made afresh for every showing.
StatusBarController::PopoverFactories statusBarPopovers(ModuleModels models,
                                                        PopoverWindowKind kind);

}  // namespace quillmere
