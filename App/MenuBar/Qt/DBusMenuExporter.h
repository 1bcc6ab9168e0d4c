#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "App/MenuBar/Qt/DBusTrayTypes.h"

namespace quillmere {

// One entry of a menu as the tray host is to show it. Separators carry only
// their kind; an entry with children opens a submenu.
struct DBusMenuNode {
    enum class Kind { normal, separator };

    Kind kind = Kind::normal;
    QString label;
    bool enabled = true;
    bool visible = true;
    std::optional<bool> checked;  // a check mark when present
    QString shortcutKey;          // with Control: "," or "q"; empty for none
    QImage icon;                  // sent as PNG bytes when not null
    QString iconDescription;      // what the icon says, for screen readers
    std::function<void()> action;
    std::vector<DBusMenuNode> children;

    static DBusMenuNode separator();
};

// Serves a menu under com.canonical.dbusmenu so that the tray host draws it
// itself (a right click on the item): the host walks the layout, reads the
// entries' properties and sends "clicked" events back, which run the entry's
// action on the event loop after the call has been answered. A menu that
// differs from the one shown bumps the layout revision and says so; the
// host may also ask, just before it opens the menu, whether the layout
// should be fetched again, and `onAboutToShow` gets that chance to rebuild
// it. Main thread only.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr const char* objectPath = "/MenuBar";

    explicit DBusMenuExporter(QObject* parent = nullptr);

    // Replaces the whole menu; ids are given anew in depth-first order.
    void setMenu(std::vector<DBusMenuNode> entries);
    uint revision() const { return revision_; }

    // Puts the menu on a connection at objectPath.
    bool exportOn(QDBusConnection& connection);

    // Called when the host is about to open the menu (or a submenu).
    std::function<void()> onAboutToShow;

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                quillmere::DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE quillmere::DBusMenuItemPropertiesList GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const quillmere::DBusMenuEventList& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const quillmere::DBusMenuItemPropertiesList& updated,
                                             const quillmere::DBusMenuItemKeysList& removed);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    struct Entry {
        QVariantMap properties;
        std::vector<int> children;
        std::function<void()> action;
    };

    int add(DBusMenuNode& node);
    // Whether two menus show the same: the same entries with the same
    // properties in the same places; actions are not compared.
    static bool sameLayout(const std::map<int, Entry>& a, const std::map<int, Entry>& b);
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names) const;
    static QVariantMap filtered(const QVariantMap& properties, const QStringList& names);
    bool runEvent(int id, const QString& eventId);

    std::map<int, Entry> entries_;
    int nextId_ = 1;
    uint revision_ = 0;
};

}  // namespace quillmere
