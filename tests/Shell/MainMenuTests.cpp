/*
 * Checks the menu description that makeMainMenu builds from a set of action names and a battery
 * flag, and the Alt letters that titleMnemonics picks for the menu titles. The rows helper
 * flattens a menu into strings so that order, separators and shortcuts are compared at once. One
 * test pins the complete menu; the others remove an optional action or the battery and look at
 * what changes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainMenu.h"

namespace quillmere {
namespace {

// Filled by position, so the order must match the fields of MainMenuActions. The last two, welcome
// and the update check, are optional; tests that leave them out work on a copy or pass a shorter
// list.
const MainMenuActions fullActions{"showSettings:", "showSection:", "showCommandPalette:",
                                  "showWelcome:", "checkForUpdates:"};

// Each item as "Title|action|shortcut|represented", separators as "-".
std::vector<std::string> rows(const MenuDescription& menu) {
    std::vector<std::string> out;
    for (const auto& entry : menu.entries) {
        // A separator is reduced to its mark, and its other fields are left out of the comparison.
        if (entry.separator) {
            out.emplace_back("-");
            continue;
        }
        // Empty fields keep their bars, so positions stay readable. "Zoom|performZoom:||" has
        // neither shortcut nor represented object, and in "Ctrl+Alt+K||alternate" the empty field
        // is the represented object.
        out.push_back(entry.title + "|" + entry.action + "|" + shortcutText(entry) + "|" +
                      entry.representedObject + (entry.alternate ? "|alternate" : ""));
    }
    return out;
}

// The result points into the given description, which must therefore outlive it; callers keep the
// menu in a variable. Gives nullptr when no menu has the title.
const MenuDescription* find(const MainMenuDescription& menu, const std::string& title) {
    for (const auto& m : menu.menus) {
        if (m.title == title) {
            return &m;
        }
    }
    return nullptr;
}

// The order of the titles is checked first because the row checks below pick the menus by index.
TEST(MainMenuTests, TheWholeMenuWithAnUpdaterAndABattery) {
    const auto menu = makeMainMenu(fullActions, true);
    std::vector<std::string> titles;
    for (const auto& m : menu.menus) {
        titles.push_back(m.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Quillmere", "Edit", "View", "Window", "Help"}));
    // The window and help menus are marked by title, so these values have to match a title in the
    // list above.
    EXPECT_EQ(menu.windowsMenu, "Window");
    EXPECT_EQ(menu.helpMenu, "Help");

    EXPECT_EQ(rows(menu.menus[0]), (std::vector<std::string>{
                                       "About Quillmere|orderFrontStandardAboutPanel:||",
                                       "Check for Updates…|checkForUpdates:||",
                                       "-",
                                       "Settings…|showSettings:|Ctrl+,|",
                                       "-",
                                       "Hide Quillmere|hide:|Ctrl+H|",
                                       "-",
                                       "Quit Quillmere|terminate:|Ctrl+Q|",
                                   }));
    EXPECT_EQ(rows(menu.menus[1]), (std::vector<std::string>{
                                       "Undo|undo:|Ctrl+Z|",
                                       "Redo|redo:|Ctrl+Shift+Z|",
                                       "-",
                                       "Cut|cut:|Ctrl+X|",
                                       "Copy|copy:|Ctrl+C|",
                                       "Paste|paste:|Ctrl+V|",
                                       "Select All|selectAll:|Ctrl+A|",
                                   }));
    // The section items share one action, and the represented object tells it which page to show.
    // The palette is listed twice with the same action, the second time as the alternate with its
    // own shortcut.
    EXPECT_EQ(rows(menu.menus[2]),
              (std::vector<std::string>{
                  "Command Palette…|showCommandPalette:|Ctrl+K|",
                  "Command Palette…|showCommandPalette:|Ctrl+Alt+K||alternate",
                  "-",
                  "Overview|showSection:|Ctrl+1|overview",
                  "CPU|showSection:|Ctrl+2|cpu",
                  "GPU & Neural Engine|showSection:|Ctrl+3|gpu",
                  "Memory|showSection:|Ctrl+4|memory",
                  "Disk|showSection:|Ctrl+5|disk",
                  "Network|showSection:|Ctrl+6|network",
                  "Sensors|showSection:|Ctrl+7|sensors",
                  "Battery & Power|showSection:|Ctrl+8|battery",
                  "Processes|showSection:|Ctrl+9|processes",
                  "-",
                  "Toggle Sidebar|toggleSidebar:|Ctrl+Alt+S|",
              }));
    EXPECT_EQ(rows(menu.menus[3]), (std::vector<std::string>{
                                       "Minimize|performMiniaturize:|Ctrl+M|",
                                       "Zoom|performZoom:||",
                                       "-",
                                       "Close|performClose:|Ctrl+W|",
                                   }));
    EXPECT_EQ(rows(menu.menus[4]),
              (std::vector<std::string>{"Welcome to Quillmere|showWelcome:||"}));
}

TEST(MainMenuTests, OptionalPartsFollowWhatTheAppHas) {
    struct Case {
        const char* name;
        bool updater;
        bool welcome;
        bool hasBattery;
    };
    // Each case takes away exactly one thing, so a difference in the menu can be traced to it.
    for (const Case c : {Case{"no updater", false, true, true},
                         Case{"no welcome action", true, false, true},
                         Case{"no battery", true, true, false}}) {
        SCOPED_TRACE(c.name);
        MainMenuActions actions = fullActions;
        if (!c.updater) {
            actions.checkForUpdates.reset();
        }
        if (!c.welcome) {
            actions.welcome.reset();
        }
        const auto menu = makeMainMenu(actions, c.hasBattery);
        const auto app = rows(menu.menus[0]);
        if (c.updater) {
            EXPECT_EQ(app[1], "Check for Updates…|checkForUpdates:||");
        } else {
            // With no updater the item disappears instead of being disabled, and the separator
            // moves up from index 2 to index 1.
            EXPECT_EQ(app[1], "-") << "the first separator follows About directly";
        }
        // The welcome item is the only row of Help. Without its action the menu would be empty, so
        // the menu goes, and the helpMenu title with it.
        EXPECT_EQ(find(menu, "Help") != nullptr, c.welcome);
        EXPECT_EQ(menu.helpMenu.has_value(), c.welcome);
        const auto view = rows(*find(menu, "View"));
        // Index 10 is two palette rows, one separator and the seven sections from Overview to
        // Sensors. Without a battery just the title changes; the shortcut and the represented
        // object stay, so the item leads to the same page.
        EXPECT_EQ(view[10], c.hasBattery ? "Battery & Power|showSection:|Ctrl+8|battery"
                                         : "Power|showSection:|Ctrl+8|battery");
    }
}

// Nine sections use up Ctrl+1 to Ctrl+9. These three pages have no digit and must not slip into
// the menu through the shared section action.
TEST(MainMenuTests, HistoryInsightsAndSettingsHaveNoViewItem) {
    const auto menu = makeMainMenu(fullActions, true);
    for (const auto& entry : find(menu, "View")->entries) {
        SCOPED_TRACE(entry.title);
        EXPECT_NE(entry.representedObject, "history");
        EXPECT_NE(entry.representedObject, "insights");
        EXPECT_NE(entry.representedObject, "settings");
    }
}

TEST(MainMenuTests, EachMenuTitleGetsAnAltLetterNoOtherMenuHas) {
    using Letters = std::vector<std::optional<std::size_t>>;
    // The expected values are positions within each title, with nullopt for a title that gets no
    // letter.
    struct Case {
        const char* name;
        std::vector<std::string> titles;
        Letters expected;
    };
    // View takes V at 0, so vault moves on to its a at 1, and Vv has nothing left. Positions count
    // bytes: in "1 Über" the digit is 0, the space 1 and the Ü fills 2 and 3, which puts the b at
    // 4.
    const std::vector<Case> cases = {
        // Q, E, V, W, H: each title's first letter.
        {"the app's menus", {"Quillmere", "Edit", "View", "Window", "Help"}, {0, 0, 0, 0, 0}},
        {"a taken first letter passes to the next, whatever its case",
         {"View", "vault", "Vv"},
         {0, 1, std::nullopt}},
        {"only letters, and only ASCII ones", {"1 Über", "Ü"}, {4, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainMenuDescription menu;
        for (const auto& title : c.titles) {
            // The menus stay without entries, since only the titles take part in the choice.
            menu.menus.push_back({title, {}});
        }
        EXPECT_EQ(titleMnemonics(menu), c.expected);
    }
    EXPECT_EQ(titleMnemonics(makeMainMenu(fullActions, true)), (Letters{0, 0, 0, 0, 0}));
    // Three actions leave welcome and the update check unset, so Help is missing and four
    // positions remain.
    EXPECT_EQ(titleMnemonics(makeMainMenu({"s:", "t:", "p:"}, true)), (Letters{0, 0, 0, 0}))
        << "without a Help menu";
}

}  // namespace
}  // namespace quillmere
