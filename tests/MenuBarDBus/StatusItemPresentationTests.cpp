#include <gtest/gtest.h>

#include <QImage>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/SquareValueRenderer.h"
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
    void SetUp() override {
        locale_ = std::make_unique<ScopedLocale>(GetParam());
        if (!locale_->active()) {
            GTEST_SKIP() << locale_->failure();
        }
    }
    void TearDown() override { locale_.reset(); }

private:
    std::unique_ptr<ScopedLocale> locale_;
};

INSTANTIATE_TEST_SUITE_P(Locales, StatusItemTextTests, ::testing::ValuesIn(textLocales()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_P(StatusItemTextTests, LabelsCarryTheValuesAndTheirLinePrefixes) {
    RendererSpec twoLines;
    twoLines.widestTexts = {"8.88 MB/s", "888 kB/s"};
    twoLines.widestSecondaryTexts = {"888 MB/s"};
    twoLines.linePrefixes = {"\xE2\x86\x91", "\xE2\x86\x93"};  // ↑ ↓
    RendererSpec stacked = twoLines;
    stacked.linePrefixes.clear();
    stacked.stackedSymbols = {"thermometer.medium"};

    ItemContent both;
    both.value = DisplayValue::fromFraction(0.42f);
    both.secondary = DisplayValue::fromFraction(0.07f);
    ItemContent single;
    single.value = DisplayValue::fromFraction(0.42f);

    struct Case {
        const char* name;
        const ItemContent& content;
        const RendererSpec& spec;
        ItemStyle style;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"value style", both, twoLines, ItemStyle::glyphValue, "42%"},
        {"two lines", both, twoLines, ItemStyle::twoLine, "\xE2\x86\x91 42%  \xE2\x86\x93 7%"},
        {"second line missing", single, twoLines, ItemStyle::twoLine, "\xE2\x86\x91 42%  \xE2\x86\x93 \xE2\x80\x93"},
        {"stacked symbol, one value", single, stacked, ItemStyle::twoLine, "42%"},
        {"stacked symbol, two values", both, stacked, ItemStyle::twoLine, "42%  7%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemLabel(c.content, c.spec, c.style), c.label);
    }
    EXPECT_EQ(itemLabelGuide(twoLines, ItemStyle::glyphValue), "8.88 MB/s");
    EXPECT_EQ(itemLabelGuide(twoLines, ItemStyle::twoLine), "\xE2\x86\x91 8.88 MB/s  \xE2\x86\x93 888 MB/s");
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
        {"slow fan", DisplayValue::fromRPM(840), "840"},
        {"fast fan", DisplayValue::fromRPM(5200), "5.2k"},
        {"fan, rounding down", DisplayValue::fromRPM(1840), "1.8k"},
        {"fastest fan", DisplayValue::fromRPM(99990), "100k"},
        {"placeholder", DisplayValue::placeholder(), "\xE2\x80\x93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(squareValueText(c.value), c.text);
    }
}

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

bool isYellow(QColor c) { return c.alpha() > 200 && c.red() > 200 && c.green() > 150 && c.blue() < 90; }

TEST(SquareValueRendererTests, EveryStyleFitsItsWidestValueIntoTheSquare) {
    for (const MenuBarModule module : allMenuBarModules) {
        for (const ItemStyle style : supportedStyles(module)) {
            SCOPED_TRACE(std::string(rawValue(module)) + " " + std::string(rawValue(style)));
            SquareValueRenderer renderer(rendererSpec(module), style);
            EXPECT_EQ(renderer.size(), QSizeF(22, 22));
            const bool drawsText = style == ItemStyle::glyphValue || style == ItemStyle::twoLine;
            if (drawsText) {
                EXPECT_GE(renderer.textSize(), SquareValueRenderer::smallestTextSize);
            }
            const ItemImage picture = renderer.image(contentFor(module, style, StatusLevel::normal));
            EXPECT_TRUE(picture.isTemplate);
            EXPECT_EQ(picture.image.size(), QSize(22, 22));
            EXPECT_EQ(picture.image2x.size(), QSize(44, 44));
            // Something is drawn and it keeps off the square's edges, so the
            // widest value is not cut.
            const QRect ink = inkBox(picture.image2x);
            ASSERT_FALSE(ink.isEmpty());
            if (drawsText) {
                EXPECT_GE(ink.left(), 1);
                EXPECT_LE(ink.right(), 42);
                EXPECT_GE(ink.height(), 2 * 6);  // digits at least 6 px tall at 1x
            }
            saveScreenshot(picture.image2x, "tray/square-" + std::string(rawValue(module)) + "-" +
                                                std::string(rawValue(style)));
        }
    }
}

TEST(SquareValueRendererTests, ATwoLineValueWithoutItsSecondLineStandsAloneOnlyBesideASymbol) {
    // Sensors without fans: the temperature alone and centred, as the wide
    // item shows it, and no dash under it.
    ItemContent hot;
    hot.symbol = "thermometer.medium";
    hot.value = DisplayValue::fromCelsius(61);
    SquareValueRenderer sensors(rendererSpec(MenuBarModule::sensors), ItemStyle::twoLine);
    const QImage alone = sensors.image(hot).image2x;
    ItemContent withFan = hot;
    withFan.secondary = DisplayValue::fromRPM(1840);
    const QImage stacked = sensors.image(withFan).image2x;

    const QRect aloneInk = inkBox(alone);
    ASSERT_FALSE(aloneInk.isEmpty());
    EXPECT_FALSE(inkBox(stacked, QRect(0, 22, 44, 22)).isEmpty()) << "the fan speed below";
    EXPECT_LE(std::abs(aloneInk.top() - (43 - aloneInk.bottom())), 4) << "not centred";
    EXPECT_GT(aloneInk.top(), 6);
    EXPECT_LT(aloneInk.bottom(), 38);

    // Network has no symbol to stand beside: the missing line reads "–".
    ItemContent upOnly;
    upOnly.value = DisplayValue::fromByteRate(312e3, ByteScale::decimal);
    SquareValueRenderer network(rendererSpec(MenuBarModule::network), ItemStyle::twoLine);
    const QImage rates = network.image(upOnly).image2x;
    EXPECT_FALSE(inkBox(rates, QRect(0, 0, 44, 22)).isEmpty());
    EXPECT_FALSE(inkBox(rates, QRect(0, 22, 44, 22)).isEmpty());
    saveScreenshot(alone, "tray/square-sensors-twoLine-no-fans");
}

TEST(SquareValueRendererTests, AnElevatedValueIsDrawnInTheStatusColourWithoutTemplate) {
    for (const ItemStyle style : supportedStyles(MenuBarModule::cpu)) {
        SCOPED_TRACE(std::string(rawValue(style)));
        SquareValueRenderer renderer(rendererSpec(MenuBarModule::cpu), style);
        const ItemImage normal = renderer.image(contentFor(MenuBarModule::cpu, style, StatusLevel::normal));
        const ItemImage elevated = renderer.image(contentFor(MenuBarModule::cpu, style, StatusLevel::elevated));
        EXPECT_FALSE(elevated.isTemplate);
        EXPECT_EQ(countPixels(normal.image2x, isYellow), 0);
        EXPECT_GT(countPixels(elevated.image2x, isYellow), 10);
    }
}

TEST(SquareValueRendererTests, TheTemplateInkIsThePanelsInk) {
    SquareValueRenderer renderer(rendererSpec(MenuBarModule::memory), ItemStyle::glyphValue);
    renderer.setPanelInk(panelInkFor(PanelBackground::dark()));
    const ItemImage picture = renderer.image(contentFor(MenuBarModule::memory, ItemStyle::glyphValue, StatusLevel::normal));
    EXPECT_GT(countPixels(picture.image2x, [](QColor c) { return c.alpha() > 250 && c.red() > 250 && c.blue() > 250; }), 10);
    EXPECT_EQ(countPixels(picture.image2x, [](QColor c) { return c.alpha() > 100 && c.red() < 100; }), 0);
}

}  // namespace
}  // namespace quillmere::testing
