/*
 * Follows a panel's colour from desktop settings to the ink drawn on it. The palette tests hand
 * the parsers text or bytes as XSETTINGS managers, GTK, LXQt and Plasma hold them, and compare the
 * PanelBackground that comes out: possible colours, plain light or dark, or unknown. The ink tests
 * give such backgrounds to panelInkFor and check the ink, its appearance and whether it gets a
 * halo. Unknown is a result of its own, since it leads to the outlined ink.
 */
#include "App/MenuBar/PanelInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/PanelPalette.h"
#include "DesignSystem/ColorContrast.h"

namespace quillmere {
namespace {

using namespace PanelPalette;

// --- The ink for a panel ---

TEST(PanelInkTests, TheInkStandsOutOnEveryColourThePanelMayShow) {
    struct Case {
        const char* name;
        PanelBackground background;
        Rgba ink;
        bool halo;
    };
    // The two translucent rows differ in how much shows through. Black at alpha 0.5 ranges from
    // black, where black ink is lost, to mid grey, where white falls below 4:1. Grey 0.16 at alpha
    // 0.95 ranges from 0.152 over black to 0.202 over white, dark enough at both ends for plain
    // white.
    const Case cases[] = {
        {"black (LXQt's dark theme seen without a compositor)", PanelBackground::of(Rgba::black()),
         Rgba::white(), false},
        {"Adwaita's light panel", PanelBackground::of(Rgba::fromHex(0xF6F5F4)), Rgba::black(),
         false},
        {"Breeze Dark", PanelBackground::of(Rgba::fromHex(0x2A2E32)), Rgba::white(), false},
        {"Clearlooks", PanelBackground::of(Rgba::fromHex(0xEDECEB)), Rgba::black(), false},
        // Mid grey: black reads better (5.3:1 against 3.9:1).
        {"mid grey", PanelBackground::of(Rgba::fromHex(0x808080)), Rgba::black(), false},
        {"a light gradient",
         PanelBackground::ofEach({Rgba::fromHex(0xEFEFEF), Rgba::fromHex(0xC0C0C0)}), Rgba::black(),
         false},
        {"a light theme known by name", PanelBackground::light(), Rgba::black(), false},
        {"a dark theme known by name", PanelBackground::dark(), Rgba::white(), false},
        // Translucent black may lie over anything: no single ink is safe.
        {"half-transparent black", PanelBackground::of(Rgba::black(0.5)), Rgba::white(), true},
        {"nearly opaque dark grey", PanelBackground::of(Rgba{0.16, 0.16, 0.16, 0.95}),
         Rgba::white(), false},
        {"nothing known", PanelBackground::unknown(), Rgba::white(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelInk ink = panelInkFor(c.background);
        EXPECT_EQ(ink.ink, c.ink);
        EXPECT_EQ(ink.halo.has_value(), c.halo);
        EXPECT_EQ(ink.appearance.isDark(), c.ink == Rgba::white());
        // An outlined ink is exempt, as alone it may fall under the minimum on some panels; the
        // rest must reach it with one colour.
        if (!c.halo) {
            EXPECT_GE(leastContrast(ink.ink, c.background), PanelInk::minimumContrast);
        }
    }
}

// Without a reading the value is light with a dark outline: on any panel
// one of the two stands at 4.5:1 or more, and they stand apart.
TEST(PanelInkTests, AnOutlinedInkReadsOnLightAndDarkPanelsAlike) {
    const PanelInk ink = panelInkFor(PanelBackground::unknown());
    ASSERT_TRUE(ink.halo);
    // 21 is the top of the WCAG scale, (1 + 0.05) / (0 + 0.05), reached by pure white against pure
    // black.
    EXPECT_DOUBLE_EQ(contrastRatio(ink.ink, *ink.halo), 21);
    for (std::uint32_t grey = 0; grey <= 0xFF; grey += 0x11) {
        const Rgba panel = Rgba::fromHex(grey * 0x010101);
        SCOPED_TRACE(panel.hexText());
        // The product of the two ratios is 21 for a panel of any luminance, so the better one is
        // lowest where both equal the square root of 21, about 4.58. That leaves little room above
        // 4.5: a greyer ink or halo could fail on a middle grey.
        EXPECT_GE(std::max(contrastRatio(ink.ink, panel), contrastRatio(*ink.halo, panel)),
                  PanelInk::minimumContrast);
    }
}

// A translucent colour becomes two opaque ones, its blend over black first and over white second.
// For red at alpha 0.5 the red channel is 0.5, then 0.5 + 0.5 = 1, while green and blue go from 0
// to 0.5.
TEST(PanelInkTests, ATranslucentPanelMayBeSeenOverBlackOrOverWhite) {
    const PanelBackground background = PanelBackground::of(Rgba{1, 0, 0, 0.5});
    ASSERT_EQ(background.colours.size(), 2U);
    EXPECT_EQ(background.colours[0], (Rgba{0.5, 0, 0, 1}));
    EXPECT_EQ(background.colours[1], (Rgba{1, 0.5, 0.5, 1}));
    // A channel that is not a number makes the background unknown, as comparisons with NaN could
    // not choose an ink.
    EXPECT_FALSE(PanelBackground::of(Rgba{NAN, 0, 0, 1}).isKnown());
}

// --- XSETTINGS ---

// Settings as an XSETTINGS manager writes them.
class XSettingsWriter {
public:
    // Starts the block with a 12-byte header: byte-order mark, three unused bytes, serial and
    // number of settings. The number is written as 0 and its offset kept, because added() fills it
    // in later.
    explicit XSettingsWriter(bool bigEndian = false) : bigEndian_(bigEndian) {
        data_.push_back(bigEndian ? 'B' : 'l');
        data_.append(3, '\0');
        number(7, 4);  // serial
        countAt_ = data_.size();
        number(0, 4);
    }
    // The length written leaves out the padding, so a reader has to round it up to find the next
    // setting: elementary has length 10 and takes 12 bytes.
    XSettingsWriter& string(const std::string& name, const std::string& value) {
        header(1, name);
        number(static_cast<std::uint32_t>(value.size()), 4);
        data_ += value;
        pad();
        return added();
    }
    XSettingsWriter& integer(const std::string& name, std::uint32_t value) {
        header(0, name);
        number(value, 4);
        return added();
    }
    XSettingsWriter& colour(const std::string& name) {
        header(2, name);
        data_.append(8, '\x7f');
        return added();
    }
    std::string data() const { return data_; }

private:
    // Writes the part the three types share: type, spare byte, name length in two bytes, padded
    // name and change serial. Net/ThemeName has 13 characters, padded to 16, so its header takes 4
    // + 16 + 4 = 24 bytes.
    void header(std::uint8_t type, const std::string& name) {
        data_.push_back(static_cast<char>(type));
        data_.push_back('\0');
        number(static_cast<std::uint32_t>(name.size()), 2);
        data_ += name;
        pad();
        number(0, 4);  // last change
    }
    // Overwrites the count in place, four bytes for four, so nothing behind it moves. number()
    // cannot do this, as it appends at the end.
    XSettingsWriter& added() {
        ++count_;
        std::string counted;
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian_ ? (3 - i) * 8 : i * 8;
            counted.push_back(static_cast<char>((count_ >> shift) & 0xFF));
        }
        data_.replace(countAt_, 4, counted);
        return *this;
    }
    // Appends the low bytes of value in the chosen order. For 400, which is 0x190, they are 90 01
    // 00 00 with the least significant first and 00 00 01 90 the other way round.
    void number(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = bigEndian_ ? (size - 1 - i) * 8 : i * 8;
            data_.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    void pad() {
        while (data_.size() % 4 != 0) {
            data_.push_back('\0');
        }
    }

    bool bigEndian_;
    std::string data_;
    std::size_t countAt_ = 0;
    std::uint32_t count_ = 0;
};

TEST(PanelPaletteTests, TheThemeNameIsReadFromXSettingsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MSB first" : "LSB first");
        // The theme name comes last, so the reader must step over an integer, a colour and a
        // padded string to reach it. Net/IconThemeName also contains ThemeName and would catch a
        // match on part of a name.
        const std::string data = XSettingsWriter(bigEndian)
                                     .integer("Net/DoubleClickTime", 400)
                                     .colour("Gtk/Colour")
                                     .string("Net/IconThemeName", "elementary")
                                     .string("Net/ThemeName", "Adwaita-dark")
                                     .data();
        EXPECT_EQ(xsettingsString(data, "Net/ThemeName"), "Adwaita-dark");
        EXPECT_EQ(xsettingsString(data, "Net/IconThemeName"), "elementary");
        EXPECT_EQ(xsettingsString(data, "Net/CursorThemeName"), std::nullopt);
        // An integer is no string.
        EXPECT_EQ(xsettingsString(data, "Net/DoubleClickTime"), std::nullopt);
    }
}

TEST(PanelPaletteTests, CutShortOrMalformedXSettingsGiveNoTheme) {
    const std::string whole = XSettingsWriter().string("Net/ThemeName", "Adwaita-dark").data();
    // The 12 characters of the value need no padding, so its last one is also the last byte of the
    // block. A shorter prefix therefore cuts something needed, and no partial name may come out.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        EXPECT_EQ(xsettingsString(whole.substr(0, length), "Net/ThemeName"), std::nullopt)
            << "cut at " << length;
    }
    std::string unknownOrder = whole;
    unknownOrder[0] = 'x';
    EXPECT_EQ(xsettingsString(unknownOrder, "Net/ThemeName"), std::nullopt);
    std::string unknownType = whole;
    // Offset 12 is the type byte of the first setting, right behind the header. The size of an
    // unknown type is not known, so the reader cannot skip it either.
    unknownType[12] = 9;
    EXPECT_EQ(xsettingsString(unknownType, "Net/ThemeName"), std::nullopt);
    // A count larger than what follows.
    std::string overcounted = whole;
    // Offset 8 is the low byte of the count, as this block has the least significant byte first.
    // Asking for an absent name drives the reader past the one real setting to where the data
    // ends.
    overcounted[8] = 5;
    EXPECT_EQ(xsettingsString(overcounted, "Net/Other"), std::nullopt);
}

// --- GTK themes ---

TEST(PanelPaletteTests, AGtkPanelIsLightOrDarkByItsThemesName) {
    struct Case {
        const char* theme;
        bool preferDark;
        PanelBackground expected;
    };
    // BlackMATE and HighContrastInverse are dark without the word dark in them, so they must be
    // recognised by name. A name that tells nothing is unknown and not light, because a wrong
    // guess would give unreadable ink, while unknown gives outlined ink.
    const Case cases[] = {
        {"Adwaita", false, PanelBackground::light()},
        {"Adwaita-dark", false, PanelBackground::dark()},
        {"Adwaita", true, PanelBackground::dark()},  // Xfce's panel dark mode
        {"Greybird-dark", false, PanelBackground::dark()},
        {"Arc-Dark", false, PanelBackground::dark()},
        {"BlackMATE", false, PanelBackground::dark()},
        {"HighContrastInverse", false, PanelBackground::dark()},
        {"Menta", false, PanelBackground::light()},
        // Raleigh has no dark variant: dark mode keeps its light panel.
        {"Raleigh", true, PanelBackground::light()},
        {"", false, PanelBackground::light()},  // GTK's default, Adwaita
        {"SomeoneElsesTheme", false, PanelBackground::unknown()},
        // "dark" must be a word of the name, and not followed by "light".
        {"Mint-Y-Dark-Aqua", false, PanelBackground::dark()},
        {"Nordic-darker", false, PanelBackground::dark()},
        {"darkling-light", false, PanelBackground::unknown()},
        {"Darkroom", false, PanelBackground::unknown()},
        {"Yaru-dark-light", false, PanelBackground::unknown()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + (c.preferDark ? " in dark mode" : ""));
        EXPECT_EQ(gtkPanelBackground(c.theme, c.preferDark), c.expected);
    }
}

// GTK_THEME has the form name:variant. The variant must not stay in the name, or Adwaita:dark
// would not be recognised as Adwaita.
TEST(PanelPaletteTests, GtkThemeNamesTheThemeAndItsVariant) {
    EXPECT_EQ(gtkThemeOfVariable("Adwaita:dark").name, "Adwaita");
    EXPECT_TRUE(gtkThemeOfVariable("Adwaita:dark").dark);
    EXPECT_FALSE(gtkThemeOfVariable("Adwaita").dark);
    EXPECT_EQ(gtkThemeOfVariable("Adwaita").name, "Adwaita");
}

// --- LXQt themes ---

TEST(PanelPaletteTests, StyleSheetColoursAreReadAsQtWritesThem) {
    struct Case {
        const char* text;
        std::optional<Rgba> colour;
    };
    // Qt puts alpha first in eight-digit colours, so #80000000 is black at 128/255. In rgba()
    // alpha comes as a percentage, a number up to 255 or a fraction: 50%, 128 and 0.25 give 0.5,
    // 128/255 and 0.25. Wrong digits or too few channels give no colour at all.
    const Case cases[] = {
        {"#edeceb", Rgba::fromHex(0xEDECEB)},
        {"#EEE", Rgba::fromHex(0xEEEEEE)},
        {"#80000000", Rgba::black(128 / 255.0)},
        {"rgb(40, 40, 40)", Rgba::fromHex(0x282828)},
        {"rgba(0, 0, 0, 50%)", Rgba::black(0.5)},
        {"rgba(240, 240, 240, 100%)", Rgba::fromHex(0xF0F0F0)},
        {"rgba(0,0,0,128)", Rgba::black(128 / 255.0)},
        {"rgba(0, 0, 0, 0.25)", Rgba::black(0.25)},
        {"white", Rgba::white()},
        {"#12345", std::nullopt},
        {"#gggggg", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(a, b, c)", std::nullopt},
        {"silver", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto colour = styleSheetColour(c.text);
        ASSERT_EQ(colour.has_value(), c.colour.has_value());
        if (colour) {
            EXPECT_NEAR(colour->red, c.colour->red, 1e-9);
            EXPECT_NEAR(colour->green, c.colour->green, 1e-9);
            EXPECT_NEAR(colour->blue, c.colour->blue, 1e-9);
            EXPECT_NEAR(colour->alpha, c.colour->alpha, 1e-9);
        }
    }
}

TEST(PanelPaletteTests, AnLxqtPanelTakesItsThemesBackgroundWidgetColour) {
    struct Case {
        const char* name;
        const char* sheet;
        PanelBackground expected;
    };
    // Clearlooks has a border colour in the panel's rule and a red background in a plugin's rule,
    // and neither may be taken. A gradient yields the colours of its stops, and a later rule that
    // sets just a border leaves them in force. palette(window) counts as light and palette(text)
    // as dark, since the sheet does not hold their real colours.
    const Case cases[] = {
        {"Clearlooks",
         "/* the panel */\nLXQtPanel #BackgroundWidget {\n    background-color: #edeceb;\n"
         "    border: 0px solid #1a1a1a;\n}\nLXQtPanelPlugin > QToolButton {\n"
         "    background: #ff0000;\n}\n",
         PanelBackground::of(Rgba::fromHex(0xEDECEB))},
        {"dark", "LXQtPanel #BackgroundWidget {\n    background: rgba(0, 0, 0, 50%);\n}\n",
         PanelBackground::of(Rgba::black(0.5))},
        {"light",
         "LXQtPanel #BackgroundWidget {\n    background-color: qlineargradient(x1:0, y1:0, x2:0, "
         "y2:1, stop:0 #EFEFEF, stop:1 #c0c0c0);\n}\n"
         "LXQtPanel[position=\"Bottom\"] #BackgroundWidget {\n    border-top: 1px solid "
         "#B0B0B0;\n}\n",
         PanelBackground::ofEach({Rgba::fromHex(0xEFEFEF), Rgba::fromHex(0xC0C0C0)})},
        {"system", "LXQtPanel  #BackgroundWidget{background: palette(window);}",
         PanelBackground::light()},
        {"frost", "LXQtPanel #BackgroundWidget { background: palette(text); }",
         PanelBackground::dark()},
        {"the later rule wins",
         "LXQtPanel #BackgroundWidget { background: #ffffff; }\n"
         "QToolTip, LXQtPanel #BackgroundWidget { background: #000000; }",
         PanelBackground::of(Rgba::black())},
        {"an image", "LXQtPanel #BackgroundWidget { background: url(panel.svg); }",
         PanelBackground::unknown()},
        {"no panel rule", "QToolTip { background: #000000; }", PanelBackground::unknown()},
        {"commented out", "/* LXQtPanel #BackgroundWidget { background: #000; } */",
         PanelBackground::unknown()},
        {"unclosed", "LXQtPanel #BackgroundWidget { background: #000;", PanelBackground::unknown()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lxqtPanelBackground(c.sheet), c.expected);
    }
}

// --- Plasma ---

TEST(PanelPaletteTests, APlasmaPanelTakesItsStyleOrItsColourSchemesWindowColour) {
    struct Case {
        const char* name;
        const char* style;
        std::optional<std::string_view> window;
        PanelBackground expected;
    };
    // A style with its own colours wins over the scheme: breeze-dark stays dark beside the light
    // 239,240,241. The default style follows the scheme, and garbled text there gives unknown
    // instead of falling back to Breeze's light colour.
    const Case cases[] = {
        {"Breeze", "default", std::nullopt, PanelBackground::of(Rgba::fromHex(0xEFF0F1))},
        {"Breeze Dark scheme", "default", "42,46,50", PanelBackground::of(Rgba::fromHex(0x2A2E32))},
        {"Breeze Dark style over a light scheme", "breeze-dark", "239,240,241",
         PanelBackground::of(Rgba::fromHex(0x31363B))},
        {"Breeze Light style", "breeze-light", "42,46,50",
         PanelBackground::of(Rgba::fromHex(0xEFF0F1))},
        {"with alpha", "default", "42,46,50,255", PanelBackground::of(Rgba::fromHex(0x2A2E32))},
        {"garbled", "default", "dark", PanelBackground::unknown()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plasmaPanelBackground(c.style, c.window), c.expected);
    }
}

// The GTK theme of a GTK tray: its own GTK_THEME first, then the settings
// manager's, which our own GTK_THEME never overrides.
TEST(PanelPaletteTests, AGtkTraysThemeIsResolvedAsGtkDoesInItsProcess) {
    // The sources stand in this order: the tray's GTK_THEME, the manager's theme, our own
    // GTK_THEME, the theme in settings.ini and its wish for a dark variant.
    struct Case {
        const char* what;
        GtkThemeSources sources;
        std::string theme;
        bool dark;
    };
    // Empty and nullopt differ for the tray's variable. Empty says it was read and is not set, so
    // ours tells nothing about the tray and settings.ini decides; nullopt says it could not be
    // read, and ours is the best guess left.
    const std::vector<Case> cases = {
        {"the tray's GTK_THEME over the manager's",
         {"Adwaita:dark", "Greybird", "", "Menta", false},
         "Adwaita",
         true},
        {"the manager's over our GTK_THEME",
         {"", "Greybird", "Adwaita:dark", "Menta", false},
         "Greybird",
         false},
        {"the manager's where the tray's cannot be read",
         {std::nullopt, "Greybird", "Adwaita:dark", std::nullopt, false},
         "Greybird",
         false},
        {"no manager, the tray's unknown: ours stands in",
         {std::nullopt, std::nullopt, "Adwaita:dark", "Menta", false},
         "Adwaita",
         true},
        {"no manager, the tray has none: settings.ini",
         {"", std::nullopt, "Adwaita:dark", "Menta", true},
         "Menta",
         true},
        {"nothing: GTK's default", {}, "Adwaita", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GtkThemeResolution resolved = resolvedGtkTheme(c.sources);
        EXPECT_EQ(resolved.theme.name, c.theme);
        EXPECT_EQ(resolved.theme.dark, c.dark);
    }
}

// KDE's cascade: a key the user's file sets wins; else the system's file.
TEST(PanelPaletteTests, ACascadedValueComesFromTheFirstFileThatSetsIt) {
    const std::string user = "[General]\nColorScheme=Mine\n";
    const std::string system =
        "[Colors:Window]\nBackgroundNormal=42,46,50\n[General]\nColorScheme=BreezeDark\n";
    // The search goes key by key, not file by file: the user's file has no Colors:Window group, so
    // this value comes from the system's.
    EXPECT_EQ(cascadedValue({user, system}, "Colors:Window", "BackgroundNormal"), "42,46,50");
    EXPECT_EQ(cascadedValue({user, system}, "General", "ColorScheme"), "Mine");
    EXPECT_EQ(cascadedValue({}, "General", "ColorScheme"), std::nullopt);
}

// lxqt-panel's own settings for the panel with the tray, as it saves them.
TEST(PanelPaletteTests, AnLxqtPanelsOwnBackgroundComesBeforeItsThemes) {
    // A raw string, so the backslashes stay in the text as in the file. Channels are 16 bits wide
    // with the byte repeated: 0x3131 / 65535 is exactly 0x31 / 255.
    const std::string dark = R"(@Variant(\0\0\0\x43\x1\xff\xff\x31\x31\x36\x36\x3b\x3b\0\0))";
    // Builds a file with two panels, the tray sitting in the second. The first has a colour of its
    // own, opaque red, which would show up if the reader took the wrong panel's settings.
    const auto conf = [](const std::string& panel2) {
        return "[General]\n__userfile__=true\npanels=panel1, panel2\n\n[panel1]\n"
               "plugins=mainmenu, taskbar\nbackground-color=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff"
               "\\xff\\xff\\0\\0\\0\\0\\0\\0)\n\n[panel2]\nplugins=mainmenu, statusnotifier, "
               "clock\n" +
               panel2 + "\n[statusnotifier]\ntype=statusnotifier\n[mainmenu]\ntype=mainmenu\n";
    };
    struct Case {
        const char* what;
        std::string panelConf;
        // nullopt says the panel has no background of its own, so the theme's applies; unknown
        // says it has one, an image, whose colours cannot be told.
        std::optional<PanelBackground> expected;
    };
    // Opacity is a percentage and becomes the alpha of the panel's own colour, 40 giving 0.4. An
    // image beats a colour set beside it, but an empty image entry counts as none.
    const std::vector<Case> cases = {
        {"its colour", conf("background-color=" + dark),
         PanelBackground::of(Rgba::fromHex(0x31363B))},
        {"its colour at its opacity", conf("background-color=" + dark + "\nopacity=40"),
         PanelBackground::of(Rgba::fromHex(0x31363B, 0.4))},
        {"its colour as text", conf("background-color=#102030"),
         PanelBackground::of(Rgba::fromHex(0x102030))},
        {"an image", conf("background-color=" + dark + "\nbackground-image=/home/u/wood.png"),
         PanelBackground::unknown()},
        {"an empty image and an invalid colour: the theme's",
         conf("background-image=\nbackground-color=@Variant("
              "\\0\\0\\0\\x43\\0\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)"),
         std::nullopt},
        {"opacity alone: the theme's", conf("opacity=50"), std::nullopt},
        {"no panel.conf", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lxqtPanelOwnBackground(c.panelConf), c.expected);
    }
}

TEST(PanelPaletteTests, QSettingsColoursAreReadAsQtWritesThem) {
    EXPECT_EQ(qsettingsColour(R"(@Variant(\0\0\0\x43\x1\xff\xff\xed\xed\xec\xec\xeb\xeb\0\0))"),
              Rgba::fromHex(0xEDECEB));
    EXPECT_EQ(qsettingsColour(R"(@Variant(\0\0\0\x43\x1\x80\x80\0\0\0\0\0\0\0\0))"),
              Rgba::black(0x8080 / 65535.0));
    EXPECT_EQ(qsettingsColour("@Variant(\\0\\0\\0\\x7f)"), std::nullopt);
    EXPECT_EQ(qsettingsColour("#fff"), Rgba::white());
    EXPECT_EQ(qsettingsColour(""), std::nullopt);
}

}  // namespace
}  // namespace quillmere
