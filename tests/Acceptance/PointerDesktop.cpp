/*
 * Drives the app the way a user with a pointer and a tray would. Controls are found through the
 * accessibility tree, then clicked or scrolled to at their screen coordinates with xdotool; tray
 * items and their menus are reached over D-Bus through `host`, for the items `watcher` has
 * registered. Settings are written before a launch, and a place is used only after it has held
 * still or the looks have run out. `panelTakesOver` changes who owns the watcher's bus name and
 * empties the watcher's lists, so item names read before it should be looked up again.
 */
#include "tests/Acceptance/PointerDesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>

#include "App/Models/MenuBarModule.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace {

// xdotool takes a window name as a regular expression.
QString exactName(const QString& title) {
    // Anchored at both ends, so that "CPU" does not also match a window titled "CPU load"; the
    // escape keeps a dot or bracket in a title from acting as a pattern.
    return QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
}

}  // namespace

// `accessibilityBus` is declared before `tree` in the class, so it is constructed first, whatever
// this list says.
PointerDesktop::PointerDesktop(QSize screen)
    : Desktop(screen), tree(sessionBus.connect(QStringLiteral("acceptance-a11y"))) {}

void PointerDesktop::SetUp() {
    Desktop::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no journey looks for
    // controls without this bus.
    ASSERT_TRUE(accessibilityBus.served());
}

void PointerDesktop::writeOwnSettings(const std::string& lines) {
    std::filesystem::create_directories(settingsFile().parent_path());
    // The temporary stream truncates the file and closes it at the end of this statement, so the
    // text is written out before the caller goes on to launch the app.
    std::ofstream(settingsFile()) << "[General]\napp.welcomeShown=true\n" << lines << "\n";
}

std::unique_ptr<AppProcess> PointerDesktop::launchOnPage(const std::string& section,
                                                         const QString& title,
                                                         const std::string& settings) {
    writeOwnSettings("desktop.selection=" + section + "\n" + settings);
    auto app = launch();
    // EXPECT and not ASSERT: GoogleTest's fatal assertions need a function returning void, and
    // this one returns the app even after a failure.
    EXPECT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    {
        // The second process has to end by itself within 20 seconds; the block drops its handle
        // before the focus is checked.
        auto second = launch();
        EXPECT_TRUE(second->waitForExit(20000));
    }
    EXPECT_TRUE(waitForFocusedTitle(title))
        << "focused: " << focusedWindowTitle().toStdString() << "\n"
        << app->log().toStdString();
    return app;
}

void PointerDesktop::quit(AppProcess& app) {
    app.terminate();
    // Fatal, because a process still running has no exit code to check.
    ASSERT_TRUE(app.waitForExit(20000));
    EXPECT_EQ(app.exitCode(), 0) << app.log().toStdString();
}

std::optional<QRect> PointerDesktop::settledPlace(const QString& name, const QString& role,
                                                  const QString& window) {
    // A window that has just opened may still be laid out or moved: the
    // place counts once two looks a moment apart agree.
    std::optional<QRect> last;
    // With a control at x 100, then 140, then 140, the third look returns. One that never rests
    // gives its last place after 20 looks, about six seconds of pauses, and not nothing.
    for (int look = 0; look < 20; ++look) {
        const auto control = tree.find(name, role, window);
        // A failed find ends the search at once, even if an earlier look had found the control.
        if (!control) {
            return std::nullopt;
        }
        if (last && *last == control->extents) {
            return last;
        }
        last = control->extents;
        testing::settle(300);
    }
    return last;
}

bool PointerDesktop::clickControl(const QString& name, const QString& role, const QString& window) {
    const auto place = settledPlace(name, role, window);
    if (!place) {
        return false;
    }
    click(place->center().x(), place->center().y());
    return true;
}

std::optional<QRect> PointerDesktop::windowFrame(const QString& title) {
    // Skipping empty parts makes empty output an empty list, not a list holding one empty id. If
    // several windows share the title, the first id is taken.
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), exactName(title)})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    const QRect frame = windowGeometry(ids.first());
    if (frame.width() <= 0 || frame.height() <= 0) {
        return std::nullopt;
    }
    return frame;
}

void PointerDesktop::raiseWindow(const QString& title) {
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             exactName(title), QStringLiteral("windowraise")});
}

