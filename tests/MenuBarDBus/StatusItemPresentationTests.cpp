/*
 * Checks how one reading of a module becomes the text and the picture of its tray item. Values go
 * into an ItemContent; itemLabel and squareValueText turn them into strings, and a
 * SquareValueRenderer, built from a module's spec, a style, a caption and a cell side, draws them
 * at normal and double scale. The text tests run once for each locale of textLocales(), the others
 * once. The picture tests look for ink in parts of the image, count pixels of a colour or compare
 * whole images, and some save screenshots as well. Where a test needs a given panel ink, it sets
 * it before asking for the image.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/Qt/SquareValueRenderer.h"
#include "App/MenuBar/StatusItemLayout.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/MenuBarModule.h"
#include "tests/Support/TestLocale.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere::testing {
namespace {

// The texts of the tray do not change with the user's locale: Qt puts the C
// library in it at start, and a value read back from its own text must not
// stop at the decimal point.
class StatusItemTextTests : public ::testing::TestWithParam<std::string> {
protected:
    // The locale has to be in force before the test body formats anything. Where it cannot be set,
    // the skip in SetUp also keeps the body from running, so a machine without that locale reports
    // a skipped test and not a failed one.
    void SetUp() override {
        locale_ = std::make_unique<ScopedLocale>(GetParam());
        if (!locale_->active()) {
            GTEST_SKIP() << locale_->failure();
        }
    }
    // Drops the locale object as soon as the body is done, before GoogleTest destroys the fixture.
    // This also runs after a skip, when the object exists but is not active.
    void TearDown() override { locale_.reset(); }

private:
    std::unique_ptr<ScopedLocale> locale_;
};

// GoogleTest accepts only letters, digits and underscores in the name of a parameter, so every
// other character becomes an underscore: "de_DE.UTF-8" gives "de_DE_UTF_8". The names must also be
// unique, so two locales that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Locales, StatusItemTextTests, ::testing::ValuesIn(textLocales()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param) {
                                 // std::isalnum is undefined for negative values, which a plain
                                 // char above 127 can be; hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Covers the label of an item and the guide text built from the widest texts of its spec. Only the
// two-line style brings in the prefixes and the second value: the same content and spec give "42%"
// in the glyph style and both prefixed values in the two-line one.
TEST_P(StatusItemTextTests, LabelsCarryTheValuesAndTheirLinePrefixes) {
    RendererSpec twoLines;
    twoLines.widestTexts = {"8.88 MB/s", "888 kB/s"};
    twoLines.widestSecondaryTexts = {"888 MB/s"};
    twoLines.linePrefixes = {"\xE2\x86\x91", "\xE2\x86\x93"};  // ↑ ↓
    // Taken after the prefixes are set and then stripped of them, so the two specs differ only in
    // what stands before the lines: arrows in one, a stacked symbol in the other.
    RendererSpec stacked = twoLines;
    stacked.linePrefixes.clear();
    stacked.stackedSymbols = {"thermometer.medium"};

    ItemContent both;
    both.value = DisplayValue::fromFraction(0.42f);
    both.secondary = DisplayValue::fromFraction(0.07f);
    ItemContent single;
    single.value = DisplayValue::fromFraction(0.42f);

    // The rows hold references to their content and spec, so these must outlive the vector. The
    // locals above do; a temporary written into a row would be gone before the loop reads it.
    struct Case {
        const char* name;
        const ItemContent& content;
        const RendererSpec& spec;
        ItemStyle style;
        std::string label;
    };
    // A missing second value is handled in two ways. With line prefixes the second arrow stays and
    // is followed by a dash, so the reader sees which line has no reading; with a stacked symbol
    // the label is just the first value. Two spaces separate the lines in both forms.
    const std::vector<Case> cases = {
        {"value style", both, twoLines, ItemStyle::glyphValue, "42%"},
        {"two lines", both, twoLines, ItemStyle::twoLine, "\xE2\x86\x91 42%  \xE2\x86\x93 7%"},
        {"second line missing", single, twoLines, ItemStyle::twoLine,
         "\xE2\x86\x91 42%  \xE2\x86\x93 \xE2\x80\x93"},
        {"stacked symbol, one value", single, stacked, ItemStyle::twoLine, "42%"},
        {"stacked symbol, two values", both, stacked, ItemStyle::twoLine, "42%  7%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemLabel(c.content, c.spec, c.style), c.label);
    }
    // The guide follows the label's form but takes its texts from the spec and not from a reading.
    // Of the two widest texts here it uses "8.88 MB/s".
    EXPECT_EQ(itemLabelGuide(twoLines, ItemStyle::glyphValue), "8.88 MB/s");
    EXPECT_EQ(itemLabelGuide(twoLines, ItemStyle::twoLine),
              "\xE2\x86\x91 8.88 MB/s  \xE2\x86\x93 888 MB/s");
    // A spec without widest texts gives an empty guide, not a placeholder.
    EXPECT_EQ(itemLabelGuide(RendererSpec{}, ItemStyle::glyphValue), "");
}

TEST_P(StatusItemTextTests, SquareTextsKeepToFourCharacters) {
    struct Case {
        const char* name;
        DisplayValue value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"percent", DisplayValue::fromFraction(0.42f), "42%"},
        {"full percent", DisplayValue::fromFraction(1.0f), "100%"},
        {"temperature", DisplayValue::fromCelsius(61), "61\xC2\xB0"},
        {"cold", DisplayValue::fromCelsius(-12), "-12\xC2\xB0"},
        {"rate, decimals", DisplayValue::fromByteRate(8.88e6, ByteScale::decimal), "8.9M"},
        {"rate, rounding down", DisplayValue::fromByteRate(4.82e6, ByteScale::decimal), "4.8M"},
        {"rate, rounding up to two digits", DisplayValue::fromByteRate(9.96e6, ByteScale::decimal),
         "10M"},
        {"rate, three digits", DisplayValue::fromByteRate(888e3, ByteScale::decimal), "888K"},
        {"bytes", DisplayValue::fromBytes(1.2e9, ByteScale::decimal), "1.2G"},
        // Below a kilobyte a byte count is whole.
        {"idle rate", DisplayValue::fromByteRate(0, ByteScale::decimal), "0B"},
        {"rate of a few bytes", DisplayValue::fromByteRate(5, ByteScale::decimal), "5B"},
        {"rate of a few bytes, rounded", DisplayValue::fromByteRate(9.6, ByteScale::binary), "10B"},
        {"bytes below a kilobyte", DisplayValue::fromBytes(999, ByteScale::decimal), "999B"},
        {"watts", DisplayValue::fromWatts(12.3), "12W"},
        {"small watts", DisplayValue::fromWatts(3.4), "3.4W"},
        {"frequency", DisplayValue::fromMegahertz(3228), "3.2G"},
        // A fan's speed keeps its unit, so it is not taken for a count.
        {"slow fan", DisplayValue::fromRPM(840), "840rpm"},
        {"fast fan", DisplayValue::fromRPM(5200), "5.2krpm"},
        {"fan, rounding down", DisplayValue::fromRPM(1840), "1.8krpm"},
        {"fastest fan", DisplayValue::fromRPM(99990), "100krpm"},
        {"placeholder", DisplayValue::placeholder(), "\xE2\x80\x93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(squareValueText(c.value), c.text);
    }
}

// Builds a full reading for a module, with values that make long texts: 8.88 MB/s shortens to
// "8.9M", 99990 rpm to "100krpm", and the default is 100%. The second value is set only for the
// two-line style, because its presence decides whether a cell is drawn with two lines. Symbol,
// fraction and sparkline are filled for every style, so one helper serves them all.
ItemContent contentFor(MenuBarModule module, ItemStyle style, StatusLevel status) {
    ItemContent c;
    c.status = status;
    c.symbol = std::string(symbol(module));
    c.fraction = 0.64f;
    c.sparkline = {2, 6, 10, 8, 14, 20, 18, 12, 16, 22, 26, 20, 18, 12};
    switch (module) {
        case MenuBarModule::network:
            c.value = DisplayValue::fromByteRate(8.88e6, ByteScale::decimal);
            if (style == ItemStyle::twoLine) {
                c.secondary = DisplayValue::fromByteRate(888e6, ByteScale::decimal);
            }
            break;
        case MenuBarModule::sensors:
            c.value = DisplayValue::fromCelsius(188);
            if (style == ItemStyle::twoLine) {
                c.secondary = DisplayValue::fromRPM(99990);
            }
            break;
        default:
            c.value = DisplayValue::fromFraction(1.0f);
            if (style == ItemStyle::twoLine) {
                c.secondary = DisplayValue::fromFraction(1.0f);
            }
            break;
    }
    return c;
}

// Strict on alpha so that half-transparent edge pixels do not count, and low on blue so that white
// does not: (255, 204, 0) passes, (255, 255, 255) fails.
bool isYellow(QColor c) {
    return c.alpha() > 200 && c.red() > 200 && c.green() > 150 && c.blue() < 90;
}

std::string captionOf(MenuBarModule module) {
    return squareCaption(rawValue(module));
}

// Builds the renderer as a module's item would have it, with its own spec and caption. The default
// side of 22 is what the tests with fixed 22 and 44 pixel boxes rely on.
SquareValueRenderer rendererFor(MenuBarModule module, ItemStyle style, double side = 22) {
    return SquareValueRenderer(rendererSpec(module), style, captionOf(module), side);
}

// The side is looked at before the style: at 16 even a two-line item with both values falls back
// to its symbol. The rows for 19 and 20 pin the step from symbol to caption, and from 22 on the
// second value, not the style alone, decides between one line and two.
TEST(SquareCellTests, WhatACellShowsFollowsItsSideAndTheStyle) {
    struct Case {
        double side;
        ItemStyle style;
        bool secondLine;
        SquareCellContent shown;
    };
    const std::vector<Case> cases = {
        {16, ItemStyle::glyphValue, false, SquareCellContent::symbol},
        {16, ItemStyle::twoLine, true, SquareCellContent::symbol},
        {19, ItemStyle::sparkline, false, SquareCellContent::symbol},
        {20, ItemStyle::glyphValue, false, SquareCellContent::captioned},
        {22, ItemStyle::tinyBar, false, SquareCellContent::captioned},
        {22, ItemStyle::twoLine, true, SquareCellContent::twoLines},
        // Sensors without fans: one value, under its caption.
        {22, ItemStyle::twoLine, false, SquareCellContent::captioned},
        {24, ItemStyle::twoLine, true, SquareCellContent::twoLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + std::string(rawValue(c.style)));
        EXPECT_EQ(squareCellContent(c.side, c.style, c.secondLine), c.shown);
    }
}

TEST(SquareCellTests, EveryModuleHasACaptionOfItsOwn) {
    std::vector<std::string> seen;
    for (const MenuBarModule module : allMenuBarModules) {
        const std::string caption = captionOf(module);
        EXPECT_FALSE(caption.empty()) << rawValue(module);
        // size() counts bytes, so a caption with characters outside ASCII would use up the limit
        // of four sooner.
        EXPECT_LE(caption.size(), 4U) << caption;
        // The count comes before the push, so a caption is compared with those of earlier modules
        // and never with itself.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), caption), 0) << caption;
        seen.push_back(caption);
    }
    // Names that have no caption give an empty string, be it a known word or not, so a caller can
    // test for empty.
    EXPECT_EQ(squareCaption("compact"), "");
    EXPECT_EQ(squareCaption("unknown"), "");
}

// The split falls where the number ends: sign and decimal point stay with the digits, and the
// degree sign, two bytes long in UTF-8, must come out whole. A dash has no digits but still counts
// as the number part, with an empty unit.
TEST(SquareCellTests, ValuesSplitIntoNumberAndUnitAndLinesGetShortMarks) {
    struct Case {
        std::string text;
        SquareValueParts parts;
    };
    const std::vector<Case> cases = {
        {"97%", {"97", "%"}},
        {"8.9M", {"8.9", "M"}},
        {"61\xC2\xB0", {"61", "\xC2\xB0"}},
        {"-12\xC2\xB0", {"-12", "\xC2\xB0"}},
        {"840", {"840", ""}},
        {"1.8krpm", {"1.8", "krpm"}},
        {"\xE2\x80\x93", {"\xE2\x80\x93", ""}},
        {"", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(squareValueParts(c.text), c.parts);
    }
    const RendererSpec& network = rendererSpec(MenuBarModule::network);
    // A mark is the first character of the line's prefix, not its first byte: the arrow keeps its
    // three bytes, while "MEM" is cut to "M". An index past the prefixes, or a spec without them,
    // gives an empty mark.
    EXPECT_EQ(squareLineMark(network, 0), "\xE2\x86\x91");
    EXPECT_EQ(squareLineMark(network, 1), "\xE2\x86\x93");
    EXPECT_EQ(squareLineMark(network, 2), "");
    RendererSpec compact;
    compact.linePrefixes = {"CPU", "MEM"};
    EXPECT_EQ(squareLineMark(compact, 1), "M");
    EXPECT_EQ(squareLineMark(rendererSpec(MenuBarModule::sensors), 0), "");
}

// Xfce and LXQt give an item a cell of 16 to 24 pixels; 22 by default.
TEST(SquareValueRendererTests, EveryModuleAndStyleDrawsInsideItsCellAtTheRealSizes) {
    for (const double side : {16.0, 22.0, 24.0}) {
        for (const MenuBarModule module : allMenuBarModules) {
            for (const ItemStyle style : supportedStyles(module)) {
                SCOPED_TRACE(std::to_string(side) + " " + std::string(rawValue(module)) + " " +
                             std::string(rawValue(style)));
                SquareValueRenderer renderer = rendererFor(module, style, side);
                EXPECT_EQ(renderer.size(), QSizeF(side, side));
                const ItemImage picture =
                    renderer.image(contentFor(module, style, StatusLevel::normal));
                EXPECT_TRUE(picture.isTemplate);
                // Whole pixels for QSize and for the screenshot's name, where std::to_string of
                // the double would write "22.000000".
                const int pixels = static_cast<int>(side);
                EXPECT_EQ(picture.image.size(), QSize(pixels, pixels));
                EXPECT_EQ(picture.image2x.size(), QSize(2 * pixels, 2 * pixels));
                // Something is drawn and it keeps off the cell's edges, so
                // the widest value is not cut.
                const QRect ink = inkBox(picture.image2x);
                // An empty box has no meaningful edges, so the test stops here before they are
                // compared.
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_GE(ink.left(), 1);
                // QRect::right() is the last column inside the box. At side 22 the double-scale
                // picture has columns 0 to 43, so a limit of 42 leaves one column free, as the
                // limit of 1 does at the left.
                EXPECT_LE(ink.right(), 2 * pixels - 2);
                for (const bool darkPanel : {false, true}) {
                    // Changes the renderer for good, so the checks above, which use its initial
                    // ink, have to come first.
                    renderer.setPanelInk(panelInkFor(darkPanel ? PanelBackground::dark()
                                                               : PanelBackground::light()));
                    saveScreenshot(
                        renderer.image(contentFor(module, style, StatusLevel::normal)).image2x,
                        "tray/square-" + std::to_string(pixels) + "-" +
                            std::string(rawValue(module)) + "-" + std::string(rawValue(style)) +
                            (darkPanel ? "-dark" : "-light"));
                }
            }
        }
    }
}

// The same reading in every module's item: a person tells them apart by
// what each cell shows beside the number, at every size.
TEST(SquareValueRendererTests, ItemsWithTheSameReadingLookDifferent) {
    // Everything but the symbol is shared, so a difference between two pictures can come only from
    // the symbol, the caption or the module's spec, not from the reading.
    ItemContent same;
    same.value = DisplayValue::fromFraction(0.42f);
    same.fraction = 0.42f;
    same.sparkline = {2, 6, 10, 8, 14, 20};
    for (const double side : {16.0, 22.0, 24.0}) {
        for (const ItemStyle style : {ItemStyle::glyphValue, ItemStyle::sparkline,
                                      ItemStyle::tinyBar, ItemStyle::miniPie}) {
            SCOPED_TRACE(std::to_string(side) + " " + std::string(rawValue(style)));
            std::vector<QImage> drawn;
            for (const MenuBarModule module : {MenuBarModule::cpu, MenuBarModule::memory}) {
                ItemContent content = same;
                content.symbol = std::string(symbol(module));
                drawn.push_back(rendererFor(module, style, side).image(content).image2x);
            }
            EXPECT_NE(drawn[0], drawn[1]);
        }
    }
}

// Two stacked values stand under the item's caption too ("NET" over its
// rates, "TEMP" over the temperature and the fan), one in each half of the
// room under it.
TEST(SquareValueRendererTests, TwoStackedValuesStandUnderTheCaption) {
    const StatusItemLayout::SquareCell cell = StatusItemLayout::captionedSquare(22);
    // The layout measures y upwards from the bottom of the cell, the image counts rows from the
    // top, hence 22 minus the value. If the caption's lower edge were at 14, the band would be 8
    // rows high, or 16 at double scale.
    const int bandBottom = static_cast<int>(22 - cell.caption.minY());
    for (const MenuBarModule module : {MenuBarModule::network, MenuBarModule::sensors}) {
        SCOPED_TRACE(rawValue(module));
        SquareValueRenderer renderer = rendererFor(module, ItemStyle::twoLine);
        ItemContent content = contentFor(module, ItemStyle::twoLine, StatusLevel::normal);
        ASSERT_TRUE(content.secondary.has_value());
        ASSERT_EQ(renderer.contentFor(content), SquareCellContent::twoLines);
        const QImage image = renderer.image(content).image2x;
        const QRect caption = inkBox(image, QRect(0, 0, 44, 2 * bandBottom));
        ASSERT_FALSE(caption.isEmpty());
        // The caption is the one a captioned cell of the item draws.
        SquareValueRenderer oneValue = rendererFor(module, ItemStyle::glyphValue);
        const QImage captioned =
            oneValue.image(contentFor(module, ItemStyle::glyphValue, StatusLevel::normal)).image2x;
        // Compares the whole band pixel by pixel, so the caption must have the same size, place
        // and ink whether one value or two stand under it.
        EXPECT_EQ(image.copy(0, 0, 44, 2 * bandBottom), captioned.copy(0, 0, 44, 2 * bandBottom));
        for (int line = 0; line < 2; ++line) {
            const LayoutRect area = StatusItemLayout::squareLine(22, line);
            // Flips the line's upper edge to an image row and doubles it for the larger picture:
            // an upper edge at 14 would give row 16.
            const int top = static_cast<int>(2 * (22 - area.maxY()));
            const QRect drawn = inkBox(image, QRect(0, top, 44, static_cast<int>(2 * area.height)));
            ASSERT_FALSE(drawn.isEmpty()) << line;
        }
    }
}

// Where the cell has room for a name and a value, the caption stands in the
// top band and the value's digits fill the rest: in a 22-pixel cell they
// are at least 8 pixels high, as large as a panel's own labels.
TEST(SquareValueRendererTests, ACaptionStandsOverAValueAsLargeAsTheCellAllows) {
    SquareValueRenderer cpu = rendererFor(MenuBarModule::cpu, ItemStyle::glyphValue);
    EXPECT_GE(cpu.captionSize(), SquareValueRenderer::smallestTextSize);
    // Sizes depend on the widest text the spec allows for, so the limits differ: "100%" has
    // narrower needs than a rate, which only has to reach 9.
    EXPECT_GE(cpu.textSize(), 11);
    // Values of other kinds ("8.9M") are sized to fit too.
    EXPECT_GE(rendererFor(MenuBarModule::network, ItemStyle::glyphValue).textSize(), 9);
    ItemContent reading;
    reading.value = DisplayValue::fromFraction(0.97f);
    // The normal-scale picture, so the heights and widths checked below are real panel pixels and
    // need no halving.
    const QImage image = cpu.image(reading).image;
    const StatusItemLayout::SquareCell cell = StatusItemLayout::captionedSquare(22);
    // Image rows from the top: the caption band, then the value's.
    const int bandBottom = static_cast<int>(22 - cell.caption.minY());
    const QRect caption = inkBox(image, QRect(0, 0, 22, bandBottom));
    // Starts one row below the band, so that the caption's lower edge is not measured as part of
    // the value. With a band of 8 rows this covers rows 9 to 21.
    const QRect value = inkBox(image, QRect(0, bandBottom + 1, 22, 22 - bandBottom - 1));
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_FALSE(value.isEmpty());
    EXPECT_GE(caption.height(), 5);
    EXPECT_GE(value.height(), 8);
    EXPECT_GE(value.width(), 14);
}

// A tray takes the picture nearest its cell: each is drawn for its size (a
// 16-pixel cell shows the symbol, not a shrunken caption and value).
TEST(SquareValueRendererTests, OtherCellSizesAreDrawnForTheirCells) {
    const RendererSpec& spec = rendererSpec(MenuBarModule::cpu);
    // The main side is 22; the list asks for further pictures, which come back in otherSizes in
    // the order given here, 16 and then 24.
    SquareValueRenderer cpu(spec, ItemStyle::glyphValue, "CPU", 22, {16, 24});
    cpu.setPanelInk(panelInkFor(PanelBackground::dark()));
    const ItemContent content =
        contentFor(MenuBarModule::cpu, ItemStyle::glyphValue, StatusLevel::normal);
    const ItemImage picture = cpu.image(content);
    ASSERT_EQ(picture.otherSizes.size(), 2U);
    for (const double side : {16.0, 24.0}) {
        SquareValueRenderer alone(spec, ItemStyle::glyphValue, "CPU", side);
        // The images are compared for equality, so both renderers need the same ink.
        alone.setPanelInk(panelInkFor(PanelBackground::dark()));
        const QImage other = picture.otherSizes[side == 16 ? 0 : 1];
        EXPECT_EQ(other.size(), QSize(static_cast<int>(side), static_cast<int>(side)));
        EXPECT_EQ(other, alone.image(content).image);
    }
    EXPECT_TRUE(
        SquareValueRenderer(spec, ItemStyle::glyphValue, "CPU").image(content).otherSizes.empty());
}

TEST(SquareValueRendererTests, ASmallCellShowsTheSymbolThatTheContentNames) {
    // Battery: the level symbol of the reading, not the first of the list.
    SquareValueRenderer battery = rendererFor(MenuBarModule::battery, ItemStyle::glyphValue, 16);
    ItemContent empty;
    empty.symbol = "battery.0percent";
    empty.value = DisplayValue::fromFraction(0.05f);
    // A copy that keeps the value of 5%, so the two pictures can differ only through the symbol.
    ItemContent full = empty;
    full.symbol = "battery.100percent";
    EXPECT_NE(battery.image(empty).image2x, battery.image(full).image2x);
    EXPECT_EQ(battery.contentFor(full), SquareCellContent::symbol);
    // Content without a symbol (the bar style) shows the module's.
    SquareValueRenderer bar = rendererFor(MenuBarModule::cpu, ItemStyle::tinyBar, 16);
    ItemContent noSymbol;
    noSymbol.fraction = 0.5f;
    EXPECT_FALSE(inkBox(bar.image(noSymbol).image2x).isEmpty());
    saveScreenshot(battery.image(empty).image2x, "tray/square-16-battery-empty");
}

TEST(SquareValueRendererTests, TwoStackedValuesEachFollowTheirMark) {
    SquareValueRenderer network = rendererFor(MenuBarModule::network, ItemStyle::twoLine);
    ItemContent rates;
    // Zero is a reading like any other: both lines are present, so the cell keeps its two-line
    // form and does not fall back to one value.
    rates.value = DisplayValue::fromByteRate(0, ByteScale::decimal);
    rates.secondary = DisplayValue::fromByteRate(0, ByteScale::decimal);
    EXPECT_EQ(network.contentFor(rates), SquareCellContent::twoLines);
    const QImage image = network.image(rates).image2x;
    // The arrows stand at the left of both lines, the values after them.
    EXPECT_FALSE(inkBox(image, QRect(2, 0, 8, 22)).isEmpty());
    // In the picture of 44 by 44 this box is columns 2 to 9 of the lower half, where the second
    // line's arrow stands.
    EXPECT_FALSE(inkBox(image, QRect(2, 22, 8, 22)).isEmpty());
    EXPECT_GE(network.lineTextSize(), SquareValueRenderer::smallestTextSize);
    saveScreenshot(image, "tray/square-22-network-idle");

    // Sensors without fans: the temperature alone under its caption, and
    // no dash for the missing line.
    SquareValueRenderer sensors = rendererFor(MenuBarModule::sensors, ItemStyle::twoLine);
    ItemContent hot;
    hot.symbol = "thermometer.medium";
    hot.value = DisplayValue::fromCelsius(61);
    EXPECT_EQ(sensors.contentFor(hot), SquareCellContent::captioned);
    // The fan speed is the only change, and it alone moves the cell from one captioned value to
    // two lines.
    ItemContent withFan = hot;
    withFan.secondary = DisplayValue::fromRPM(1840);
    EXPECT_EQ(sensors.contentFor(withFan), SquareCellContent::twoLines);
    EXPECT_NE(sensors.image(hot).image2x, sensors.image(withFan).image2x);
}

TEST(SquareValueRendererTests, AnElevatedItemCarriesTheStatusColourAndNoTemplate) {
    for (const double side : {16.0, 22.0}) {
        for (const ItemStyle style : supportedStyles(MenuBarModule::cpu)) {
            SCOPED_TRACE(std::to_string(side) + " " + std::string(rawValue(style)));
            SquareValueRenderer renderer = rendererFor(MenuBarModule::cpu, style, side);
            const ItemImage normal =
                renderer.image(contentFor(MenuBarModule::cpu, style, StatusLevel::normal));
            // Only the status differs from the normal picture, so yellow that appears here comes
            // from it. The normal one must have none at all, which shows that isYellow does not
            // pick up the ordinary ink.
            const ItemImage elevated =
                renderer.image(contentFor(MenuBarModule::cpu, style, StatusLevel::elevated));
            EXPECT_FALSE(elevated.isTemplate);
            EXPECT_EQ(countPixels(normal.image2x, isYellow), 0);
            EXPECT_GT(countPixels(elevated.image2x, isYellow), 10);
        }
    }
    // The badge keeps clear of the caption.
    SquareValueRenderer cpu = rendererFor(MenuBarModule::cpu, ItemStyle::glyphValue);
    const QImage elevated =
        cpu.image(contentFor(MenuBarModule::cpu, ItemStyle::glyphValue, StatusLevel::elevated))
            .image2x;
    saveScreenshot(elevated, "tray/square-22-cpu-elevated");
}

TEST(SquareValueRendererTests, TheTemplateInkIsThePanelsInk) {
    SquareValueRenderer renderer = rendererFor(MenuBarModule::memory, ItemStyle::glyphValue);
    renderer.setPanelInk(panelInkFor(PanelBackground::dark()));
    const ItemImage picture = renderer.image(
        contentFor(MenuBarModule::memory, ItemStyle::glyphValue, StatusLevel::normal));
    // On a dark panel the ink is near white. Nearly opaque pixels are asked for because the
    // smoothed edges of the glyphs are partly transparent.
    EXPECT_GT(
        countPixels(picture.image2x,
                    [](QColor c) { return c.alpha() > 250 && c.red() > 250 && c.blue() > 250; }),
        10);
    // The other half of the check: light pixels alone would not rule out a part still drawn in
    // dark ink, so no clearly visible dark pixel may remain.
    EXPECT_EQ(
        countPixels(picture.image2x, [](QColor c) { return c.alpha() > 100 && c.red() < 100; }), 0);
}

}  // namespace
}  // namespace quillmere::testing
