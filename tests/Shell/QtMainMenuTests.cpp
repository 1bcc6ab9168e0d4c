/*
 * Checks the main menu of the Qt shell and the about box it opens, on a shown window with
 * simulated keys. The fixture fills the window's menu bar from a menu description and hands it two
 * callbacks: one records a performed action with its data, the other says whether an action is
 * enabled. Tests send keys or walk the menus, then look at that record, at the menu's rows or at
 * the popup that opened. Shortcuts need an active window, so the fixture waits for that before a
 * test body runs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/Shell/CommandLine.h"
#include "App/Shell/Qt/AboutBox.h"
#include "App/Shell/Qt/QtMainMenu.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

// Each test gets a fresh window and menu bar. The callbacks hold `this`, so they see the fields
// below as a test changes them.
class QtMainMenuTests : public ::testing::Test {
protected:
    void SetUp() override {
        const auto description =
            makeMainMenu({"showSettings:", "showSection:", "showCommandPalette:", "showWelcome:",
                          "checkForUpdates:"},
                         false);
        QtMainMenu::fill(
            *window.menuBar(), window, description,
            [this](const std::string& action, const QVariant& data) {
                performed.emplace_back(action, data.toString().toStdString());
            },
            [this](const std::string& action) {
                // canCheck is read at the time of the question, so a test can flip it after the
                // menu is filled. Other actions count as enabled.
                return action != "checkForUpdates:" || canCheck;
            });
        window.resize(400, 300);
        window.show();
        // Qt delivers a window's shortcuts only while that window is active. A fatal failure in
        // SetUp keeps the test body from running, so a window that never became active is not
        // mistaken for a missing shortcut.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // By the title as it reads, without its Alt letter's mark.
    QMenu* menu(const QString& title) {
        // iconText() is the text with its mnemonic mark removed, so "&View" matches "View". The
        // result is null when no title matches.
        for (QAction* action : window.menuBar()->actions()) {
            if (action->iconText() == title) {
                return action->menu();
            }
        }
        return nullptr;
    }

    QMainWindow window;
    // In the order performed: the action's name and its data as a string, which is empty when the
    // action carries none.
    std::vector<std::pair<std::string, std::string>> performed;
    bool canCheck = false;
};

TEST_F(QtMainMenuTests, ShortcutsReachTheirActionsWithTheSectionsRawValue) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::pair<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Ctrl+2", Qt::Key_2, Qt::ControlModifier, {"showSection:", "cpu"}},
        {"Ctrl+8 without a battery", Qt::Key_8, Qt::ControlModifier, {"showSection:", "battery"}},
        {"Ctrl+9", Qt::Key_9, Qt::ControlModifier, {"showSection:", "processes"}},
        {"Ctrl+,", Qt::Key_Comma, Qt::ControlModifier, {"showSettings:", ""}},
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, {"showCommandPalette:", ""}},
        {"Ctrl+Alt+K, the alternate", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
         {"showCommandPalette:", ""}},
        {"Ctrl+Alt+S", Qt::Key_S, Qt::ControlModifier | Qt::AltModifier,
         {"toggleSidebar:", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each key, so one entry means that this key performed one action. A shortcut
        // shared by two actions would leave none, since Qt reports it as ambiguous and triggers
        // neither.
        performed.clear();
        QTest::keyClick(&window, static_cast<Qt::Key>(c.key), c.modifiers);
        ASSERT_EQ(performed.size(), 1u);
        EXPECT_EQ(performed[0], c.expected);
    }
}

TEST_F(QtMainMenuTests, TheMenusShowTheirRowsAndTheAlternateIsNoRow) {
    QMenu* view = menu("View");
    ASSERT_NE(view, nullptr);
    int palettes = 0;
    for (QAction* action : view->actions()) {
        // Adds one for a matching row. Ctrl+Alt+K performs the same command, yet must not appear
        // as a second row, so the sum stays 1.
        palettes += action->text() == "Command Palette…";
        if (action->data().toString() == "gpu") {
            // In Qt's menu texts a single & marks the next character as the mnemonic and && stands
            // for a literal one. An unescaped title would lose its & here.
            EXPECT_EQ(action->iconText(), "GPU & Neural Engine") << "no mnemonic eats the &";
        }
        if (action->data().toString() == "battery") {
            EXPECT_EQ(action->text(), "Power");
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_8));
        }
    }
    EXPECT_EQ(palettes, 1);

    view->popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    testing::saveScreenshot(testing::renderWidget(*view), "Shell/main-menu-view");
    view->hide();
    ASSERT_NE(menu("Help"), nullptr);
    EXPECT_EQ(menu("Help")->actions().at(0)->text(), "Welcome to Quillmere");
}

TEST_F(QtMainMenuTests, CheckForUpdatesIsEnabledOnlyWhileTheUpdaterCanCheck) {
    QMenu* app = menu("Quillmere");
    ASSERT_NE(app, nullptr);
    QAction* check = nullptr;
    for (QAction* action : app->actions()) {
        if (action->text() == "Check for Updates…") {
            check = action;
        }
    }
    ASSERT_NE(check, nullptr);
    // Goes both ways, so an item that is enabled once and then left alone fails at the third step.
    // Emitting aboutToShow() stands in for opening the menu, when the state has to be brought up
    // to date.
    for (const bool can : {false, true, false}) {
        canCheck = can;
        emit app->aboutToShow();
        EXPECT_EQ(check->isEnabled(), can);
    }
}

TEST_F(QtMainMenuTests, MenuTitlesReadAsBeforeEachWithALetterOfItsOwn) {
    QStringList titles;
    QSet<QString> letters;
    for (QAction* action : window.menuBar()->actions()) {
        titles << action->iconText();
        // The Alt sequence for the marked letter, such as Alt+V for "&View", or an empty one when
        // nothing is marked.
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(letter.isEmpty()) << "no Alt letter";
        EXPECT_FALSE(letters.contains(letter.toString())) << "a letter two menus share";
        letters.insert(letter.toString());
    }
    // The order along the bar counts too.
    EXPECT_EQ(titles, (QStringList{"Quillmere", "Edit", "View", "Window", "Help"}));
}

TEST_F(QtMainMenuTests, F10AndAltWithATitlesLetterOpenTheMenus) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString opens;
    };
    const Case cases[] = {
        {"F10", Qt::Key_F10, Qt::NoModifier, "Quillmere"},
        {"Alt+Q", Qt::Key_Q, Qt::AltModifier, "Quillmere"},
        {"Alt+E", Qt::Key_E, Qt::AltModifier, "Edit"},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, "View"},
        {"Alt+W", Qt::Key_W, Qt::AltModifier, "Window"},
        {"Alt+H", Qt::Key_H, Qt::AltModifier, "Help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(&window, c.key, c.modifiers);
        QApplication::processEvents();
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr) << "no menu opened";
        EXPECT_EQ(open, menu(c.opens));
        if (c.key == Qt::Key_F10) {
            testing::saveScreenshot(testing::renderWidget(*open), "Shell/main-menu-f10");
        }
        // Escape closes the menu, a second one leaves the menu bar.
        QTest::keyClick(open, Qt::Key_Escape);
        QTest::keyClick(window.menuBar(), Qt::Key_Escape);
        QApplication::processEvents();
        // Fatal, because a menu still open would take the next case's key.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(QtMainMenuTests, TheAboutBoxIsWideEnoughForItsTitleInATitleBar) {
    // No window is passed in. The box is expected as a child of the fixture's window, which SetUp
    // made the active one.
    ASSERT_TRUE(QtMainMenu::performStandardAction("orderFrontStandardAboutPanel:"));
    QApplication::processEvents();
    AboutBox* about = window.findChild<AboutBox*>();
    ASSERT_NE(about, nullptr) << "the box belongs to the window it was asked from";
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Quillmere");
    EXPECT_TRUE(about->isModal()) << "it answers for its window until closed";

    // A window manager shows the title beside its buttons: a box about as
    // wide as the title's text alone (the old one was) shows "Ab…re".
    const QFontMetrics headline(Theme::Typography::headline());
    // Room for the title bar's buttons, reckoned as four line heights: with a title 120 pixels
    // wide and lines of 20, the box must be at least 120 + 80 = 200 wide.
    const int buttons = 4 * headline.height();
    EXPECT_GE(about->width(), headline.horizontalAdvance(about->windowTitle()) + buttons);
    EXPECT_GE(about->width(), static_cast<int>(Theme::Layout::popoverWidth));
    EXPECT_GE(about->minimumWidth(), DialogTitle::barWidth(about->windowTitle()))
        << "and it cannot be made narrower";
    auto* name = about->findChild<QLabel*>("aboutName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Quillmere");
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << "not cut";
    // The version is the one --version prints, whatever the application
    // object was told.
    auto* version = about->findChild<QLabel*>("aboutVersion");
    ASSERT_NE(version, nullptr) << "the build carries a version";
    const std::string printed = CommandLine::parse({"--version"}).output;
    // Rebuilds the command line's output from the label: "Version 1.2" becomes "quillmere 1.2" and
    // a newline. mid() cuts by length alone, so the prefix itself has its own check below.
    EXPECT_EQ(
        "quillmere " + version->text().mid(QStringLiteral("Version ").size()).toStdString() + "\n",
        printed);
    EXPECT_TRUE(version->text().startsWith("Version ")) << version->text().toStdString();
    testing::saveScreenshot(testing::renderWidget(*about), "Shell/about");

    QTest::keyClick(about, Qt::Key_Return);
    QApplication::processEvents();
    // processEvents() leaves deferred deletions pending when no event loop runs, so they are sent
    // by hand. `about` must not be used after this, so the window is searched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<AboutBox*>(), nullptr) << "Return closes the box, and it is gone";
}

}  // namespace
}  // namespace quillmere
