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
        // A \x that no hex digit follows stands for nothing.
        {R"(a\xyz)", {"ayz"}},
        {R"(a\x)", {"a"}},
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

// lxqt-panel writes every character above U+007E as "\x" escapes of its
// UTF-16 code units; Qt reads an escape as one unit, so a character beyond
// U+FFFF is a pair of escapes. What Qt makes of each value here was read
// back through QSettings itself: a pair is one character, a unit without its
// partner cannot be written as UTF-8 and becomes U+FFFD (as Qt's conversion
// to the locale's UTF-8 for a file name has it), and an escape keeps only
// its last 16 bits.
TEST(IniFileTests, QSettingsEscapesAreUtf16CodeUnits) {
    const std::string grinning = "\xF0\x9F\x98\x80";  // U+1F600
    const std::string replacement = "\xEF\xBF\xBD";   // U+FFFD
    struct Case {
        const char* written;
        std::string read;
    };
    const std::vector<Case> cases = {
        {R"(\xd83d\xde00)", grinning},
        {R"(Theme \xd83d\xde00 Dark)", "Theme " + grinning + " Dark"},
        // Quotes add no character, so the pair still meets.
        {R"("\xd83d"\xde00)", grinning},
        {R"(\xe9\x20ac)", "\xC3\xA9\xE2\x82\xAC"},
        {R"(a\xd83d)", "a" + replacement},
        {R"(\xd83d b)", replacement + " b"},
        {R"(\xde00\xd83d)", replacement + replacement},
        {R"(\xd83d\xd83d\xde00)", replacement + grinning},
        {R"(\xde00)", replacement},
        // 0o154101 is 0xD841, a high surrogate alone.
        {R"(\154101)", replacement},
        // Qt keeps the last 16 bits of a longer escape: 0x1F600 is U+F600.
        {R"(\x1f600)", "\xEF\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(IniFile::qsettingsString(c.written), c.read);
    }
    // A list item ends a character: the halves of a pair in two items are
    // both alone.
    EXPECT_EQ(IniFile::qsettingsList(R"(\xd83d, \xde00)"), (Strings{replacement, replacement}));
}

}  // namespace
}  // namespace quillmere
