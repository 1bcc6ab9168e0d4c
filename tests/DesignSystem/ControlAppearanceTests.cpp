// Standard controls and views with colours of their own, across a switch
// between light and dark: what is open restyles at once, and every control
// keeps an edge that reads against the card it sits on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/DynamicPalette.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

Rgba rgba(const QColor& color) {
    return Rgba{color.redF(), color.greenF(), color.blueF(), 1};
}

double contrast(const QColor& a, const QColor& b) {
    return contrastRatio(rgba(a), rgba(b));
}

// The strongest contrast against `background` among the pixels of the
// outer ring of `area`, `width` pixels wide: where a control draws its edge.
double edgeContrast(const QImage& image, const QRect& area, const QColor& background,
                    int width = 2) {
    const QRect inner = area.adjusted(width, width, -width, -width);
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y) || inner.contains(x, y)) {
                continue;
            }
            best = std::max(best, contrast(image.pixelColor(x, y), background));
        }
    }
    return best;
}

class ControlAppearanceTest : public ::testing::Test {
protected:
    void TearDown() override { ApplicationAppearance::apply(Appearance::light()); }
};

TEST_F(ControlAppearanceTest, ColoursGivenToOneWidgetFollowTheSwitch) {
    ApplicationAppearance::apply(Appearance::light());
    QWidget window;
    auto* caption = new QLabel(QStringLiteral("caption"), &window);
    DynamicPalette::setColor(*caption, QPalette::WindowText,
                             DynamicColor::system(&SystemColors::secondaryLabel));
    // A button with a style sheet is polished with the palette of its day.
    auto* styled = new QToolButton(&window);
    styled->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    window.show();

    for (const Appearance appearance : {Appearance::dark(), Appearance::light()}) {
        SCOPED_TRACE(appearance.isDark() ? "dark" : "light");
        ApplicationAppearance::apply(appearance);
        QCoreApplication::processEvents();
        const SystemColors c = SystemColors::of(appearance);
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), toQColor(c.secondaryLabel));
        EXPECT_EQ(caption->palette().color(QPalette::Window), toQColor(c.windowBackground));
        EXPECT_EQ(styled->palette().color(QPalette::ButtonText),
                  QApplication::palette().color(QPalette::ButtonText));
        EXPECT_EQ(styled->palette().color(QPalette::Button),
                  QApplication::palette().color(QPalette::Button));
    }

    // A later colour for the same role replaces the first.
    DynamicPalette::setColor(*caption, QPalette::WindowText,
                             DynamicColor::system(&SystemColors::label));
    ApplicationAppearance::apply(Appearance::dark());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              toQColor(SystemColors::of(Appearance::dark()).label));
}

// Each standard control on a card: the part of it that carries its edge.
struct ControlCase {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    // The area of the edge within the control; its whole rectangle when empty.
    std::function<QRect(QWidget*)> edge = {};
    // A control that is turned off is quieter, but still seen.
    double minimumContrast = 3.0;
};

QRect checkIndicator(QWidget* widget) {
    QStyleOptionButton option;
    option.initFrom(widget);
    return widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget);
}

QRect radioIndicator(QWidget* widget) {
    QStyleOptionButton option;
    option.initFrom(widget);
    return widget->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, widget);
}

TEST_F(ControlAppearanceTest, EveryControlKeepsAReadableEdgeOnItsCard) {
    const ControlCase cases[] = {
        {"unchecked check box",
         [](QWidget* p) { return new QCheckBox(QStringLiteral("Launch"), p); }, checkIndicator},
        {"disabled check box",
         [](QWidget* p) {
             auto* box = new QCheckBox(QStringLiteral("Remember"), p);
             box->setEnabled(false);
             return box;
         },
         checkIndicator, 1.5},
        {"radio button", [](QWidget* p) { return new QRadioButton(QStringLiteral("Hourly"), p); },
         radioIndicator},
        {"empty line edit", [](QWidget* p) { return new QLineEdit(p); }},
        {"spin box",
         [](QWidget* p) {
             auto* spin = new QSpinBox(p);
             spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
             spin->setSpecialValueText(QStringLiteral(" "));
             return spin;
         }},
        {"combo box", [](QWidget* p) { return new QComboBox(p); }},
        {"push button", [](QWidget* p) { return new QPushButton(p); }},
        {"scroll bar handle",
         [](QWidget* p) {
             auto* bar = new QScrollBar(Qt::Horizontal, p);
             bar->setRange(0, 100);
             bar->setPageStep(50);
             return bar;
         },
         [](QWidget* w) {
             QStyleOptionSlider option;
             option.initFrom(w);
             const auto* bar = static_cast<QScrollBar*>(w);
             option.orientation = bar->orientation();
             option.minimum = bar->minimum();
             option.maximum = bar->maximum();
             option.pageStep = bar->pageStep();
             option.sliderPosition = bar->sliderPosition();
             option.sliderValue = bar->value();
             return w->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                               QStyle::SC_ScrollBarSlider, w);
         },
         // The style draws the handle's edge translucent, over a groove of
         // its own: less than a field's, but found at a glance.
         2.0},
    };
    for (const Appearance appearance : {Appearance::light(), Appearance::dark()}) {
        ApplicationAppearance::apply(appearance);
        const QColor card = toQColor(SystemColors::of(appearance).controlBackground);
        for (const ControlCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (appearance.isDark() ? ", dark" : ", light"));
            QWidget holder;
            holder.setAutoFillBackground(true);
            holder.setBackgroundRole(QPalette::Base);
            auto* layout = new QVBoxLayout(&holder);
            layout->setContentsMargins(12, 12, 12, 12);
            QWidget* control = c.make(&holder);
            layout->addWidget(control);
            holder.resize(200, 60);
            const QImage image = testing::renderWidget(holder);
            const QRect inControl = c.edge ? c.edge(control) : control->rect();
            const QRect area = inControl.translated(control->pos());
            EXPECT_GE(edgeContrast(image, area, card), c.minimumContrast);
            testing::saveScreenshot(image, std::string("DesignSystem/control-") + c.name +
                                               (appearance.isDark() ? "-dark" : "-light"));
        }
    }
}

