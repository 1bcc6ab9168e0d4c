/*
 * Checks how the size of a tray cell is found in the Xfce panel's settings, given as a map from
 * path to text. A plugin's own path holds its kind, and icon-size below it holds the size; only a
 * systray plugin counts. Without a usable size the result is empty, so the caller has to bring its
 * own fallback.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "App/MenuBar/TrayCellSide.h"

namespace quillmere {
namespace {

TEST(TrayCellSideTests, TheFirstTrayPluginsIconSizeIsTheCell) {
    using Settings = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        Settings settings;
        std::optional<int> side;
    };
    // The map sorts by text and so yields plugin-12 before plugin-9; taking its first tray would
    // give 32 instead of 24. A tray without a size is passed over for the next one. The whole text
    // must be a number, so 16px does not count as 16.
    const Case cases[] = {
        {"a tray at 16 pixels",
         {{"/plugins/plugin-1", "systray"}, {"/plugins/plugin-1/icon-size", "16"}},
         16},
        {"no tray", {{"/plugins/plugin-1", "clock"}, {"/plugins/plugin-1/icon-size", "16"}}, {}},
        {"a tray that leaves its cells to the panel", {{"/plugins/plugin-1", "systray"}}, {}},
        // Numbers, not texts, decide which tray comes first.
        {"two trays",
         {{"/plugins/plugin-12", "systray"},
          {"/plugins/plugin-12/icon-size", "32"},
          {"/plugins/plugin-9", "systray"},
          {"/plugins/plugin-9/icon-size", "24"}},
         24},
        {"the first tray without a size",
         {{"/plugins/plugin-1", "systray"},
          {"/plugins/plugin-2", "systray"},
          {"/plugins/plugin-2/icon-size", "22"}},
         22},
        {"a size that is no number",
         {{"/plugins/plugin-1", "systray"}, {"/plugins/plugin-1/icon-size", "16px"}},
         {}},
        {"a size too small", {{"/plugins/plugin-1", "systray"}, {"/plugins/plugin-1/icon-size", "0"}}, {}},
        {"a size too large",
         {{"/plugins/plugin-1", "systray"}, {"/plugins/plugin-1/icon-size", "4096"}},
         {}},
        {"a path that is no plugin's",
         {{"/plugins/plugin-x", "systray"}, {"/plugins/plugin-x/icon-size", "16"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xfceTrayCellSide(c.settings), c.side);
    }
}

}  // namespace
}  // namespace quillmere
