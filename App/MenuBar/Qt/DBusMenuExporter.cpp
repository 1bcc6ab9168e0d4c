/*
 * Publishes a menu tree over D-Bus and keeps entry ids stable while the menu is replaced.
 * setMenu() flattens the nodes into a map from id to entry, reusing ids from the previous map
 * where entries match, then compares both maps and signals only what differs. Hosts read the map
 * through the layout and property calls, and send clicks back as events that run the stored
 * actions. The revision rises when some kept entry's list of children changes, and the AboutToShow
 * calls use it to tell whether a refresh altered the layout.
 */
#include "App/MenuBar/Qt/DBusMenuExporter.h"

#include <QBuffer>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <mutex>


namespace quillmere {

namespace {

using ShortcutList = QList<QStringList>;

// The registration is process-wide, so several exporters share a single run of it.
void registerShortcutType() {
    static std::once_flag once;
    std::call_once(once, [] { qDBusRegisterMetaType<ShortcutList>(); });
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The X keysym name of a key; letters and digits are their own names.
QString keysymNameOf(const QString& key) {
    static const std::map<QChar, const char*> names = {
        {u' ', "space"},      {u'!', "exclam"},       {u'"', "quotedbl"},    {u'#', "numbersign"},
        {u'$', "dollar"},     {u'%', "percent"},      {u'&', "ampersand"},   {u'\'', "apostrophe"},
        {u'(', "parenleft"},  {u')', "parenright"},   {u'*', "asterisk"},    {u'+', "plus"},
        {u',', "comma"},      {u'-', "minus"},        {u'.', "period"},      {u'/', "slash"},
        {u':', "colon"},      {u';', "semicolon"},    {u'<', "less"},        {u'=', "equal"},
        {u'>', "greater"},    {u'?', "question"},     {u'@', "at"},          {u'[', "bracketleft"},
        {u'\\', "backslash"}, {u']', "bracketright"}, {u'^', "asciicircum"}, {u'_', "underscore"},
        {u'`', "grave"},      {u'{', "braceleft"},    {u'|', "bar"},         {u'}', "braceright"},
        {u'~', "asciitilde"},
    };
    // Only one-character keys are looked up: "," becomes "comma", while a longer name such as "F5"
    // passes through unchanged.
    if (key.size() == 1) {
        const auto found = names.find(key.front());
        if (found != names.end()) {
            return QString::fromLatin1(found->second);
        }
    }
    return key;
}

QString keyNameOf(const QString& key, DBusMenuExporter::ShortcutKeyNames names) {
    // Plus and minus get their keysym names whichever naming is chosen; other keys do so only in
    // keysym mode.
    if (names == DBusMenuExporter::ShortcutKeyNames::keysym || key == QLatin1String("+") ||
        key == QLatin1String("-")) {
        return keysymNameOf(key);
    }
    return key;
}

QVariantMap propertiesOf(const DBusMenuNode& node, DBusMenuExporter::ShortcutKeyNames names) {
    QVariantMap properties;
    // A separator carries just its type and visibility, so it returns before label, state and
    // shortcut are added.
    if (node.kind == DBusMenuNode::Kind::separator) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        properties.insert(QStringLiteral("visible"), node.visible);
        return properties;
    }
    properties.insert(QStringLiteral("label"), node.label);
    properties.insert(QStringLiteral("enabled"), node.enabled);
    properties.insert(QStringLiteral("visible"), node.visible);
    // No value means the entry is not checkable and gets no toggle properties; an unchecked one
    // still gets them, with state 0.
    if (node.checked.has_value()) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), *node.checked ? 1 : 0);
    }
    if (!node.children.empty()) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (!node.shortcutKey.isEmpty()) {
        const ShortcutList shortcut{
            QStringList{QStringLiteral("Control"), keyNameOf(node.shortcutKey, names)}};
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
    }
    if (!node.icon.isNull()) {
        properties.insert(QStringLiteral("icon-data"), pngOf(node.icon));
    }
    if (!node.iconDescription.isEmpty()) {
        properties.insert(QStringLiteral("accessible-desc"), node.iconDescription);
    }
    return properties;
}

}  // namespace

DBusMenuNode DBusMenuNode::separator() {
    DBusMenuNode node;
    node.kind = Kind::separator;
    return node;
}

