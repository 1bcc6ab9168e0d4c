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
#include "App/MenuBar/TrayHostProfile.h"

namespace quillmere {

// One entry of a menu as the tray host is to show it. Separators carry only
// their kind; an entry with children opens a submenu.
struct DBusMenuNode {
    enum class Kind { normal, separator };

    Kind kind = Kind::normal;
    // What the entry is, unique among its siblings ("pause", "items.cpu"):
    // an entry with the key of one shown before keeps that entry's id, so
    // the host updates it in place. Entries without a key are paired with
    // the earlier ones of their kind in order.
    QString key;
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
// action on the event loop after the call has been answered.
//
// A new menu is announced as the hosts read announcements. Entries that stay
// (by key, see DBusMenuNode) keep their ids; those whose properties changed
// go out in one ItemsPropertiesUpdated, since some hosts (GNOME's) take from
// a new layout only the type and children-display of entries they know. Only
// when entries came, went or moved does the layout revision go up, with one
// LayoutUpdated for each entry whose children changed; new entries get ids
// never used before, so no host mistakes one for an entry it knew. The same
// menu again announces nothing. The host may also ask, just before it opens
// the menu, whether the layout should be fetched again, and `onAboutToShow`
// gets that chance to rebuild it. Main thread only.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr const char* objectPath = "/MenuBar";

    // How a host reads the key of a shortcut (its TrayHostProfile says).
    using ShortcutKeyNames = MenuKeyNames;

    // Names shortcut keys with keysym names until told otherwise.
    explicit DBusMenuExporter(QObject* parent = nullptr);

    // Applies from the next setMenu on.
    void setShortcutKeyNames(ShortcutKeyNames names) { shortcutKeyNames_ = names; }
    ShortcutKeyNames shortcutKeyNames() const { return shortcutKeyNames_; }

    // Replaces the whole menu and announces what changed.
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
        QString key;
        bool separator = false;
        QVariantMap properties;
        std::vector<int> children;
        std::function<void()> action;
    };

    // Adds `nodes` as the children of an entry that was `before`'s entry
    // `previous` (none: a new entry), keeping the ids of the children it
    // had; returns their ids in order.
    std::vector<int> addChildren(std::vector<DBusMenuNode>& nodes,
                                 const std::map<int, Entry>& before, std::optional<int> previous);
    // Announces how entries_ differs from `before`.
    void announceChanges(const std::map<int, Entry>& before);
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names) const;
    static QVariantMap filtered(const QVariantMap& properties, const QStringList& names);
    bool runEvent(int id, const QString& eventId);

    std::map<int, Entry> entries_;
    ShortcutKeyNames shortcutKeyNames_ = ShortcutKeyNames::keysym;
    int nextId_ = 1;
    uint revision_ = 0;
};

}  // namespace quillmere
