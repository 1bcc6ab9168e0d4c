#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "App/Shell/Qt/QtMainMenu.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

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
                return action != "checkForUpdates:" || canCheck;
            });
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QMenu* menu(const QString& title) {
        for (QAction* action : window.menuBar()->actions()) {
            if (action->text() == title) {
                return action->menu();
            }
        }
        return nullptr;
    }

    QMainWindow window;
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
        palettes += action->text() == "Command Palette…";
        if (action->data().toString() == "gpu") {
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
    for (const bool can : {false, true, false}) {
        canCheck = can;
        emit app->aboutToShow();
        EXPECT_EQ(check->isEnabled(), can);
    }
}

}  // namespace
}  // namespace quillmere
