/*
 * Builds a window's menus from a description and carries out the standard actions by name. Each
 * described item becomes a QAction that keeps its action name twice: in the triggered handler,
 * which passes it to perform, and as a property, which is read back when a menu opens so that
 * validate can enable or disable the item. performStandardAction stands apart from this wiring: it
 * takes a name and finds its target from the focus and the active window at that moment.
 */
#include "App/Shell/Qt/QtMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <map>

#include "App/Shell/Qt/AboutBox.h"

namespace quillmere {

namespace {

// The key under which makeAction stores the action name and the aboutToShow handler in fill finds
// it again.
constexpr const char* actionProperty = "quillmereAction";

// Menu texts are literal: a single "&" would mark a mnemonic and vanish.
QString literal(const std::string& text) {
    // Doubling keeps the sign visible: "Cut & Paste" becomes "Cut && Paste".
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A menu's title with its Alt letter marked.
QString titleWith(const std::string& title, std::optional<std::size_t> mnemonic) {
    if (!mnemonic) {
        return literal(title);
    }
    // The halves are escaped separately so that the marker between them stays single: "Edit" with
    // mnemonic 1 gives "E&dit". The index counts bytes of the UTF-8 title, must not exceed its
    // length and must fall between characters.
    return literal(title.substr(0, *mnemonic)) + QLatin1Char('&') +
           literal(title.substr(*mnemonic));
}

// The parent owns the action and is also the context of its connection. The handler copies perform
// and the name, so neither the entry nor the caller's function has to outlive this call; the data
// is read from the action when it triggers.
QAction* makeAction(QObject* parent, const MenuEntry& entry, const QtMainMenu::Perform& perform) {
    auto* action = new QAction(literal(entry.title), parent);
    const std::string shortcut = shortcutText(entry);
    if (!shortcut.empty()) {
        action->setShortcut(
            QKeySequence::fromString(QString::fromStdString(shortcut), QKeySequence::PortableText));
    }
    if (!entry.representedObject.empty()) {
        action->setData(QString::fromStdString(entry.representedObject));
    }
    action->setProperty(actionProperty, QString::fromStdString(entry.action));
    QObject::connect(action, &QAction::triggered, parent,
                     [perform, name = entry.action, action] { perform(name, action->data()); });
    return action;
}

}  // namespace

// Meant to run once per window: a second call would add the menus again and a second F10 action,
// and Qt treats a shortcut held by two actions as ambiguous. An empty validate leaves the items
// enabled.
void QtMainMenu::fill(QMenuBar& bar, QWidget& window, const MainMenuDescription& description,
                      Perform perform, Validate validate) {
    const auto mnemonics = titleMnemonics(description);
    for (std::size_t m = 0; m < description.menus.size(); ++m) {
        const auto& menuDescription = description.menus[m];
        // The mnemonics are matched to the menus by position, so both lists must keep the same
        // order.
        QMenu* menu = bar.addMenu(titleWith(menuDescription.title, mnemonics[m]));
        for (const auto& entry : menuDescription.entries) {
            if (entry.separator) {
                menu->addSeparator();
            } else if (entry.alternate) {
                QAction* action = makeAction(&window, entry, perform);
                action->setShortcutContext(Qt::WindowShortcut);
                // Adding it to the window makes the shortcut work without a menu row. It is not
                // among menu->actions(), so the validation below does not touch it.
                window.addAction(action);
            } else {
                menu->addAction(makeAction(menu, entry, perform));
            }
        }
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, validate] {
            for (QAction* action : menu->actions()) {
                const QVariant name = action->property(actionProperty);
                // Separators carry no such property, so their name is invalid and they are
                // skipped.
                if (name.isValid() && validate) {
                    action->setEnabled(validate(name.toString().toStdString()));
                }
            }
        });
    }
    // F10 opens the first menu, as in GNOME and KDE applications; the
    // arrows then walk the menus.
    auto* openMenus = new QAction(&window);
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    openMenus->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(openMenus, &QAction::triggered, &bar, [bar = &bar] {
        // constFirst() must not be called on an empty list, which a description without menus
        // would give.
        if (!bar->actions().isEmpty()) {
            bar->setActiveAction(bar->actions().constFirst());
        }
    });
    window.addAction(openMenus);
}

// True means the name is known, not that something happened: with no active window,
// "performClose:" does nothing and still returns true.
bool QtMainMenu::performStandardAction(const std::string& action) {
    QWidget* focused = QApplication::focusWidget();
    QWidget* window = QApplication::activeWindow();
    // Editing goes to the focused field, through the slots Qt's editors
    // share; a widget without them ignores it.
    static const std::map<std::string, const char*> editing = {
        {"undo:", "undo"}, {"redo:", "redo"},   {"cut:", "cut"},
        {"copy:", "copy"}, {"paste:", "paste"}, {"selectAll:", "selectAll"},
    };
    if (const auto it = editing.find(action); it != editing.end()) {
        // Qt looks slots up by full signature, so "copy:" is searched as "copy()" but invoked as
        // "copy". A line edit has that slot; a plain button does not, and nothing is called.
        if (focused != nullptr &&
            focused->metaObject()->indexOfSlot(QByteArray(it->second) + "()") >= 0) {
            QMetaObject::invokeMethod(focused, it->second);
        }
        return true;
    }
    if (action == "terminate:") {
        QCoreApplication::quit();
    } else if (action == "hide:") {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isWindow()) {
                top->showMinimized();
            }
        }
    } else if (action == "performMiniaturize:") {
        if (window != nullptr) {
            window->showMinimized();
        }
    } else if (action == "performZoom:") {
        if (window != nullptr) {
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        }
    } else if (action == "performClose:") {
        if (window != nullptr) {
            window->close();
        }
    } else if (action == "orderFrontStandardAboutPanel:") {
        // Modal to its window, without a nested event loop: the box goes
        // away by itself once closed.
        auto* about = new AboutBox(window);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->open();
    } else {
        return false;
    }
    return true;
}

}  // namespace quillmere
