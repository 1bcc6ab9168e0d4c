#include "Platform/IniFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Strings = std::vector<std::string>;

// Groups, comments, blanks and line ends, as the desktops' files have them.
TEST(IniFileTests, ValuesAreFoundInTheirGroup) {
    const std::string kdeglobals =
        "# written by KDE\n[General]\nColorScheme=BreezeDark\n\n[Colors:Window]\r\n"
        "BackgroundNormal = 43,47,51\r\n; a comment\n[Colors:View]\nBackgroundNormal=1,2,3\n"
        "not a setting\n[Colors:Window]\nForegroundNormal=252,252,252\n";
    struct Case {
        const char* group;
        const char* key;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"Colors:Window", "BackgroundNormal", "43,47,51"},
        {"Colors:View", "BackgroundNormal", "1,2,3"},
        {"Colors:Window", "ForegroundNormal", "252,252,252"},
        {"General", "BackgroundNormal", std::nullopt},
        {"Colors:Header", "BackgroundNormal", std::nullopt},
        {"", "not a setting", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + "/" + c.key);
        EXPECT_EQ(IniFile::value(kdeglobals, c.group, c.key), c.value);
    }
    EXPECT_EQ(IniFile::value("[General]\ntheme=a\ntheme=b\n", "General", "theme"), "b")
        << "the last line wins";
    EXPECT_EQ(IniFile::value("", "General", "theme"), std::nullopt);
    EXPECT_EQ(IniFile::value("theme=dark", "", "theme"), "dark") << "before any group";
}

// A desktop entry's name in the reader's language, as the entry gives it.
TEST(IniFileTests, LocalisedKeysFollowTheLocale) {
    const std::string entry =
        "[Desktop Entry]\nName=Files\nName[de]=Dateien\nName[de_AT]=Dateien (AT)\n"
        "Name[sr@latin]=Datoteke\nName[sr]=Датотеке\n[Desktop Action new]\nName[fr]=Nouveau\n";
    struct Case {
        const char* locale;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"de_AT.UTF-8", "Dateien (AT)"},
        {"de_DE.UTF-8", "Dateien"},
        {"de", "Dateien"},
        {"sr_RS@latin", "Datoteke"},
        {"sr_RS.UTF-8", "Датотеке"},
        {"fr_FR.UTF-8", "Files"},
        {"C", "Files"},
        {"", "Files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(IniFile::localizedValue(entry, "Desktop Entry", "Name", c.locale), c.name);
    }
    EXPECT_EQ(IniFile::localizedValue(entry, "Desktop Entry", "Icon", "de_DE"), std::nullopt);
}

TEST(IniFileTests, DesktopEntryStringsUndoTheirEscapes) {
    EXPECT_EQ(IniFile::desktopEntryString(R"(a\sb\tc\nd\re\\f\;g)"), "a b\tc\nd\re\\f\\;g");
    EXPECT_EQ(IniFile::desktopEntryString(R"("quoted" stays\)"), "\"quoted\" stays\\");
}

// Values as QSettings writes them (lxqt.conf, lxqt-panel's panel.conf).
TEST(IniFileTests, QSettingsValuesAreReadAsQtWritesThem) {
    struct Case {
        const char* written;
        Strings list;
    };
    const std::vector<Case> cases = {
        {"kvantum", {"kvantum"}},
        {R"("Arc, Dark")", {"Arc, Dark"}},
        {R"(" padded ")", {" padded "}},
        {R"("say \"hi\"")", {R"(say "hi")"}},
        {R"(back\\slash)", {R"(back\slash)"}},
        {R"(tab\there)", {"tab\there"}},
        {R"(caf\xe9)", {"caf\xC3\xA9"}},
        {R"(\101\x42)", {"AB"}},
        {"mainmenu, desktopswitch,statusnotifier", {"mainmenu", "desktopswitch", "statusnotifier"}},
        {R"(a, "b, c", d)", {"a", "b, c", "d"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(IniFile::qsettingsList(c.written), c.list);
    }
    EXPECT_EQ(IniFile::qsettingsString(R"("Arc, Dark")"), "Arc, Dark");
    EXPECT_EQ(IniFile::qsettingsBytes(R"(\0\0\0\x43\x1\xff\xff\x31\x31)"),
              std::string("\0\0\0\x43\x01\xff\xff\x31\x31", 9));
}

}  // namespace
}  // namespace quillmere
