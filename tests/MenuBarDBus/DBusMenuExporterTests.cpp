#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <vector>

#include "App/MenuBar/Qt/DBusMenuExporter.h"

namespace quillmere::testing {
namespace {

DBusMenuNode menuEntry(const char* label, std::optional<bool> checked = std::nullopt) {
    DBusMenuNode node;
    node.label = QString::fromUtf8(label);
    node.checked = checked;
    node.action = [] {};
    return node;
}

// A quick menu as the tray item makes it afresh for every opening: every
// kind of property, a submenu, new actions each time.
std::vector<DBusMenuNode> exportedQuickMenu(const char* pause, bool cpuShown) {
    DBusMenuNode items = menuEntry("Menu Bar Items");
    items.children = {menuEntry("CPU", cpuShown), menuEntry("Memory", true)};
    DBusMenuNode hidden = menuEntry("2 items are hidden by the menu bar");
    hidden.enabled = false;
    hidden.icon = QImage(16, 16, QImage::Format_ARGB32);
    hidden.icon.fill(Qt::black);
    hidden.iconDescription = QStringLiteral("Warning");
    DBusMenuNode quit = menuEntry("Quit Quillmere");
    quit.shortcutKey = QStringLiteral("q");
    return {menuEntry(pause), DBusMenuNode::separator(), items, hidden, quit};
}

// Trays ask again each time a menu or submenu opens. A new layout makes them
// rebuild what is open, and LXQt closes an open submenu when told so, so the
// layout is announced only when it differs.
TEST(DBusMenuExporterTests, ALayoutIsAnnouncedOnlyWhenItChanged) {
    DBusMenuExporter exporter;
    QSignalSpy announced(&exporter, &DBusMenuExporter::LayoutUpdated);
    exporter.setMenu(exportedQuickMenu("Pause Sampling", true));
    ASSERT_EQ(announced.count(), 1);
    const uint first = exporter.revision();

    bool sameAgain = false;
    std::vector<DBusMenuNode> next;
    exporter.onAboutToShow = [&] {
        exporter.setMenu(sameAgain ? exportedQuickMenu("Pause Sampling", true) : std::move(next));
    };
    sameAgain = true;
    EXPECT_FALSE(exporter.AboutToShow(0));
    EXPECT_FALSE(exporter.AboutToShow(3));  // a submenu
    QList<int> errors;
    EXPECT_TRUE(exporter.AboutToShowGroup({0, 3}, errors).isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(exporter.revision(), first);
    EXPECT_EQ(announced.count(), 1);

    struct Case {
        const char* name;
        std::vector<DBusMenuNode> menu;
    };
    std::vector<Case> cases;
    cases.push_back({"a label", exportedQuickMenu("Resume Sampling", true)});
    cases.push_back({"a check mark in a submenu", exportedQuickMenu("Resume Sampling", false)});
    std::vector<DBusMenuNode> shorter = exportedQuickMenu("Resume Sampling", false);
    shorter.pop_back();
    cases.push_back({"an entry less", std::move(shorter)});
    sameAgain = false;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint before = exporter.revision();
        const int announcedBefore = announced.count();
        next = std::move(c.menu);
        EXPECT_TRUE(exporter.AboutToShow(0));
        EXPECT_GT(exporter.revision(), before);
        ASSERT_EQ(announced.count(), announcedBefore + 1);
        EXPECT_EQ(announced.last().at(0).toUInt(), exporter.revision());
    }
}

TEST(DBusMenuExporterTests, AnUnchangedMenuStillRunsItsNewestActions) {
    DBusMenuExporter exporter;
    int ranOld = 0;
    int ranNew = 0;
    DBusMenuNode pause = menuEntry("Pause Sampling");
    pause.action = [&] { ++ranOld; };
    exporter.setMenu({pause});
    pause.action = [&] { ++ranNew; };
    exporter.setMenu({pause});
    exporter.Event(1, QStringLiteral("clicked"), QDBusVariant(QVariant(0)), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOld, 0);
    EXPECT_EQ(ranNew, 1);
}

}  // namespace
}  // namespace quillmere::testing
