#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/Qt/DBusMenuExporter.h"
#include "App/MenuBar/SessionDescription.h"
#include "App/MenuBar/TrayHostProfile.h"

namespace quillmere::testing {
namespace {

DBusMenuNode menuEntry(const char* key, const char* label,
                       std::optional<bool> checked = std::nullopt) {
    DBusMenuNode node;
    node.key = QString::fromUtf8(key);
    node.label = QString::fromUtf8(label);
    node.checked = checked;
    node.action = [] {};
    return node;
}

// A quick menu as the tray item makes it afresh for every opening: every
// kind of property, a submenu, new actions each time.
struct QuickMenu {
    const char* pause = "Pause Sampling";
    bool cpuShown = true;
    bool networkListed = false;
    bool warningIcon = true;
    bool clipping = false;  // a block before Settings
    bool quit = true;

    std::vector<DBusMenuNode> nodes() const {
        DBusMenuNode items = menuEntry("items", "Menu Bar Items");
        items.children = {menuEntry("items.cpu", "CPU", cpuShown),
                          menuEntry("items.memory", "Memory", true)};
        if (networkListed) {
            items.children.push_back(menuEntry("items.network", "Network", false));
        }
        DBusMenuNode hidden = menuEntry("hidden", "2 items are hidden by the menu bar");
        hidden.enabled = false;
        if (warningIcon) {
            hidden.icon = QImage(16, 16, QImage::Format_ARGB32);
            hidden.icon.fill(Qt::black);
            hidden.iconDescription = QStringLiteral("Warning");
        }
        std::vector<DBusMenuNode> menu = {menuEntry("pause", pause), DBusMenuNode::separator(),
                                          items, hidden};
        if (clipping) {
            menu.push_back(DBusMenuNode::separator());
            menu.push_back(menuEntry("clipping.useCompact", "Use Compact Item"));
        }
        DBusMenuNode settings = menuEntry("settings", "Settings\xE2\x80\xA6");
        settings.shortcutKey = QStringLiteral(",");
        menu.push_back(settings);
        menu.push_back(DBusMenuNode::separator());
        if (quit) {
            DBusMenuNode last = menuEntry("quit", "Quit Quillmere");
            last.shortcutKey = QStringLiteral("q");
            menu.push_back(last);
        }
        return menu;
    }
};

// The id of every entry by its label ("---" and a number for separators).
std::map<QString, int> idsOf(DBusMenuExporter& exporter) {
    DBusMenuLayoutItem root;
    exporter.GetLayout(0, -1, {}, root);
    std::map<QString, int> ids;
    int separators = 0;
    std::function<void(const DBusMenuLayoutItem&)> walk = [&](const DBusMenuLayoutItem& node) {
        for (const DBusMenuLayoutItem& child : node.children) {
            const QString label = child.properties.value(QStringLiteral("label")).toString();
            ids[label.isEmpty() ? QStringLiteral("---%1").arg(++separators) : label] = child.id;
            walk(child);
        }
    };
    walk(root);
    return ids;
}

// What the exporter announced, in order, entries named by label.
class Announcements {
public:
    explicit Announcements(DBusMenuExporter& exporter)
        : properties_(&exporter, &DBusMenuExporter::ItemsPropertiesUpdated),
          layouts_(&exporter, &DBusMenuExporter::LayoutUpdated) {}

