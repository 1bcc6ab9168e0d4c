#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// The app's main menu as plain data, built once at launch and turned into the
// desktop window's menu bar by the Qt side. Items carry an action name, not a
// target: the app's own actions ("showSettings:", "showSection:", ...) go to
// the app delegate, the standard ones to the application, the active window
// or the focused field.
//
// Modifiers are kept as the menu's own chord (command, option, shift,
// control); shortcutText spells them for this desktop: command is Ctrl,
// option-command is Ctrl+Alt, and control-command, too, is Ctrl+Alt (Meta
// would be the desktop shell's Super key).
struct MenuModifiers {
    bool command = false;
    bool option = false;
    bool shift = false;
    bool control = false;
    friend bool operator==(const MenuModifiers&, const MenuModifiers&) = default;
};

struct MenuEntry {
    bool separator = false;
    std::string title;
    std::string action;
    // Lower-case; empty for none.
    std::string key;
    MenuModifiers modifiers;
    // What the action reads back (the section's raw value); empty for none.
    std::string representedObject;
    // Shown in place of the entry before it while Alt is held.
    bool alternate = false;

    static MenuEntry line() { return MenuEntry{.separator = true}; }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct MenuDescription {
    std::string title;
    std::vector<MenuEntry> entries;
    friend bool operator==(const MenuDescription&, const MenuDescription&) = default;
};

struct MainMenuDescription {
    std::vector<MenuDescription> menus;
    // Titles of the application's windows menu and (when present) help menu.
    std::string windowsMenu;
    std::optional<std::string> helpMenu;
};

struct MainMenuActions {
    std::string settings;
    std::string section;
    std::string commandPalette;
    // Without it there is no Help menu.
    std::optional<std::string> welcome;
    // Given only when the app has an updater.
    std::optional<std::string> checkForUpdates;
};

// The View menu opens the sidebar's shortcut sections with Ctrl+1 to Ctrl+9,
// titled as the sidebar titles them ("Power" for the battery section without a
// battery).
MainMenuDescription makeMainMenu(const MainMenuActions& actions, bool hasBattery);

// "Ctrl+,", "Ctrl+Alt+K", "Ctrl+Shift+Z"; empty without a key.
std::string shortcutText(const MenuEntry& entry);

// The letter of each menu's title that opens it with Alt, one per menu in
// order, as a byte position in the title: the title's first ASCII letter
// that no menu before it took, compared without case. None when every
// letter of the title is taken, so no two menus share one.
std::vector<std::optional<std::size_t>> titleMnemonics(const MainMenuDescription& menu);

}  // namespace quillmere
