/*
 * Checks which background PanelPaletteReader reports for a tray's panel, given the settings and
 * theme files on disk, and that it hears of changes to them. A test points the XDG variables at a
 * temporary folder through DesktopFolders, writes files there if it needs some, and then builds a
 * reader for one tray host. What the reader knows at once is asked with background(); later values
 * come through its callback into `heard`, which the test waits for. DesktopFolders has to come
 * before the reader, or the reader would look into the real user's folders.
 */
#include "App/MenuBar/Qt/PanelPaletteReader.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

// The user's and the system's folders of a desktop, in a folder of the
// test's own; the process's variables are put back afterwards.
class DesktopFolders {
public:
    DesktopFolders() {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
            // qgetenv gives an empty array both for an unset variable and for an empty one, so
            // whether it was set is kept apart. The names are string literals, so the pointers
            // stay valid.
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        fs::create_directories(config());
        fs::create_directories(data());
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config().string()));
        // Replaces the whole search list with one folder, so that the machine's own system-wide
        // settings cannot decide a result. That folder does not exist until a test writes into it.
        qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString((root_.path() / "etc").string()));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(data().string()));
    }
    // The body runs before root_ is destroyed, so the variables have stopped naming the temporary
    // folder by then.
    ~DesktopFolders() {
        for (const Saved& saved : saved_) {
            if (saved.set) {
                qputenv(saved.name, saved.value);
            } else {
                qunsetenv(saved.name);
            }
        }
    }
    fs::path config() const { return root_.path() / "config"; }
    fs::path systemConfig() const { return root_.path() / "etc"; }
    fs::path data() const { return root_.path() / "share"; }

    void write(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        // A new file in the old one's place, as settings dialogs save.
        const fs::path fresh = file.string() + ".new";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file; the rename below therefore moves the complete text into place.
        std::ofstream(fresh) << text;
        fs::rename(fresh, file);
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    TemporaryDirectory root_;
    std::vector<Saved> saved_;
};

// Goes from the system's default to a theme of the user's, back again, and on to a theme without a
// style sheet, with the same reader throughout.
TEST(PanelPaletteReaderTests, AnLxqtPanelFollowsTheThemeChosenInLxqtConf) {
    DesktopFolders folders;
    // The two themes name their colour through different properties, `background` here and
    // `background-color` below, and as rgba() and as hex; both forms have to be understood.
    folders.write(folders.data() / "lxqt/themes/dark/lxqt-panel.qss",
                  "LXQtPanel #BackgroundWidget { background: rgba(0, 0, 0, 50%); }\n");
    folders.write(folders.data() / "lxqt/themes/Clearlooks/lxqt-panel.qss",
                  "LXQtPanel #BackgroundWidget { background-color: #edeceb; }\n");
    // The system's default, as LXQt installs it beside its themes.
    folders.write(folders.data() / "lxqt/lxqt.conf", "[General]\ntheme=Clearlooks\n");

    std::optional<PanelBackground> heard;
    // The callback writes to `heard` by reference, so `heard` is declared first and outlives the
    // reader.
    PanelPaletteReader reader(TrayHost::lxqtPanel,
                              [&](const PanelBackground& background) { heard = background; });
    // The user has no lxqt.conf yet, so the theme comes from the one in the data folder. This
    // first value is there without waiting and is not announced through the callback.
    EXPECT_EQ(reader.background(), PanelBackground::of(Rgba::fromHex(0xEDECEB)));
    EXPECT_FALSE(heard);

    // Neither this file nor its folder existed when the reader was built, so the appearance of a
    // file must be noticed, not just a change to one.
    folders.write(folders.config() / "lxqt/lxqt.conf", "[General]\ntheme=dark\n");
    ASSERT_TRUE(waitUntil([&] { return heard.has_value(); }, 5000));
    EXPECT_EQ(*heard, PanelBackground::of(Rgba::black(0.5)));
    EXPECT_EQ(panelInkFor(*heard).ink, Rgba::white());

    // Without the reset the wait below would end at once on the value of the step before.
    heard.reset();
    folders.write(folders.config() / "lxqt/lxqt.conf", "[General]\ntheme=Clearlooks\n");
    ASSERT_TRUE(waitUntil([&] { return heard.has_value(); }, 5000));
    EXPECT_EQ(panelInkFor(*heard).ink, Rgba::black());

    // A theme that is not installed: nothing known of its panel.
    heard.reset();
    // The user's choice still wins over the system's Clearlooks: the callback is called, with a
    // background that is not known, and there is no fall back to the default theme.
    folders.write(folders.config() / "lxqt/lxqt.conf", "[General]\ntheme=gone\n");
    ASSERT_TRUE(waitUntil([&] { return heard.has_value(); }, 5000));
    EXPECT_FALSE(heard->isKnown());
}