TEST_F(ControlAppearanceTest, TheMenuBarAndItsMenusFollowTheAppearance) {
    for (const Appearance appearance : {Appearance::dark(), Appearance::light()}) {
        SCOPED_TRACE(appearance.isDark() ? "dark" : "light");
        ApplicationAppearance::apply(appearance);
        const QColor window = toQColor(SystemColors::of(appearance).windowBackground);
        QMenuBar bar;
        QMenu* file = bar.addMenu(QStringLiteral("File"));
        file->addAction(QStringLiteral("Close Window"));
        bar.resize(300, bar.sizeHint().height());
        const QImage image = testing::renderWidget(bar);
        testing::saveScreenshot(image, std::string("DesignSystem/menu-bar") +
                                           (appearance.isDark() ? "-dark" : "-light"));
        // Its surface is the window's, its titles read on it.
        const QColor surface = image.pixelColor(image.width() - 4, image.height() / 2);
        EXPECT_LT(contrast(surface, window), 1.2) << surface.name().toStdString();
        EXPECT_GE(edgeContrast(image, image.rect(), surface, image.height() / 2), 4.5);

        const QImage menu = testing::renderWidget(*file);
        const QColor menuSurface = menu.pixelColor(menu.width() - 4, menu.height() / 2);
        EXPECT_EQ(menuSurface.lightness() < 128, appearance.isDark())
            << menuSurface.name().toStdString();
    }
}

// Qt puts the style's standard icons on dialog buttons (Close, OK, Cancel)
// where the desktop asks for them. Drawn dark for a light window, they all
// but vanish on a dark button; a dialog open across a switch keeps the
// icons it was given.
TEST_F(ControlAppearanceTest, DialogButtonIconsTakeTheInkOfTheButton) {
    struct IconCase {
        const char* name;
        QStyle::StandardPixmap icon;
    };
    const IconCase cases[] = {
        {"close", QStyle::SP_DialogCloseButton},
        {"ok", QStyle::SP_DialogOkButton},
        {"cancel", QStyle::SP_DialogCancelButton},
    };
    ApplicationAppearance::apply(Appearance::light());
    std::vector<QIcon> icons;
    for (const IconCase& c : cases) {
        icons.push_back(QApplication::style()->standardIcon(c.icon));
    }
    for (const Appearance appearance : {Appearance::dark(), Appearance::light()}) {
        ApplicationAppearance::apply(appearance);
        const QColor button = QApplication::palette().color(QPalette::Button);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + (appearance.isDark() ? ", dark" : ", light"));
            ASSERT_FALSE(icons[i].isNull());
            const QImage image = icons[i].pixmap(QSize(16, 16)).toImage();
            ASSERT_FALSE(image.isNull());
            // The strongest ink of the icon as it shows over the button.
            double strongest = 1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor ink = image.pixelColor(x, y);
                    const double a = ink.alphaF();
                    const QColor shown = QColor::fromRgbF(
                        static_cast<float>(ink.redF() * a + button.redF() * (1 - a)),
                        static_cast<float>(ink.greenF() * a + button.greenF() * (1 - a)),
                        static_cast<float>(ink.blueF() * a + button.blueF() * (1 - a)));
                    strongest = std::max(strongest, contrast(shown, button));
                }
            }
            EXPECT_GE(strongest, 4.5);
        }
    }
}

// A dialog button repaints its icon on every hover, press and focus change:
// the icon is inked once for each ink and size, and inked anew only when the
// palette changes its ink.
TEST_F(ControlAppearanceTest, DialogButtonIconsAreInkedOnceForEachInk) {
    ApplicationAppearance::apply(Appearance::light());
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DialogOkButton);
    ASSERT_FALSE(icon.isNull());
    const QPixmap light = icon.pixmap(QSize(16, 16));
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).cacheKey(), light.cacheKey());
    EXPECT_EQ(icon.pixmap(QSize(16, 16), QIcon::Active).cacheKey(), light.cacheKey())
        << "the same ink";
    EXPECT_NE(icon.pixmap(QSize(16, 16), QIcon::Disabled).cacheKey(), light.cacheKey());
    EXPECT_NE(icon.pixmap(QSize(32, 32)).cacheKey(), light.cacheKey());

    ApplicationAppearance::apply(Appearance::dark());
    const QPixmap dark = icon.pixmap(QSize(16, 16));
    EXPECT_NE(dark.cacheKey(), light.cacheKey());
    EXPECT_NE(dark.toImage(), light.toImage());
    ApplicationAppearance::apply(Appearance::light());
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage(), light.toImage());
}

}  // namespace
}  // namespace quillmere