    // "label: name=value, ...", "label: -name, ...", "layout of label", in
    // the order of each signal's lists; forgets what it returned.
    std::vector<std::string> take(const std::map<QString, int>& ids, uint revision) {
        const auto nameOf = [&](int id) {
            for (const auto& [label, known] : ids) {
                if (known == id) {
                    return label.toStdString();
                }
            }
            return id == 0 ? std::string("root") : "new " + std::to_string(id);
        };
        std::vector<std::string> said;
        for (const QList<QVariant>& signal : properties_) {
            for (const auto& entry : signal.at(0).value<DBusMenuItemPropertiesList>()) {
                std::string line = nameOf(entry.id) + ":";
                for (auto it = entry.properties.begin(); it != entry.properties.end(); ++it) {
                    line +=
                        " " + it.key().toStdString() + "=" + it.value().toString().toStdString();
                }
                said.push_back(line);
            }
            for (const auto& entry : signal.at(1).value<DBusMenuItemKeysList>()) {
                said.push_back(nameOf(entry.id) + ": -" +
                               entry.names.join(QStringLiteral(" -")).toStdString());
            }
        }
        for (const QList<QVariant>& signal : layouts_) {
            if (signal.at(0).toUInt() != revision) {
                said.push_back("a stale revision");
            }
            said.push_back("layout of " + nameOf(signal.at(1).toInt()));
        }
        properties_.clear();
        layouts_.clear();
        return said;
    }

private:
    QSignalSpy properties_;
    QSignalSpy layouts_;
};

using Said = std::vector<std::string>;

// Hosts such as GNOME's take from a new layout only the structure and two
// properties of entries they know, so a change of label, check or icon goes
// out as a property change of that entry; a layout is announced only when
// entries come, go or move, naming the entry whose children changed.
TEST(DBusMenuExporterTests, EachChangeIsAnnouncedTheWayHostsReadIt) {
    DBusMenuExporter exporter;
    Announcements announced(exporter);
    QuickMenu menu;
    exporter.setMenu(menu.nodes());
    EXPECT_EQ(announced.take(idsOf(exporter), exporter.revision()), Said{"layout of root"});

    struct Case {
        const char* name;
        std::function<void(QuickMenu&)> change;
        Said expected;
    };
    const std::vector<Case> cases = {
        {"the same menu again", [](QuickMenu&) {}, {}},
        {"a label",
         [](QuickMenu& m) { m.pause = "Resume Sampling"; },
         {"Resume Sampling: label=Resume Sampling"}},
        {"a check mark in a submenu",
         [](QuickMenu& m) { m.cpuShown = false; },
         {"CPU: toggle-state=0"}},
        {"an icon taken away",
         [](QuickMenu& m) { m.warningIcon = false; },
         {"2 items are hidden by the menu bar: -accessible-desc -icon-data"}},
        {"an entry more in a submenu",
         [](QuickMenu& m) { m.networkListed = true; },
         {"layout of Menu Bar Items"}},
        {"a block in the middle", [](QuickMenu& m) { m.clipping = true; }, {"layout of root"}},
        {"an entry less", [](QuickMenu& m) { m.quit = false; }, {"layout of root"}},
        {"a label and an entry at once",
         [](QuickMenu& m) {
             m.pause = "Pause Sampling";
             m.quit = true;
         },
         {"Pause Sampling: label=Pause Sampling", "layout of root"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint revision = exporter.revision();
        const std::map<QString, int> before = idsOf(exporter);
        c.change(menu);
        exporter.setMenu(menu.nodes());
        const std::map<QString, int> after = idsOf(exporter);
        std::map<QString, int> named = after;
        // Entries that stayed keep their ids; the changed label goes by its
        // new name.
        for (const auto& [label, id] : before) {
            if (after.count(label) != 0 && !label.startsWith(QLatin1String("---"))) {
                EXPECT_EQ(after.at(label), id) << label.toStdString();
            }
        }
        EXPECT_EQ(announced.take(named, exporter.revision()), c.expected);
        const bool rearranged = !c.expected.empty() && c.expected.back().rfind("layout of", 0) == 0;
        EXPECT_EQ(exporter.revision(), rearranged ? revision + 1 : revision);
    }
}

// New entries get ids no entry had before, so a host never takes one for an
// entry it knew; entries that stay keep theirs wherever they move.
TEST(DBusMenuExporterTests, NewEntriesGetIdsNeverSeenAndKeptOnesKeepTheirs) {
    DBusMenuExporter exporter;
    QuickMenu menu;
    exporter.setMenu(menu.nodes());
    const std::map<QString, int> first = idsOf(exporter);
    int highest = 0;
    for (const auto& entry : first) {
        highest = std::max(highest, entry.second);
    }

    menu.quit = false;
    exporter.setMenu(menu.nodes());
    menu.quit = true;
    menu.clipping = true;
    exporter.setMenu(menu.nodes());
    const std::map<QString, int> later = idsOf(exporter);
    for (const char* kept : {"Pause Sampling", "Menu Bar Items", "CPU", "Settings\xE2\x80\xA6"}) {
        EXPECT_EQ(later.at(QString::fromUtf8(kept)), first.at(QString::fromUtf8(kept))) << kept;
    }
    EXPECT_GT(later.at(QStringLiteral("Use Compact Item")), highest);
    EXPECT_GT(later.at(QStringLiteral("Quit Quillmere")), highest);
    EXPECT_NE(later.at(QStringLiteral("Quit Quillmere")),
              first.at(QStringLiteral("Quit Quillmere")));
}

// Trays ask again each time a menu or submenu opens; the answer says whether
// the layout must be read again, which only a new layout needs.
TEST(DBusMenuExporterTests, AboutToShowAsksForANewReadOnlyWhenTheLayoutChanged) {
    DBusMenuExporter exporter;
    QuickMenu menu;
    exporter.setMenu(menu.nodes());
    exporter.onAboutToShow = [&] { exporter.setMenu(menu.nodes()); };
    const int items = idsOf(exporter).at(QStringLiteral("Menu Bar Items"));

    EXPECT_FALSE(exporter.AboutToShow(0));
    EXPECT_FALSE(exporter.AboutToShow(items));
    menu.pause = "Resume Sampling";  // told with the properties
    EXPECT_FALSE(exporter.AboutToShow(0));
    menu.networkListed = true;
    EXPECT_TRUE(exporter.AboutToShow(items));
    QList<int> errors;
    EXPECT_TRUE(exporter.AboutToShowGroup({0, items}, errors).isEmpty());
    menu.networkListed = false;
    EXPECT_EQ(exporter.AboutToShowGroup({0, items, 9999}, errors), (QList<int>{0, items}));
    EXPECT_EQ(errors, QList<int>{9999});
}

TEST(DBusMenuExporterTests, AnUnchangedMenuStillRunsItsNewestActions) {
    DBusMenuExporter exporter;
    int ranOld = 0;
    int ranNew = 0;
    DBusMenuNode pause = menuEntry("pause", "Pause Sampling");
    pause.action = [&] { ++ranOld; };
    exporter.setMenu({pause});
    pause.action = [&] { ++ranNew; };
    exporter.setMenu({pause});
    exporter.Event(1, QStringLiteral("clicked"), QDBusVariant(QVariant(0)), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOld, 0);
    EXPECT_EQ(ranNew, 1);
}

// GTK hosts (Xfce) show a shortcut only when its key is an X keysym name,
// Qt hosts (Plasma, LXQt) only when it is Qt's key text; both read "plus"
// and "minus".
TEST(DBusMenuExporterTests, ShortcutKeysTravelAsTheDesktopsTrayReadsThem) {
    using Names = DBusMenuExporter::ShortcutKeyNames;
    struct Case {
        const char* key;
        const char* keysym;
        const char* qt;
    };
    const std::vector<Case> cases = {
        {",", "comma", ","},     {".", "period", "."},      {"+", "plus", "plus"},
        {"-", "minus", "minus"}, {"/", "slash", "/"},       {";", "semicolon", ";"},
        {"=", "equal", "="},     {"[", "bracketleft", "["}, {"\\", "backslash", "\\"},
        {"?", "question", "?"},  {" ", "space", " "},       {"q", "q", "q"},
        {"Q", "Q", "Q"},         {"1", "1", "1"},
    };
    DBusMenuExporter exporter;
    for (const Names names : {Names::keysym, Names::qt}) {
        exporter.setShortcutKeyNames(names);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (names == Names::qt ? " for Qt" : " as keysym"));
            DBusMenuNode entry = menuEntry("settings", "Settings\xE2\x80\xA6");
            entry.shortcutKey = QString::fromUtf8(c.key);
            exporter.setMenu({entry});
            const QVariant shortcut =
                exporter.GetProperty(idsOf(exporter).begin()->second, QStringLiteral("shortcut"))
                    .variant();
            const QList<QStringList> presses = shortcut.value<QList<QStringList>>();
            ASSERT_EQ(presses.size(), 1);
            EXPECT_EQ(presses[0].join(QLatin1Char('|')).toStdString(),
                      std::string("Control|") + (names == Names::qt ? c.qt : c.keysym));
        }
    }

    // The tray decides: read from the watcher's program where it could be,
    // else from the desktop's names.
    struct Session {
        const char* desktop;  // XDG_CURRENT_DESKTOP
        const char* watcherProgram;
        Names names;
    };
    const std::vector<Session> sessions = {
        {"KDE", "/usr/bin/kded5", Names::qt},
        {"KDE", "", Names::qt},
        {"LXQt", "/usr/bin/lxqt-panel", Names::qt},
        {"", "/usr/bin/lxqt-panel", Names::qt},  // LXQt started without its desktop's name
        {"XFCE", "/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0", Names::keysym},
        {"MATE", "", Names::keysym},
        {"ubuntu:GNOME", "/usr/bin/gnome-shell", Names::keysym},
        {"KDE", "/usr/bin/gnome-shell", Names::keysym},  // the tray outweighs the name
        {"", "", Names::keysym},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(std::string(s.desktop) + " served by " + s.watcherProgram);
        const SessionDescription session = SessionDescription::read(
            [&](std::string_view name) -> std::optional<std::string> {
                if (name == "XDG_CURRENT_DESKTOP" && *s.desktop != '\0') {
                    return s.desktop;
                }
                return std::nullopt;
            },
            s.watcherProgram);
        EXPECT_EQ(trayHostProfile(session.trayHost()).keyNames, s.names);
    }
}

}  // namespace
}  // namespace quillmere::testing