TEST(PanelPaletteReaderTests, APlasmaPanelFollowsTheColourScheme) {
    DesktopFolders folders;
    std::optional<PanelBackground> heard;
    PanelPaletteReader reader(TrayHost::plasma,
                              [&](const PanelBackground& background) { heard = background; });
    EXPECT_EQ(panelInkFor(reader.background()).ink, Rgba::black()) << "Breeze, light";

    // The colour is given in decimal: 42,46,50 is 0x2A, 0x2E, 0x32, hence 0x2A2E32 below.
    folders.write(folders.config() / "kdeglobals",
                  "[General]\nColorScheme=BreezeDark\n\n[Colors:Window]\n"
                  "BackgroundNormal=42,46,50\n");
    ASSERT_TRUE(waitUntil([&] { return heard.has_value(); }, 5000));
    EXPECT_EQ(*heard, PanelBackground::of(Rgba::fromHex(0x2A2E32)));
}

// What else decides an LXQt panel's colour: a theme name QSettings wrote in
// quotes, and lxqt-panel's own background for the panel with the tray,
// which it draws over the theme's.
TEST(PanelPaletteReaderTests, AnLxqtPanelTakesItsOwnBackgroundAndQuotedThemeNames) {
    DesktopFolders folders;
    folders.write(folders.data() / "lxqt/themes/Arc, Dark/lxqt-panel.qss",
                  "LXQtPanel #BackgroundWidget { background-color: #2f343f; }\n");
    // QSettings reads an unquoted comma as a list separator, so this name needs its quotes in the
    // file; they must be gone again when the theme's folder is looked up.
    folders.write(folders.config() / "lxqt/lxqt.conf", "[General]\ntheme=\"Arc, Dark\"\n");
    std::optional<PanelBackground> heard;
    PanelPaletteReader reader(TrayHost::lxqtPanel,
                              [&](const PanelBackground& background) { heard = background; });
    EXPECT_EQ(reader.background(), PanelBackground::of(Rgba::fromHex(0x2F343F)));

    // Panel and tray are linked by name: `panels` lists panel1, whose `plugins` include
    // statusnotifier, a section of that type. The doubled backslashes reach the file as single
    // ones.
    folders.write(folders.config() / "lxqt/panel.conf",
                  "[General]\npanels=panel1\n\n[panel1]\nplugins=mainmenu, statusnotifier\n"
                  "background-color=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\xff\\xff\\xff\\xff"
                  "\\xff\\xff\\0\\0)\nopacity=100\n\n[statusnotifier]\ntype=statusnotifier\n");
    ASSERT_TRUE(waitUntil([&] { return heard.has_value(); }, 5000));
    EXPECT_EQ(*heard, PanelBackground::of(Rgba::white()));
    EXPECT_EQ(panelInkFor(*heard).ink, Rgba::black());
}

// The colour scheme chosen for every user (/etc/xdg/kdeglobals, and the
// rest of XDG_CONFIG_DIRS) holds where the user's own file is silent.
TEST(PanelPaletteReaderTests, APlasmaPanelTakesTheSystemsColourSchemeUnderTheUsers) {
    DesktopFolders folders;
    folders.write(folders.systemConfig() / "kdeglobals",
                  "[Colors:Window]\nBackgroundNormal=42,46,50\n");
    // The user's file exists but has no colours, so the system's must be found by looking up the
    // entry, not by picking the first file that exists.
    folders.write(folders.config() / "kdeglobals", "[General]\nwidgetStyle=Breeze\n");
    // A new reader is built for both checks, with an empty callback, so only the first reading
    // counts here and not the following of changes.
    EXPECT_EQ(PanelPaletteReader(TrayHost::plasma, {}).background(),
              PanelBackground::of(Rgba::fromHex(0x2A2E32)));
    folders.write(folders.config() / "kdeglobals",
                  "[Colors:Window]\nBackgroundNormal=239,240,241\n");
    EXPECT_EQ(PanelPaletteReader(TrayHost::plasma, {}).background(),
              PanelBackground::of(Rgba::fromHex(0xEFF0F1)));
}

TEST(PanelPaletteReaderTests, GnomeShellsTopBarIsDarkAndAnUnknownTrayUnknown) {
    DesktopFolders folders;
    EXPECT_EQ(PanelPaletteReader(TrayHost::gnomeShell, {}).background(), PanelBackground::dark());
    // Off X (these tests run offscreen) no XSETTINGS manager can be asked.
    EXPECT_FALSE(PanelPaletteReader(TrayHost::other, {}).background().isKnown());
}

}  // namespace
}  // namespace quillmere::testing
