/*
 * Builds the menu bar as data and answers two questions about it: how a shortcut is spelled and
 * which letter opens each menu. makeMainMenu appends the menus in display order, and the optional
 * actions decide whether the update item and the Help menu exist at all. shortcutText and
 * titleMnemonics work from the finished data alone, so they can be called at any time after it is
 * built. Nothing here keeps state between calls.
 */
#include "App/Shell/MainMenu.h"

#include <cctype>
#include <set>

#include "App/Desktop/DesktopSection.h"

namespace quillmere {

namespace {

constexpr MenuModifiers command{.command = true};
constexpr MenuModifiers optionCommand{.command = true, .option = true};
constexpr MenuModifiers shiftCommand{.command = true, .shift = true};
constexpr MenuModifiers controlCommand{.command = true, .control = true};

// The modifiers default to command even without a key; that has no effect on the spelled shortcut,
// since shortcutText returns early for an empty key.
MenuEntry item(std::string title, std::string action, std::string key = {},
               MenuModifiers modifiers = command) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.action = std::move(action);
    entry.key = std::move(key);
    entry.modifiers = modifiers;
    return entry;
}

}  // namespace

MainMenuDescription makeMainMenu(const MainMenuActions& actions, bool hasBattery) {
    MainMenuDescription menu;

    // "Hide Others" and "Show All" act on other applications, which an X11 or
    // Wayland client cannot do; they are left out.
    MenuDescription app{"Quillmere", {}};
    app.entries.push_back(item("About Quillmere", "orderFrontStandardAboutPanel:"));
    if (actions.checkForUpdates) {
        app.entries.push_back(item("Check for Updates…", *actions.checkForUpdates));
    }
    app.entries.push_back(MenuEntry::line());
    app.entries.push_back(item("Settings…", actions.settings, ","));
    app.entries.push_back(MenuEntry::line());
    app.entries.push_back(item("Hide Quillmere", "hide:", "h"));
    app.entries.push_back(MenuEntry::line());
    app.entries.push_back(item("Quit Quillmere", "terminate:", "q"));
    menu.menus.push_back(std::move(app));

    menu.menus.push_back({"Edit",
                          {
                              item("Undo", "undo:", "z"),
                              item("Redo", "redo:", "z", shiftCommand),
                              MenuEntry::line(),
                              item("Cut", "cut:", "x"),
                              item("Copy", "copy:", "c"),
                              item("Paste", "paste:", "v"),
                              item("Select All", "selectAll:", "a"),
                          }});

    MenuDescription view{"View", {}};
    view.entries.push_back(item("Command Palette…", actions.commandPalette, "k"));
    MenuEntry withDebug = item("Command Palette…", actions.commandPalette, "k", optionCommand);
    // An alternate replaces the entry before it, so this one has to follow the plain Command
    // Palette entry directly, with no separator between.
    withDebug.alternate = true;
    view.entries.push_back(std::move(withDebug));
    view.entries.push_back(MenuEntry::line());
    // Numbers follow the order of shortcutSections, as the palette's page shortcuts do, so the two
    // agree. The list must stay within nine sections: a tenth would get the two-character key
    // "10".
    int n = 1;
    for (const DesktopSection section : shortcutSections()) {
        MenuEntry entry = item(std::string(displayTitle(section, hasBattery)), actions.section,
                               std::to_string(n++));
        // The section entries share one action, so the raw value is what tells them apart when it
        // runs.
        entry.representedObject = std::string(rawValue(section));
        view.entries.push_back(std::move(entry));
    }
    view.entries.push_back(MenuEntry::line());
    view.entries.push_back(item("Toggle Sidebar", "toggleSidebar:", "s", controlCommand));
    menu.menus.push_back(std::move(view));

    menu.menus.push_back({"Window",
                          {
                              item("Minimize", "performMiniaturize:", "m"),
                              item("Zoom", "performZoom:"),
                              MenuEntry::line(),
                              item("Close", "performClose:", "w"),
                          }});
    // Must equal the title of the menu just added, as the menu is found by its title.
    menu.windowsMenu = "Window";

    if (actions.welcome) {
        menu.menus.push_back({"Help", {item("Welcome to Quillmere", *actions.welcome)}});
        menu.helpMenu = "Help";
    }
    return menu;
}

// Parts come in the fixed order Ctrl, Alt, Shift, key. With command and shift, "z" gives
// "Ctrl+Shift+Z".
std::string shortcutText(const MenuEntry& entry) {
    if (entry.key.empty()) {
        return {};
    }
    std::string text;
    if (entry.modifiers.command) {
        text += "Ctrl+";
    }
    // One test for both, so an entry with option and control together still gets a single "Alt+".
    if (entry.modifiers.option || entry.modifiers.control) {
        text += "Alt+";
    }
    if (entry.modifiers.shift) {
        text += "Shift+";
    }
    for (const char c : entry.key) {
        // toupper is undefined for negative values, hence the cast; a key such as "," comes back
        // unchanged.
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<std::optional<std::size_t>> titleMnemonics(const MainMenuDescription& menu) {
    std::vector<std::optional<std::size_t>> mnemonics;
    std::set<char> taken;
    for (const auto& description : menu.menus) {
        std::optional<std::size_t> mnemonic;
        const std::string& title = description.title;
        // The search stops at the first free letter, so a title claims no more than one.
        for (std::size_t i = 0; i < title.size() && !mnemonic; ++i) {
            const auto c = static_cast<unsigned char>(title[i]);
            // insert tests and claims in one step: its second is false when the letter was taken.
            // After "View" has v, a menu "Volume" gets o, at position 1. Bytes of 0x80 and above
            // are skipped so the position never falls inside a multi-byte character.
            if (c < 0x80 && std::isalpha(c) &&
                taken.insert(static_cast<char>(std::tolower(c))).second) {
                mnemonic = i;
            }
        }
        // Pushed even when absent, which keeps index i here matching menus[i].
        mnemonics.push_back(mnemonic);
    }
    return mnemonics;
}

}  // namespace quillmere
