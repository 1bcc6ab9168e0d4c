#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>

#include "App/MenuBar/Qt/DBusTrayTypes.h"

namespace quillmere::testing {

// How a tray host keeps its copy of an item's quick menu.
enum class MenuRules {
    // libdbusmenu (Xfce's panel and most GTK hosts): on LayoutUpdated it
    // reads the layout again with every property, and each entry takes what
    // it reads.
    libdbusmenu,
    // GNOME Shell's AppIndicator extension: on LayoutUpdated it reads the
    // layout with only the properties "type" and "children-display";
    // entries it knows take those two and their new children, entries it
    // does not know are read whole (GetGroupProperties). Any other property
    // of a known entry changes only with ItemsPropertiesUpdated.
    gnomeExtension,
};

// A dbusmenu client that keeps its copy of an item's menu the way a tray
// host does, so a test sees what that host shows:
// - it reads the whole menu once when it meets the item;
// - on LayoutUpdated it reads the layout by its rules (above), and entries
//   no longer in the layout are forgotten;
// - on ItemsPropertiesUpdated it sets and removes the properties named, for
//   the entries it knows;
// - when the menu opens it sends AboutToShow for the root and reads the
//   layout as above when the answer asks for it.
// Every call is asynchronous, as the hosts' are, and the item may run on
// the same thread.
class HostMenuClient : public QObject {
    Q_OBJECT

public:
    HostMenuClient(QDBusConnection connection, QString service, MenuRules rules);

    // Listens for the menu's signals and reads it whole; false on an error.
    bool load();
    // The user opens the menu.
    void open();
    // Whether every call it made has been answered.
    bool idle() const { return pending_ == 0; }

    // The copy as a GetLayout(0, -1, []) answer would give it.
    DBusMenuLayoutItem copy() const;

private Q_SLOTS:
    void layoutUpdated(const QDBusMessage& message);
    void itemsPropertiesUpdated(const QDBusMessage& message);

private:
    struct Item {
        QVariantMap properties;
        QList<int> children;
    };

    QDBusMessage menuCall(const QString& method, const QVariantList& arguments) const;
    void call(const QString& method, const QVariantList& arguments,
              std::function<void(const QDBusMessage&)> answered);
    void readLayout();
    void takeLayout(const DBusMenuLayoutItem& node, QList<int>& unknown);
    DBusMenuLayoutItem copyOf(int id) const;

    QDBusConnection connection_;
    QString service_;
    MenuRules rules_;
    std::map<int, Item> items_;
    int pending_ = 0;
};

// The menu as lines, one entry a line, indented by depth: the id, then the
// properties sorted by name, with values made comparable (a shortcut as
// text, an icon by its size). Two menus are the same when their lines are.
QStringList menuLines(const DBusMenuLayoutItem& root);

// The lines in which two menus differ, each as "-" the first's and "+" the
// second's; empty when they are the same.
QStringList menuDifferences(const DBusMenuLayoutItem& first, const DBusMenuLayoutItem& second);

}  // namespace quillmere::testing