DBusMenuExporter::DBusMenuExporter(QObject* parent) : QObject(parent) {
    registerDBusTrayTypes();
    registerShortcutType();
    // Id 0 is the menu's root. It has to exist from the start, as setMenu() looks up the earlier
    // root to carry over its properties and match its children.
    entries_.emplace(0, Entry{});
    entries_[0].properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
}

QString DBusMenuExporter::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

bool DBusMenuExporter::exportOn(QDBusConnection& connection) {
    return connection.registerObject(QString::fromLatin1(objectPath), this,
                                     QDBusConnection::ExportScriptableContents |
                                         QDBusConnection::ExportAllProperties);
}

// Consumes the nodes: their actions are moved into the new map. The old map stays alive until
// announceChanges() has compared the two.
void DBusMenuExporter::setMenu(std::vector<DBusMenuNode> entries) {
    std::map<int, Entry> before = std::move(entries_);
    entries_.clear();
    Entry root;
    root.properties = before[0].properties;
    entries_.emplace(0, std::move(root));
    std::vector<int> children = addChildren(entries, before, 0);
    entries_[0].children = std::move(children);
    announceChanges(before);
}

// Adds the nodes and their subtrees to entries_ and returns their ids in order. `previous` is the
// earlier entry these nodes are children of; without one there is nothing to match, and each node
// gets a new id.
std::vector<int> DBusMenuExporter::addChildren(std::vector<DBusMenuNode>& nodes,
                                               const std::map<int, Entry>& before,
                                               std::optional<int> previous) {
    std::vector<int> earlier;
    if (previous) {
        earlier = before.at(*previous).children;
    }
    // Each earlier entry is reused at most once. If ids 3 and 4 both had key "a", two new nodes
    // with key "a" get 3 and then 4.
    std::vector<bool> taken(earlier.size(), false);
    std::size_t nextWithoutKey = 0;  // keyless entries pair in order
    std::vector<int> ids;
    ids.reserve(nodes.size());
    for (DBusMenuNode& node : nodes) {
        const bool separator = node.kind == DBusMenuNode::Kind::separator;
        std::optional<int> kept;
        // Keyed nodes search all earlier siblings, so they keep their id when moved. Keyless ones
        // search onward from the last keyless match. Say ids 1, 2 and 3 are keyless and 2 is a
        // separator: two plain keyless nodes take 1 and 3, and a separator after them finds
        // nothing left and gets a new id.
        for (std::size_t i = node.key.isEmpty() ? nextWithoutKey : 0; i < earlier.size(); ++i) {
            const Entry& old = before.at(earlier[i]);
            if (!taken[i] && old.key == node.key && old.separator == separator) {
                taken[i] = true;
                kept = earlier[i];
                if (node.key.isEmpty()) {
                    nextWithoutKey = i + 1;
                }
                break;
            }
        }
        // New ids only count up, so a host still holding a removed entry's id does not reach a
        // different entry by it.
        const int id = kept ? *kept : nextId_++;
        Entry entry;
        entry.key = node.key;
        entry.separator = separator;
        entry.properties = propertiesOf(node, shortcutKeyNames_);
        entry.action = std::move(node.action);
        entries_.emplace(id, std::move(entry));
        // Passes on the matched id, so children are compared only with those of the same earlier
        // parent. Under a new entry the whole subtree gets new ids.
        std::vector<int> children = addChildren(node.children, before, kept);
        entries_[id].children = std::move(children);
        ids.push_back(id);
    }
    return ids;
}

void DBusMenuExporter::announceChanges(const std::map<int, Entry>& before) {
    DBusMenuItemPropertiesList updated;
    DBusMenuItemKeysList removed;
    std::vector<int> rearranged;
    // Only entries present in both maps are compared. Added and removed ones show up as a change
    // in their parent's children.
    for (const auto& [id, entry] : entries_) {
        const auto old = before.find(id);
        if (old == before.end()) {
            continue;  // the host reads a new entry whole
        }
        const QVariantMap& was = old->second.properties;
        QVariantMap changed;
        for (auto it = entry.properties.begin(); it != entry.properties.end(); ++it) {
            const auto previous = was.find(it.key());
            if (previous == was.end() || previous.value() != it.value()) {
                changed.insert(it.key(), it.value());
            }
        }
        // A property that vanished needs its own list, as when an entry stops being checkable and
        // loses its two toggle properties.
        QStringList gone;
        for (auto it = was.begin(); it != was.end(); ++it) {
            if (!entry.properties.contains(it.key())) {
                gone.append(it.key());
            }
        }
        if (!changed.isEmpty()) {
            updated.append({id, changed});
        }
        if (!gone.isEmpty()) {
            removed.append({id, gone});
        }
        // Order counts as well: children 1, 2 turning into 2, 1 is a layout change.
        if (entry.children != old->second.children) {
            rearranged.push_back(id);
        }
    }
    // Properties first: a host that fetches the layout on the announcement
    // below then finds the entries it keeps already current.
    if (!updated.isEmpty() || !removed.isEmpty()) {
        emit ItemsPropertiesUpdated(updated, removed);
    }
    if (rearranged.empty()) {
        return;
    }
    // Rises once per menu change however many parents are announced, and not at all when only
    // properties changed.
    ++revision_;
    for (const int parent : rearranged) {
        emit LayoutUpdated(revision_, parent);
    }
}

