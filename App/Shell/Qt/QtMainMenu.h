#pragma once

#include <functional>
#include <string>

#include "App/Shell/MainMenu.h"

class QMenuBar;
class QVariant;
class QWidget;

namespace quillmere {

// Turns the main menu's description into a window's QMenuBar: one QMenu per
// menu, titled with its Alt letter, one QAction per item with its shortcut
// and, for the section items, the section's raw value as the action's data.
// F10 in the window opens the first menu. An alternate item (the
// command palette with its debug commands) is no menu row: Qt menus cannot
// swap rows while Alt is held, so it becomes an action of the window that
// only its shortcut reaches.
//
// Triggered actions go to `perform` with the item's action name and data.
// Before a menu opens, each of its actions asks `validate` whether it is
// enabled.
class QtMainMenu {
public:
    using Perform = std::function<void(const std::string& action, const QVariant& data)>;
    using Validate = std::function<bool(const std::string& action)>;

    static void fill(QMenuBar& bar, QWidget& window, const MainMenuDescription& description,
                     Perform perform, Validate validate);

    // Carries out the standard actions on the application, the active
    // window or the focused widget: "terminate:", "hide:", "undo:", "redo:",
    // "cut:", "copy:", "paste:", "selectAll:", "performMiniaturize:",
    // "performZoom:", "performClose:", "orderFrontStandardAboutPanel:".
    // False for any other action.
    static bool performStandardAction(const std::string& action);
};

}  // namespace quillmere
