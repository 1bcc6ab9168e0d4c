#pragma once

#include <vector>

#include "App/MenuBar/MenuBarClipping.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/MenuBarModule.h"

namespace quillmere {

// How the settings page, the command palette and the welcome window drive
// the menu bar. Main thread only.
class MenuBarControlling {
public:
    virtual ~MenuBarControlling() = default;
    // The modules this machine can show, in order (battery only with one).
    virtual std::vector<MenuBarModule> modules() const = 0;
    virtual void setEnabled(bool enabled, MenuBarModule module) = 0;
    // A style the module does not support is ignored.
    virtual void setStyle(ItemStyle style, MenuBarModule module) = 0;
    virtual void setCompactEnabled(bool enabled) = 0;
    virtual bool paused() const = 0;
    virtual void setPaused(bool paused) = 0;
    virtual MenuBarClipping& clipping() = 0;
    // How this panel shows the items, for previews of them.
    virtual StatusItemPresentation itemPresentation() const { return StatusItemPresentation::wide; }
};

}  // namespace quillmere
