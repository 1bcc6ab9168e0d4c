/*
 * Exercises the settings page and the welcome window through their widgets: a test puts a view on
 * a SettingsSample's services, finds controls by text or accessible name, acts on them, and checks
 * the settings, the fakes or the rendered pixels. Services are changed through the sample's fakes,
 * whose observers are notified by hand. Work posted to the executor needs runUntilIdle(), while
 * Qt's own pending events need processEvents(). The appearance belongs to the whole application,
 * so tests that switch it set the light one again at their end.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>

#include <chrono>
#include <memory>

#include "App/Desktop/Qt/PageCard.h"
#include "App/Shell/Qt/MenuBarStylePreview.h"
#include "App/Shell/Qt/QtWelcomeWindow.h"
#include "App/Shell/Qt/SettingsPage.h"
#include "App/Shell/Qt/WelcomeView.h"
#include "App/Shell/WelcomeWindowController.h"
#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "tests/Shell/SettingsSample.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/Screenshots.h"
#include "tests/SupportQt/UserLocale.h"

namespace quillmere {
namespace {

using testing::SettingsSample;

// Labels come first and then buttons, check boxes included, so the list does not follow the page
// from top to bottom. Hidden widgets are listed too.
QStringList texts(const QWidget& root) {
    QStringList result;
    for (const auto* label : root.findChildren<QLabel*>()) {
        result << label->text();
    }
    for (const auto* button : root.findChildren<QAbstractButton*>()) {
        result << button->text();
    }
    return result;
}

// The text must match exactly, and the first match wins. Hidden widgets count as well, so finding
// one does not show that a person sees it; null means there is none.
template <class W>
W* named(const QWidget& root, const QString& text) {
    for (W* widget : root.findChildren<W*>()) {
        if (widget->text() == text) {
            return widget;
        }
    }
    return nullptr;
}

// Matches the name a screen reader is given, which can differ from the text drawn beside the box.
QCheckBox* switchNamed(const QWidget& root, const QString& name) {
    for (QCheckBox* box : root.findChildren<QCheckBox*>()) {
        if (box->accessibleName() == name) {
            return box;
        }
    }
    return nullptr;
}

// Blends a translucent colour over its background, so that contrast is measured on what the eye
// gets. Black at alpha 0.5 on white gives 0 * 0.5 + 1 * 0.5 = 0.5 in each channel.
Rgba opaque(const QColor& color, const Rgba& background) {
    const double a = color.alphaF();
    return Rgba{color.redF() * a + background.red * (1 - a),
                color.greenF() * a + background.green * (1 - a),
                color.blueF() * a + background.blue * (1 - a), 1};
}

// The strongest contrast against `background` among the pixels of `area`'s
// outer ring, two pixels wide: where a check box draws its edge.
double edgeContrast(const QImage& image, const QRect& area, const Rgba& background) {
    // For a 16 by 16 indicator the inner rectangle is 12 by 12, which leaves 256 - 144 = 112 ring
    // pixels. The loops run up to and including bottom() and right(), because QRect counts those
    // as its last row and column.
    const QRect inner = area.adjusted(2, 2, -2, -2);
    // A ratio of 1 means equal colours, and it is also the answer when no ring pixel lies inside
    // the image.
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y) && !inner.contains(x, y)) {
                best = std::max(
                    best, contrastRatio(opaque(image.pixelColor(x, y), background), background));
            }
        }
    }
    return best;
}

// Whether every label on a card of `root` and every unchecked check box
// there reads against the card in `appearance`: text at 3:1 at least (the
// secondary tone is meant to be quieter, not faint), and the drawn edge of
// the box at 3:1, as for any control a person has to find (1.5:1 when it is
// turned off). The picture of
// `root` goes to `screenshot`.
void expectReadableOnCards(QWidget& root, const Appearance& appearance,
                           const std::string& screenshot) {
    const Rgba card = SystemColors::of(appearance).controlBackground;
    const QImage image = testing::renderWidget(root);
    testing::saveScreenshot(image, screenshot);
    int labels = 0;
    int boxes = 0;
    for (const PageCard* on : root.findChildren<PageCard*>()) {
        // Asks whether the card would show if root did, so cards in hidden sections are left out
        // whatever the state of root itself.
        if (!on->isVisibleTo(&root)) {
            continue;
        }
        for (const QLabel* label : on->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&root) || label->text().isEmpty()) {
                continue;
            }
            ++labels;
            // The colour comes from the label's palette and not from the picture, where smoothed
            // glyph edges would blur the measure. A label whose palette stayed behind after an
            // appearance switch is therefore caught here.
            const Rgba text = opaque(label->palette().color(QPalette::WindowText), card);
            EXPECT_GE(contrastRatio(text, card), 3.0) << label->text().toStdString();
        }
        for (QCheckBox* box : on->findChildren<QCheckBox*>()) {
            // Boxes are judged by their pixels, so one that is scrolled or clipped out of view
            // cannot be measured. A checked box is skipped because only the unchecked edge is
            // under test.
            if (box->visibleRegion().isEmpty() || box->isChecked()) {
                continue;
            }
            ++boxes;
            QStyleOptionButton option;
            // The style tells where inside the widget the indicator is drawn, and mapTo moves that
            // into root's coordinates, which the picture uses. An indicator at (0, 3) in a box at
            // (40, 200) is looked up at (40, 203).
            option.initFrom(box);
            const QRect indicator =
                box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QRect area(box->mapTo(&root, indicator.topLeft()), indicator.size());
            // A box that is turned off is quieter, but still seen.
            EXPECT_GE(edgeContrast(image, area, card), box->isEnabled() ? 3.0 : 1.5)
                << box->accessibleName().toStdString();
        }
    }
    // Without these counts, a view with no visible card would pass with nothing examined.
    EXPECT_GT(labels, 0);
    EXPECT_GT(boxes, 0);
}

// The appearance switches while a view is open; the next test starts light.
class AppearanceSwitch : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { ApplicationAppearance::apply(Appearance::light()); }
    // A true parameter starts light and ends dark, and false goes the other way, so the two
    // appearances differ in both runs.
    Appearance from() const { return GetParam() ? Appearance::light() : Appearance::dark(); }
    Appearance to() const { return GetParam() ? Appearance::dark() : Appearance::light(); }
    std::string suffix() const { return GetParam() ? "-light-to-dark" : "-dark-to-light"; }
};

// Ends the test's name in words instead of an index, and gtest accepts only letters, digits and
// underscores here.
std::string switchName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "LightToDark" : "DarkToLight";
}

using SettingsPageAppearanceTest = AppearanceSwitch;

TEST_P(SettingsPageAppearanceTest, LabelsAndCheckBoxesReadOnTheirCardsBeforeAndAfter) {
    // Applied before the page is built, so the first check sees widgets created in the starting
    // appearance.
    ApplicationAppearance::apply(from());
    SettingsSample sample;
    SettingsPage page(sample.services);
    // Tall, so that boxes far down the page have a visible region; expectReadableOnCards skips
    // those that are clipped away.
    page.resize(800, 2600);
    page.show();
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("before");
        expectReadableOnCards(page, from(), "Shell/settings-page" + suffix() + "-before");
    }
    // The same page stays open across the switch, so this covers widgets that must recolour
    // themselves. The events are processed first so that posted palette changes arrive before the
    // picture is taken.
    ApplicationAppearance::apply(to());
    QCoreApplication::processEvents();
    SCOPED_TRACE("after");
    expectReadableOnCards(page, to(), "Shell/settings-page" + suffix());
}

INSTANTIATE_TEST_SUITE_P(Switch, SettingsPageAppearanceTest, ::testing::Bool(), switchName);

TEST(SettingsPageViewTests, SectionsInOrderWithoutADockRowOrANotch) {
    SettingsSample sample;
    SettingsPage page(sample.services);
    page.resize(800, 1200);
    page.show();
    const QStringList all = texts(page);
    const QStringList titles = {"General",          "Panel",   "History",
                                "Metrics Endpoint", "Updates", "Appearance"};
    // Each card's index must exceed the one before, starting above -1. A repeated title fails
    // because its index is not greater, and an unknown title fails because indexOf gives -1.
    int last = -1;
    for (const auto* card : page.findChildren<PageCard*>()) {
        const int at = titles.indexOf(card->accessibleName());
        EXPECT_GT(at, last) << card->accessibleName().toStdString();
        last = at;
    }
    // Rising indexes alone would accept a page that ends early, so the last card has to be
    // Appearance, at index 5.
    EXPECT_EQ(last, titles.size() - 1);
    EXPECT_FALSE(all.contains("Show in Dock"));
    // A Linux machine has no camera notch for the compact item to work around.
    EXPECT_FALSE(all.join(QLatin1Char(' ')).contains(QStringLiteral("notch")));
    testing::saveScreenshot(testing::renderWidget(page), "Shell/settings-page");

    // Cleared before the second page is built: with no updater in the services, that page must
    // leave the section out.
    sample.services->updates = nullptr;
    SettingsPage plain(sample.services);
    for (const auto* card : plain.findChildren<PageCard*>()) {
        EXPECT_NE(card->accessibleName(), "Updates");
    }
}

TEST(SettingsPageViewTests, ModuleRowsFollowTheSwitches) {
    SettingsSample sample;
    SettingsPage page(sample.services);
    QCheckBox* showCPU = switchNamed(page, "Show CPU");
    ASSERT_NE(showCPU, nullptr);
    // The module starts enabled, so one click turns it off. The click goes through the button's
    // own signals, as a person's would.
    showCPU->click();
    EXPECT_FALSE(sample.menuBarSettings->isEnabled(MenuBarModule::cpu));
    MenuBarStylePreview* preview = nullptr;
    for (auto* p : page.findChildren<MenuBarStylePreview*>()) {
        if (p->module() == MenuBarModule::cpu) {
            preview = p;
        }
    }
    ASSERT_NE(preview, nullptr);
    // The preview of a module that is off stays on the page, only dimmed.
    EXPECT_DOUBLE_EQ(preview->opacity(), 0.4);

    QCheckBox* compact = named<QCheckBox>(page, "Compact Item");
    ASSERT_NE(compact, nullptr);
    compact->click();
    EXPECT_TRUE(sample.menuBarSettings->compactEnabled());
    // Compact Item disables the row around the CPU switch but has to stay enabled itself, or
    // nobody could turn it off again.
    EXPECT_FALSE(showCPU->parentWidget()->isEnabled());
    EXPECT_TRUE(compact->isEnabled());
}

// The pickers read by their label with the chosen value, as a screen reader
// says them ("CPU style combo box, Icon and Value"), and Tab follows the page
// from the top: each item's picker and switch before Compact Item below them.
TEST(SettingsPageViewTests, PickersReadByLabelAndTabFollowsThePage) {
    SettingsSample sample;
    SettingsPage page(sample.services);
    page.resize(800, 1200);
    page.show();
    // Keyboard focus belongs to the active window, and without one focusWidget() could be null in
    // the walk below.
    QApplication::setActiveWindow(&page);

    QStringList pickers;
    for (QComboBox* picker : page.findChildren<QComboBox*>()) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(picker);
        ASSERT_NE(element, nullptr);
        const QString name = element->text(QAccessible::Name);
        pickers << name;
        EXPECT_EQ(element->role(), QAccessible::ComboBox);
        // A picker must not be named after its own value, or a screen reader would say the choice
        // without saying what it is for.
        EXPECT_NE(name, picker->currentText());
        EXPECT_EQ(element->text(QAccessible::Value), picker->currentText()) << name.toStdString();
    }
    EXPECT_TRUE(pickers.contains(QStringLiteral("CPU style"))) << pickers.join(", ").toStdString();
    EXPECT_TRUE(pickers.contains(QStringLiteral("Chart Colors")));

    QCheckBox* start = named<QCheckBox>(page, "Launch at Login");
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    QStringList stops;
    // The walk ends when Tab comes back to the first switch. The limit of 80 keeps a focus chain
    // that never returns there from hanging the test. Each name is noted before Tab is pressed, so
    // the starting switch is entry 0.
    for (int stop = 0; stop < 80; ++stop) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        stops << QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == start) {
            break;
        }
    }
    // A name that was never reached gives -1. In the chain below such a name fails as the
    // right-hand side, since the left-hand side is already 0 or more; a missing "CPU style", for
    // example, fails 0 < -1.
    const auto at = [&stops](const char* name) { return stops.indexOf(QString::fromUtf8(name)); };
    ASSERT_GE(at("Compact Item"), 0) << stops.join(", ").toStdString();
    EXPECT_LT(at("Launch at Login"), at("CPU style"));
    EXPECT_LT(at("CPU style"), at("Show CPU"));
    EXPECT_LT(at("Show CPU"), at("Compact Item")) << stops.join(", ").toStdString();
    EXPECT_LT(at("Compact Item"), at("Record History"));
}

// On a panel of square cells the previews show the square each item gets,
// named by its caption, not the wide item that panel never shows.
TEST(SettingsPageViewTests, PreviewsShowWhatThisPanelShows) {
    for (const StatusItemPresentation presentation :
         {StatusItemPresentation::squareValue, StatusItemPresentation::wide}) {
        SettingsSample sample;
        // Set before the page is built, so its previews are made for this presentation from the
        // start.
        sample.menuBar->presentation = presentation;
        SettingsPage page(sample.services);
        const auto previews = page.findChildren<MenuBarStylePreview*>();
        ASSERT_FALSE(previews.isEmpty());
        for (const MenuBarStylePreview* preview : previews) {
            SCOPED_TRACE(std::string(rawValue(preview->module())));
            EXPECT_EQ(preview->presentation(), presentation);
            // The square is 22 plus the padding on both sides. The wide round checks the reverse,
            // that no preview has exactly this size.
            const bool square =
                preview->sizeHint() == QSize(22 + 2 * MenuBarStylePreview::horizontalPadding,
                                             22 + 2 * MenuBarStylePreview::verticalPadding);
            EXPECT_EQ(square, presentation == StatusItemPresentation::squareValue);
        }
        if (presentation == StatusItemPresentation::squareValue) {
            for (const bool dark : {false, true}) {
                ApplicationAppearance::apply(dark ? Appearance::dark() : Appearance::light());
                SettingsPage shown(sample.services);
                shown.resize(800, 1200);
                shown.show();
                QCoreApplication::processEvents();
                testing::saveScreenshot(
                    testing::renderWidget(shown),
                    std::string("Shell/settings-page-square-cells") + (dark ? "-dark" : "-light"));
            }
            // Back to light before the wide round and the tests that follow.
            ApplicationAppearance::apply(Appearance::light());
        }
    }
}

TEST(SettingsPageViewTests, PortFieldStoresOnlyUsablePorts) {
    SettingsSample sample;
    SettingsPage page(sample.services);
    page.show();
    QLineEdit* port = nullptr;
    for (auto* field : page.findChildren<QLineEdit*>()) {
        if (field->accessibleName() == "Port") {
            port = field;
        }
    }
    ASSERT_NE(port, nullptr);
    // The defaults store starts empty, so this is the port used when none has been stored.
    EXPECT_EQ(port->text(), "9273");
    // Two numbers that are too low, 1023 being the last below 1024, and a word that is no number.
    // After each one the setting is unchanged and the field shows the stored port again.
    for (const char* typed : {"80", "abc", "1023"}) {
        port->setText(typed);
        // setText does not emit editingFinished, so the test emits it, as Return or leaving the
        // field would.
        emit port->editingFinished();
        EXPECT_EQ(sample.settings->endpointPort(), 9273) << typed;
        EXPECT_EQ(port->text(), "9273") << typed;
    }
    port->setText("10240");
    emit port->editingFinished();
    EXPECT_EQ(sample.settings->endpointPort(), 10240);
}

TEST(SettingsPageViewTests, OutsideTextIsPlainAndUpdatesFollowTheUpdater) {
    SettingsSample sample;
    sample.listen();
    // The message carries markup, and a label left to detect its format would draw it bold instead
    // of showing the characters. listen() has to come first, because it is what fills in the
    // events.
    sample.listenerLog->events.failed({LoopbackListener::Failure::Kind::stopped, "<b>bold</b>"});
    sample.executor->runUntilIdle();
    SettingsPage page(sample.services);
    for (const auto* label : page.findChildren<QLabel*>()) {
        if (label->text().contains("<b>")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    ASSERT_NE(named<QPushButton>(page, "Check Now"), nullptr);
    sample.updates->version = "2.1";
    // Assigning the fake's version tells nobody; the page learns of it through this notification,
    // and its button then offers the update.
    sample.updates->observers.notify();
    EXPECT_NE(named<QPushButton>(page, "Get Update…"), nullptr);
    EXPECT_NE(named<QLabel>(page, "Quillmere 2.1 is available."), nullptr);
    // The fake has no last check, and the page says so in words.
    EXPECT_NE(named<QLabel>(page, "Never"), nullptr);
    EXPECT_FALSE(named<QPushButton>(page, "Delete History…")->isEnabled()) << "nothing stored";
}

// The last check reads as the user's locale writes an abbreviated date and a
// short time: no fixed English pattern, 12 or 24 hours as the locale says.
TEST(SettingsPageViewTests, LastCheckedFollowsTheUsersLocale) {
    const struct {
        const char* name;
        QLocale locale;
        QString text;  // 2026-12-15 15:04:09 UTC
    } cases[] = {
        {"C", QLocale::c(), "15 Dec 2026, 15:04"},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany), "15. Dez. 2026, 15:04"},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates), "Dec 15, 2026, 3:04 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the sample and the page exist and kept for the whole round. The fixed time
        // zone matters as much as the locale, since another zone would shift 15:04.
        testing::UserLocale user(c.locale, "UTC");
        SettingsSample sample;
        sample.updates->last = UpdateChecking::Date(std::chrono::seconds(1'797'347'049));
        SettingsPage page(sample.services);
        sample.updates->observers.notify();
        QStringList shown = texts(page);
        // Some locale data puts a narrow no-break space before PM where other data has a plain
        // one. Turning it into a plain space lets one expected text serve both.
        shown.replaceInStrings(QString(QChar(0x202F)), QStringLiteral(" "));
        EXPECT_TRUE(shown.contains(c.text)) << shown.join(" | ").toStdString();
        EXPECT_FALSE(shown.contains("Never"));
    }
}

// --- The welcome window. ---

class WelcomeWindowViewTest : public ::testing::Test, protected SettingsSample {
protected:
    // The sample is a base class, so its services are already complete when the controller is
    // given them here.
    void SetUp() override {
        WelcomeWindowController::Dependencies d;
        d.services = services;
        d.clippedItems = [] { return 1; };
        d.openOverview = [] {};
        d.main = executor;
        d.makeWindow = QtWelcomeWindow::factory();
        controller = WelcomeWindowController::create(std::move(d));
    }
    // Lets go of the controller before the sample's destructor stops the endpoint and removes the
    // folder.
    void TearDown() override { controller.reset(); }

    // Null when no window is open, as well as when the window is of another type, so tests assert
    // on it before use.
    QtWelcomeWindow* window() const { return dynamic_cast<QtWelcomeWindow*>(controller->window()); }

    std::shared_ptr<WelcomeWindowController> controller;
};

TEST_F(WelcomeWindowViewTest, OpensAtItsSizeAndEscapeClosesOnlyIt) {
    controller->show();
    QtWelcomeWindow* welcome = window();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->size(), QSize(520, 704));
    EXPECT_EQ(welcome->minimumSize(), QSize(520, 416));
    EXPECT_EQ(welcome->windowTitle(), "Welcome to Quillmere");
    testing::saveScreenshot(testing::renderWidget(*welcome), "Shell/welcome-window");

    // A second window shows that the key is not caught for the whole application. The executor is
    // drained before the check, so that a close wrongly posted there would be noticed.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTest::keyClick(&other, Qt::Key_Escape);
    executor->runUntilIdle();
    EXPECT_NE(controller->model(), nullptr) << "Escape in another window is that window's";

    QApplication::setActiveWindow(welcome);
    QTest::keyClick(welcome, Qt::Key_Escape);
    executor->runUntilIdle();
    // Closing drops the controller's model but only hides the widget, so the pointer can still be
    // asked about its visibility.
    EXPECT_EQ(controller->model(), nullptr);
    EXPECT_FALSE(welcome->isVisible());
}

// Takes its parameter through WithParamInterface because the fixture is already a gtest Test;
// TestWithParam would add a second Test base.
class WelcomeAppearanceTest : public WelcomeWindowViewTest,
                              public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        // The controller goes first, and the appearance is reset after it.
        WelcomeWindowViewTest::TearDown();
        ApplicationAppearance::apply(Appearance::light());
    }
};

TEST_P(WelcomeAppearanceTest, LabelsAndCheckBoxesReadOnTheirCardsBeforeAndAfter) {
    const Appearance from = GetParam() ? Appearance::light() : Appearance::dark();
    const Appearance to = GetParam() ? Appearance::dark() : Appearance::light();
    const std::string suffix = GetParam() ? "-light-to-dark" : "-dark-to-light";
    ApplicationAppearance::apply(from);
    controller->show();
    QWidget* welcome = window();
    ASSERT_NE(welcome, nullptr);
    // Taller than the window opens, so that more of the check boxes have a visible region to
    // measure.
    welcome->resize(520, 1000);
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("before");
        expectReadableOnCards(*welcome, from, "Shell/welcome-window" + suffix + "-before");
    }
    ApplicationAppearance::apply(to);
    QCoreApplication::processEvents();
    SCOPED_TRACE("after");
    expectReadableOnCards(*welcome, to, "Shell/welcome-window" + suffix);
}

INSTANTIATE_TEST_SUITE_P(Switch, WelcomeAppearanceTest, ::testing::Bool(), switchName);

TEST_F(WelcomeWindowViewTest, AHairlineUnderTheFixedHeaderKeepsTheScrolledCardsApart) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = dark ? Appearance::dark() : Appearance::light();
        ApplicationAppearance::apply(appearance);
        controller->show();
        QtWelcomeWindow* welcome = window();
        ASSERT_NE(welcome, nullptr);
        auto* scroll = welcome->content()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Scrolled down, so text passes under the header.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        const Rgba background = SystemColors::of(appearance).windowBackground;
        // On the window's colour, as the window is on screen.
        const QImage image = testing::renderWidget(*welcome, 1.0, toQColor(background));
        testing::saveScreenshot(
            image, std::string("Shell/welcome-window-scrolled-") + (dark ? "dark" : "light"));

        // The row above the scrolled cards is one line across the window, a
        // colour apart from the window's own.
        const int y = scroll->mapTo(welcome, QPoint(0, 0)).y() - 1;
        // The row is the one just above the scroll area: with the area's top at 120 it is row 119.
        // A value of 0 or less would mean there is no header above the cards.
        ASSERT_GT(y, 0);
        const QRgb line = image.pixel(0, y);
        // Counts the pixels that equal the leftmost one, so only a row of a single colour reaches
        // the full width. A row of plain window colour would reach it too, which is why the
        // contrast is checked as well.
        int across = 0;
        for (int x = 0; x < image.width(); ++x) {
            across += image.pixel(x, y) == line ? 1 : 0;
        }
        EXPECT_EQ(across, image.width()) << "the row under the header is no line";
        EXPECT_GT(contrastRatio(opaque(QColor(line), background), background), 1.1)
            << "the line does not show on the window";
        // Closed and drained in each round, so the dark round opens the window anew in its own
        // appearance.
        controller->close();
        executor->runUntilIdle();
    }
    ApplicationAppearance::apply(Appearance::light());
}

TEST_F(WelcomeWindowViewTest, ReturnAndEnterPressDoneWhereverTheFocusIs) {
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so each needs its own
    // round.
    for (const Qt::Key returnKey : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(returnKey);
        controller->show();
        QtWelcomeWindow* welcome = window();
        ASSERT_NE(welcome, nullptr);
        QApplication::setActiveWindow(welcome);
        QCheckBox* compact = named<QCheckBox>(*welcome->content(), "Use Compact Item");
        ASSERT_NE(compact, nullptr);
        // Focus sits on a check box and not on Done, so the window has to handle the key itself
        // and leave the box as it was.
        compact->setFocus();
        QTest::keyClick(compact, returnKey);
        executor->runUntilIdle();
        EXPECT_EQ(controller->model(), nullptr) << "Done was not pressed";
        EXPECT_FALSE(welcome->isVisible());
        EXPECT_FALSE(compact->isChecked()) << "Return toggled the focused choice";
    }
}

TEST_F(WelcomeWindowViewTest, CompactItemUpdatesTheNoticeAndHidesThePreviews) {
    controller->show();
    QWidget* content = window()->content();
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->findChildren<MenuBarStylePreview*>().isEmpty());
    named<QCheckBox>(*content, "Use Compact Item")->click();
    EXPECT_NE(named<QLabel>(*content, "The Compact Item is on: CPU and Memory share one item, "
                                      "which needs less room."),
              nullptr);
    // The previews stay in the widget tree while hidden, so the test asks for their visibility and
    // not for their absence.
    for (auto* preview : content->findChildren<MenuBarStylePreview*>()) {
        EXPECT_FALSE(preview->isVisibleTo(content));
    }
}

TEST_F(WelcomeWindowViewTest, ApprovalRowWhileTheSystemWaits) {
    // Makes the fake answer a successful enable with "requires approval" instead of "enabled", as
    // when the system still wants the user's consent.
    loginItem->afterEnable = LoginItemStatus::requiresApproval;
    controller->show();
    QWidget* content = window()->content();
    QCheckBox* login = named<QCheckBox>(*content, "Launch at Login");
    ASSERT_NE(login, nullptr);
    QPushButton* approve = named<QPushButton>(*content, "Open Autostart Folder…");
    ASSERT_NE(approve, nullptr);
    // The button exists from the start and is only hidden, so the same pointer serves before and
    // after the click.
    EXPECT_FALSE(approve->isVisibleTo(content));
    login->click();
    // Waiting for approval still counts as switched on, so the box must not fall back to
    // unchecked.
    EXPECT_TRUE(login->isChecked());
    EXPECT_TRUE(approve->isVisibleTo(content));
    approve->click();
    // The fake opens nothing and only records the call, so the last entry shows what the button
    // asked for.
    EXPECT_EQ(loginItem->calls.back(), "open settings");
}

}  // namespace
}  // namespace quillmere
