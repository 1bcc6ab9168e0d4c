#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/Acceptance/AccessibleTree.h"

namespace quillmere::acceptance {

// A desktop whose apps show their controls to assistive tools, so that a
// journey can find a control by the name a screen reader says and click it
// where it is drawn, and read what a page tells a screen reader.
class PointerDesktop : public Desktop {
protected:
    explicit PointerDesktop(QSize screen = QSize(1280, 800));
    void SetUp() override;

    // Replaces the settings file with these "key=value" lines under
    // [General], and with the welcome marked as shown: a journey that opens
    // windows itself must not have the first launch's welcome come up over
    // them a moment later.
    void writeOwnSettings(const std::string& lines);
    // Starts the app with its window open on the page `section`, titled
    // `title`, with these settings lines too: a second launch brings the
    // window forward.
    std::unique_ptr<AppProcess> launchOnPage(const std::string& section, const QString& title,
                                             const std::string& settings = {});
    // Quits the app as the session does, and checks it ended well.
    void quit(AppProcess& app);
    // Clicks the middle of the control with this accessible name (and role
    // and window, when given) once it is on the screen; false when it never
    // is.
    bool clickControl(const QString& name, const QString& role = {}, const QString& window = {});
    // The frame of the mapped window with exactly this title, on the screen.
    std::optional<QRect> windowFrame(const QString& title);
    // Brings that window above the others, as clicking its frame would.
    void raiseWindow(const QString& title);
    // Scrolls with the mouse wheel over `area` until the control with this
    // name (in that window, when given) lies inside it; its place then, if it
    // ever does.
    std::optional<QRect> scrollTo(const QString& name, const QRect& area, const QString& role = {},
                                  const QString& window = {});

    // --- The tray, as the panel shows it. ---
    // The first registered item of the module titled `title` ("CPU"; any
    // item when empty); its service name, or empty.
    QString trayItem(const QString& title = {});
    // The entry with this label in the item's menu, at any depth.
    std::optional<DBusMenuLayoutItem> trayMenuEntry(const QString& item, const QString& label);
    // Clicks that entry, as the panel does when the user chooses it.
    bool chooseFromTrayMenu(const QString& item, const QString& label);
    // The tray watcher's name passes to a panel whose program is called
    // `program` (the app tells trays apart by that name alone): a copy of a
    // watcher that hands every registration on to the journey's `watcher`.
    // The panel before it ends; an empty name gives the name back to the
    // journey's own watcher, whose program no tray is known by.
    void panelTakesOver(const QString& program);

    // Where the control is once it has stopped moving.
    std::optional<QRect> settledPlace(const QString& name, const QString& role,
                                      const QString& window);

    AccessibilityBus accessibilityBus{sessionBus.connect(QStringLiteral("acceptance-a11y-bus")),
                                      sessionBus.address()};
    AccessibleTree tree;
    std::unique_ptr<AppProcess> panel;  // the panel that has the watcher's name, if any
};

}  // namespace quillmere::acceptance
