/*
 * Renders the application menu and the About box as pictures for the test gallery. The three
 * registrations at the end each hand the gallery a function that builds its subject on request.
 * The two menu entries run the same renderer with and without a battery, and the About entry hands
 * over a live widget instead of an image.
 */
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <memory>
#include <vector>

#include "App/Shell/MainMenu.h"
#include "App/Shell/Qt/AboutBox.h"
#include "App/Shell/Qt/QtMainMenu.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// The desktop window's menu bar with every menu laid open beneath it, as the
// app installs it (no update item until the updater exists).
QImage mainMenu(bool hasBattery) {
    QMainWindow window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    QtMainMenu::fill(*window.menuBar(), window,
                     makeMainMenu({"showSettings:", "showSection:", "showCommandPalette:",
                                   std::string("showWelcome:"), std::nullopt},
                                  hasBattery),
                     [](const std::string&, const QVariant&) {},
                     [](const std::string&) { return true; });
    window.resize(900, 40);
    window.show();
    QApplication::processEvents();

    // The bar is grabbed after the event loop has run, so the layout that follows show() has
    // already taken place.
    const QImage bar = window.menuBar()->grab().toImage();
    std::vector<QImage> menus;
    int width = 0;
    int height = 0;
    for (QAction* action : window.menuBar()->actions()) {
        if (QMenu* menu = action->menu()) {
            // The menus are not popped up here, so their styling and size have to be settled by
            // hand before the grab.
            menu->ensurePolished();
            menu->adjustSize();
            menus.push_back(menu->grab().toImage());
            width += menus.back().width() + 16;
            height = std::max(height, menus.back().height());
        }
    }
    // Leaves a 16 pixel margin around and between the menus. Two menus 100 and 120 wide add up to
    // 252 in the loop, and the last 16 makes 268: 16, 100, 16, 120, 16. The bar's width wins when
    // it is larger.
    QImage image(std::max(width + 16, bar.width()), bar.height() + height + 32,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(QApplication::palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawImage(0, 0, bar);
    int x = 16;
    for (const QImage& menu : menus) {
        painter.drawImage(x, bar.height() + 16, menu);
        x += menu.width() + 16;
    }
    return image;
}

// The About box as the main menu opens it (no version in this build).
const gallery::Registration about{"Shell", "about", [](const gallery::Context&) {
                                      return gallery::Subject{std::make_unique<AboutBox>()};
                                  }};

const gallery::Registration withBattery{
    "Shell", "main-menu", [](const gallery::Context&) { return gallery::Subject{mainMenu(true)}; }};
const gallery::Registration withoutBattery{
    "Shell", "main-menu-without-battery",
    [](const gallery::Context&) { return gallery::Subject{mainMenu(false)}; }};

}  // namespace
}  // namespace quillmere