// An empty list of names selects all properties; names the entry lacks are left out of the result.
QVariantMap DBusMenuExporter::filtered(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap result;
    for (const QString& name : names) {
        const auto found = properties.find(name);
        if (found != properties.end()) {
            result.insert(name, found.value());
        }
    }
    return result;
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList& names) const {
    const Entry& entry = entries_.at(id);
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = filtered(entry.properties, names);
    // Depth 0 stops at this entry, and a negative depth goes all the way down. With depth 1 the
    // children are included but not their own children.
    if (depth != 0) {
        for (const int child : entry.children) {
            item.children.append(layoutOf(child, depth < 0 ? -1 : depth - 1, names));
        }
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout) {
    if (entries_.count(parentId) == 0) {
        // An error reply needs a pending D-Bus message, which a direct call from C++ does not
        // have. Such a caller gets its `layout` back untouched.
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu entry %1").arg(parentId));
        }
        return revision_;
    }
    layout = layoutOf(parentId, recursionDepth, propertyNames);
    return revision_;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames) {
    DBusMenuItemPropertiesList result;
    // An empty list asks for every entry.
    if (ids.isEmpty()) {
        for (const auto& [id, entry] : entries_) {
            result.append({id, filtered(entry.properties, propertyNames)});
        }
        return result;
    }
    for (const int id : ids) {
        const auto found = entries_.find(id);
        // Unknown ids are skipped without an error, so the result can be shorter than the request.
        if (found != entries_.end()) {
            result.append({id, filtered(found->second.properties, propertyNames)});
        }
    }
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second.properties.contains(name)) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No property %1 of entry %2").arg(name).arg(id));
        }
        // Only a direct caller sees this 0; over D-Bus the error reply is sent in its place.
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(found->second.properties.value(name));
}

// Returns false only for an unknown id. Events that are ignored, and clicks on disabled entries or
// ones without an action, still count as handled.
bool DBusMenuExporter::runEvent(int id, const QString& eventId) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return false;
    }
    if (eventId != QLatin1String("clicked")) {
        return true;  // hovered, opened, closed: nothing to do
    }
    // The queued call takes its own copy of the action, so it can still run if setMenu() replaces
    // this entry first.
    const Entry& entry = found->second;
    if (!entry.properties.value(QStringLiteral("enabled"), true).toBool() || !entry.action) {
        return true;
    }
    // Run after the reply: the action may replace this very menu.
    QMetaObject::invokeMethod(this, [action = entry.action] { action(); }, Qt::QueuedConnection);
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!runEvent(id, eventId) && calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu entry %1").arg(id));
    }
}

// An unknown id does not stop the group: the remaining events still run, and the failed ids are
// returned together.
QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!runEvent(event.id, event.eventId)) {
            idErrors.append(event.id);
        }
    }
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int id) {
    if (entries_.count(id) == 0) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu entry %1").arg(id));
        }
        return false;
    }
    // The callback may call setMenu(). If that changes the layout the revision moves and the host
    // is told to fetch it again; changes to properties alone return false, as their signal already
    // carries the new values.
    const uint before = revision_;
    if (onAboutToShow) {
        onAboutToShow();
    }
    return revision_ != before;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updatesNeeded;
    const uint before = revision_;
    // Runs once for the whole group and before the ids are checked, so an entry the callback
    // removes is reported as an error.
    if (onAboutToShow) {
        onAboutToShow();
    }
    for (const int id : ids) {
        if (entries_.count(id) == 0) {
            idErrors.append(id);
        } else if (revision_ != before) {
            updatesNeeded.append(id);
        }
    }
    return updatesNeeded;
}

}  // namespace quillmere