std::optional<QRect> PointerDesktop::scrollTo(const QString& name, const QRect& area,
                                              const QString& role, const QString& window) {
    // Gives up after 40 turns of three wheel clicks. `area` must be large enough to hold the whole
    // control, since a partly visible one does not count.
    for (int turn = 0; turn < 40; ++turn) {
        const auto place = settledPlace(name, role, window);
        if (!place) {
            return std::nullopt;
        }
        if (area.contains(*place)) {
            return place;
        }
        // Button 5 turns the wheel down, 4 up.
        const bool below = place->top() > area.center().y();
        // The pointer moves first because X sends wheel clicks to the window under it. With an
        // area from y 200 to 599 the centre is 399: a control whose top is at 650 turns the wheel
        // down, one at 100 turns it up.
        xdotool({QStringLiteral("mousemove"), QString::number(area.center().x()),
                 QString::number(area.center().y()), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QStringLiteral("3"),
                 below ? QStringLiteral("5") : QStringLiteral("4")});
        testing::settle(200);
    }
    return std::nullopt;
}

QString PointerDesktop::trayItem(const QString& title) {
    QString found;
    // The result of the wait is not needed: on a timeout `found` is still empty, which is the
    // answer for no item.
    testing::waitUntil(
        [&] {
            found = watcher.firstRegistered([&](const QString& service) {
                // By the Id ("quillmere-cpu"): the Title may say more (the
                // reading, on GNOME; the app's name, on Plasma).
                const QVariant id = host.itemProperty(service, QStringLiteral("Id"));
                if (!id.isValid() || title.isEmpty()) {
                    return id.isValid();
                }
                // Everything after the first hyphen is the module's raw value, "cpu" in
                // "quillmere-cpu". An Id that names no module is passed over.
                const auto module = menuBarModuleFromRawValue(
                    id.toString().section(QLatin1Char('-'), 1).toStdString());
                if (!module) {
                    return false;
                }
                // Qualified because the parameter `title` hides the function of that name.
                const std::string_view name = quillmere::title(*module);
                return QString::fromUtf8(name.data(), static_cast<int>(name.size())) == title;
            });
            return !found.isEmpty();
        },
        10000);
    return found;
}

std::optional<DBusMenuLayoutItem> PointerDesktop::trayMenuEntry(const QString& item,
                                                                const QString& label) {
    // A std::function, so that the lambda can call itself by name. The search goes depth first and
    // tests an entry before its children, so the first match in menu order wins.
    const std::function<std::optional<DBusMenuLayoutItem>(const DBusMenuLayoutItem&)> search =
        [&](const DBusMenuLayoutItem& entry) -> std::optional<DBusMenuLayoutItem> {
        if (entry.properties.value(QStringLiteral("label")).toString() == label) {
            return entry;
        }
        for (const DBusMenuLayoutItem& child : entry.children) {
            if (auto hit = search(child)) {
                return hit;
            }
        }
        return std::nullopt;
    };
    return search(host.layout(item));
}

bool PointerDesktop::chooseFromTrayMenu(const QString& item, const QString& label) {
    const auto entry = trayMenuEntry(item, label);
    if (!entry) {
        return false;
    }
    // The event's data argument has the D-Bus type variant, so the integer is wrapped to keep it
    // from being sent as a plain one; `0u` likewise gives the unsigned timestamp.
    const QDBusVariant none(QVariant(0));
    // True means that the call was answered without an error, not that the chosen action has
    // finished.
    return host.callMenu(item, QStringLiteral("Event"),
                         {entry->id, QStringLiteral("clicked"), QVariant::fromValue(none), 0u})
               .type() == QDBusMessage::ReplyMessage;
}

void PointerDesktop::panelTakesOver(const QString& program) {
    const QString name = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection own = sessionBus.connect(QStringLiteral("acceptance-watcher"));
    // The name is given up first, so that the new panel can take it.
    own.unregisterService(name);
    panel.reset();
    // Emptied so that what is listed afterwards was registered after the change of panel.
    watcher.registered.clear();
    watcher.senders.clear();
    if (program.isEmpty()) {
        // Retried, since the bus may still count the previous panel as the owner for a moment.
        ASSERT_TRUE(testing::waitUntil([&] { return own.registerService(name); }, 5000));
        return;
    }
    const std::filesystem::path folder = home.path() / "panels";
    std::filesystem::create_directories(folder);
    const QString copy = QString::fromStdString((folder / program.toStdString()).string());
    // QFile::copy does not overwrite, so a copy left by an earlier call with the same program name
    // has to go first.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_PANEL_WATCHER_BINARY), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    // The panel gets this connection's unique bus name, which still reaches the journey once the
    // well-known name has moved.
    panel = std::make_unique<AppProcess>(copy, QStringList{own.baseService()}, environment());
    ASSERT_TRUE(panel->started());
    // Waits for an owner other than this connection; an empty owner means that nobody has taken
    // the name yet.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const QString owner = own.interface()->serviceOwner(name).value();
            return !owner.isEmpty() && owner != own.baseService();
        },
        5000));
}

}  // namespace quillmere::acceptance
