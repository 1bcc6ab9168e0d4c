#include "App/MenuBar/Qt/DBusMenuExporter.h"

#include <QBuffer>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QMetaObject>

#include <mutex>

namespace quillmere {

namespace {

using ShortcutList = QList<QStringList>;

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

QVariantMap propertiesOf(const DBusMenuNode& node) {
    QVariantMap properties;
    if (node.kind == DBusMenuNode::Kind::separator) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        properties.insert(QStringLiteral("visible"), node.visible);
        return properties;
    }
    properties.insert(QStringLiteral("label"), node.label);
    properties.insert(QStringLiteral("enabled"), node.enabled);
    properties.insert(QStringLiteral("visible"), node.visible);
    if (node.checked.has_value()) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), *node.checked ? 1 : 0);
    }
    if (!node.children.empty()) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (!node.shortcutKey.isEmpty()) {
        const ShortcutList shortcut{QStringList{QStringLiteral("Control"), node.shortcutKey}};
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

void DBusMenuExporter::setMenu(std::vector<DBusMenuNode> entries) {
    std::map<int, Entry> before = std::move(entries_);
    entries_.clear();
    Entry root;
    root.properties = before[0].properties;
    entries_.emplace(0, std::move(root));
    nextId_ = 1;
    for (DBusMenuNode& node : entries) {
        const int id = add(node);
        entries_[0].children.push_back(id);
    }
    // The host rebuilds what it shows on every announcement, and some close
    // an open submenu then: the same menu again keeps its revision. Its new
    // actions are kept all the same, since they may hold newer state.
    if (sameLayout(before, entries_)) {
        return;
    }
    ++revision_;
    emit LayoutUpdated(revision_, 0);
}

bool DBusMenuExporter::sameLayout(const std::map<int, Entry>& a, const std::map<int, Entry>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.children != j->second.children ||
            i->second.properties != j->second.properties) {
            return false;
        }
    }
    return true;
}

int DBusMenuExporter::add(DBusMenuNode& node) {
    const int id = nextId_++;
    Entry entry;
    entry.properties = propertiesOf(node);
    entry.action = std::move(node.action);
    entries_.emplace(id, std::move(entry));
    for (DBusMenuNode& child : node.children) {
        const int childId = add(child);
        entries_[id].children.push_back(childId);
    }
    return id;
}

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
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(found->second.properties.value(name));
}

bool DBusMenuExporter::runEvent(int id, const QString& eventId) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return false;
    }
    if (eventId != QLatin1String("clicked")) {
        return true;  // hovered, opened, closed: nothing to do
    }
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
    const uint before = revision_;
    if (onAboutToShow) {
        onAboutToShow();
    }
    return revision_ != before;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updatesNeeded;
    const uint before = revision_;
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
