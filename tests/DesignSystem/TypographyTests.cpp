#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include <functional>

#include "DesignSystem/Qt/Typography.h"

namespace quillmere {
namespace {

namespace T = Theme::Typography;

struct FontCase {
    const char* name;
    std::function<QFont()> make;
    int pixelSize;
    QFont::Weight weight;
    bool monospacedDigits;
};

const FontCase fontCases[] = {
    {"display", [] { return T::display(); }, 40, QFont::Light, true},
    {"displayUnit", [] { return T::displayUnit(); }, 20, QFont::Normal, false},
    {"hero", [] { return T::hero(); }, 26, QFont::Light, true},
    {"heroUnit", [] { return T::heroUnit(); }, 15, QFont::Normal, false},
    {"title", [] { return T::title(); }, 15, QFont::DemiBold, false},
    {"headline", [] { return T::headline(); }, 13, QFont::DemiBold, false},
    {"body", [] { return T::body(); }, 13, QFont::Normal, false},
    {"caption", [] { return T::caption(); }, 10, QFont::Normal, false},
    {"menuBarValue", [] { return T::menuBarValue(); }, 13, QFont::Normal, true},
    {"menuBarStacked", [] { return T::menuBarStacked(); }, 9, QFont::Medium, true},
    {"chartLabel", [] { return T::chartLabel(); }, 11, QFont::Normal, true},
    {"fieldFont", [] { return Theme::CommandPalette::fieldFont(); }, 15, QFont::Normal, false},
};

TEST(Typography, SizesAndWeights) {
    for (const FontCase& c : fontCases) {
        SCOPED_TRACE(c.name);
        const QFont font = c.make();
        EXPECT_EQ(font.pixelSize(), c.pixelSize);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_FALSE(font.italic());
    }
}

// Values that change must not change their width: every digit of every font
// with monospaced digits has the same advance. A missing font package makes
// Qt substitute a family whose digits differ, and this fails.
TEST(Typography, MonospacedDigitsHaveEqualAdvances) {
    for (const FontCase& c : fontCases) {
        if (!c.monospacedDigits) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const QFont font = c.make();
        EXPECT_EQ(QFontInfo(font).family(), T::monospacedDigitFamily());
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        EXPECT_GT(zero, 0);
        for (char digit = '1'; digit <= '9'; ++digit) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero)
                << "digit " << digit;
        }
    }
}

TEST(Typography, LightWeightsFindALightFace) {
    // The light display fonts come from the extra-light face; without it Qt
    // would fake nothing and draw the regular face.
    for (const QFont& font : {T::display(), T::hero()}) {
        EXPECT_LT(QFontInfo(font).weight(), QFont::Normal)
            << QFontInfo(font).styleName().toStdString();
    }
}

TEST(Typography, SharedFontsAreMadeOnce) {
    EXPECT_EQ(&T::display(), &T::display());
    EXPECT_EQ(&T::caption(), &T::caption());
}

}  // namespace
}  // namespace quillmere
