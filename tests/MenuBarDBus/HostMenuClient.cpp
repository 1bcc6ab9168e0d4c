/*
 * Mirrors an item's dbusmenu menu on the client side and turns menus into comparable text. The
 * copy is a flat map from id to properties and child ids. load() subscribes to the two signals and
 * fills the map; afterwards a LayoutUpdated signal, or an AboutToShow answer of true, leads
 * through readLayout() to takeLayout(), which merges by the chosen rules, while
 * ItemsPropertiesUpdated edits properties in place. copy() rebuilds the nested tree from the map.
 * Answers arrive through the event loop, so a caller has to let it run until idle() before
 * comparing copies.
 */
#include "tests/MenuBarDBus/HostMenuClient.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <set>

#include "App/MenuBar/Qt/DBusMenuExporter.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::testing {

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// A nested D-Bus structure arrives in a message as a QDBusArgument still to be demarshalled, so a
// plain QVariant conversion to T would not read it.
template <typename T>
T argumentAs(const QVariant& value) {
    return qdbus_cast<T>(value.value<QDBusArgument>());
}

// The type goes in front of the value, so the number 1 ("int:1") and the text 1 ("QString:1")
// count as different. A shortcut [["Control", "q"]] that arrived over D-Bus becomes
// "aas:Control+q".
QString comparable(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        const QString signature = argument.currentSignature();
        if (signature == QLatin1String("aas")) {
            QStringList presses;
            for (const QStringList& press : qdbus_cast<QList<QStringList>>(argument)) {
                presses.append(press.join(QLatin1Char('+')));
            }
            return QStringLiteral("aas:") + presses.join(QLatin1Char(' '));
        }
        // For other structures the signature alone stands in; their contents play no part in a
        // comparison.
        return QStringLiteral("argument:") + signature;
    }
    // Bytes are shown as their length and the first eight hex digits of their MD5, which keeps a
    // line short yet tells two icons of equal size apart.
    if (value.userType() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("bytes:%1:%2")
            .arg(bytes.size())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8)));
    }
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

// Writes a parent before its children, in layout order. QVariantMap iterates by sorted key, so the
// order in which properties were set does not matter. An entry with id 3 at depth 1 gives "  3
// label=QString:CPU".
void addLines(const DBusMenuLayoutItem& node, int depth, QStringList& lines) {
    QStringList properties;
    for (auto it = node.properties.begin(); it != node.properties.end(); ++it) {
        properties.append(it.key() + QLatin1Char('=') + comparable(it.value()));
    }
    lines.append(QString(depth * 2, QLatin1Char(' ')) + QString::number(node.id) +
                 QLatin1Char(' ') + properties.join(QStringLiteral(", ")));
    for (const DBusMenuLayoutItem& child : node.children) {
        addLines(child, depth + 1, lines);
    }
}

}  // namespace

QStringList menuLines(const DBusMenuLayoutItem& root) {
    QStringList lines;
    addLines(root, 0, lines);
    return lines;
}

// Lines are compared by position, not matched by id. With lines r, x, y against r, n, x, y,
// everything from the second line on differs, giving three pairs. value(i) past the end is an
// empty string, so the shorter menu's side of the last pair is blank.
QStringList menuDifferences(const DBusMenuLayoutItem& first, const DBusMenuLayoutItem& second) {
    const QStringList a = menuLines(first);
    const QStringList b = menuLines(second);
    QStringList differences;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i)) {
            differences.append(QStringLiteral("- ") + a.value(i));
            differences.append(QStringLiteral("+ ") + b.value(i));
        }
    }
    return differences;
}

HostMenuClient::HostMenuClient(QDBusConnection connection, QString service, MenuRules rules)
    : connection_(std::move(connection)), service_(std::move(service)), rules_(rules) {
    // QtDBus can carry a custom type in a message only once it is registered, so this comes before
    // the first call.
    registerDBusTrayTypes();
}

// Builds the message without sending it; load() and call() do the sending.
QDBusMessage HostMenuClient::menuCall(const QString& method, const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service_, QString::fromLatin1(DBusMenuExporter::objectPath), menuInterface, method);
    message.setArguments(arguments);
    return message;
}

bool HostMenuClient::load() {
    const QString path = QString::fromLatin1(DBusMenuExporter::objectPath);
    // Both signals are connected before the first read, so a change made while the menu is being
    // read is not missed.
    if (!connection_.connect(service_, path, menuInterface, QStringLiteral("LayoutUpdated"), this,
                             SLOT(layoutUpdated(QDBusMessage))) ||
        !connection_.connect(service_, path, menuInterface,
                             QStringLiteral("ItemsPropertiesUpdated"), this,
                             SLOT(itemsPropertiesUpdated(QDBusMessage)))) {
        return false;
    }
    // Parent 0 is the root, depth -1 means all levels and an empty name list means every property.
    // The answer holds the revision and then the layout, hence index 1 below. This call does not
    // go through call(), so idle() does not count it.
    const QDBusMessage reply = callWithin(
        connection_, menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList{}}), 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        return false;
    }
    // With the map empty, every entry counts as new and is stored whole under either rule. The ids
    // collected in unknown need no second read here.
    items_.clear();
    QList<int> unknown;
    takeLayout(argumentAs<DBusMenuLayoutItem>(reply.arguments().at(1)), unknown);
    return true;
}

// The count goes down on an error too, so idle() cannot hang on a failed call; answered runs for a
// proper reply alone. It runs after the decrement but in the same handler, so a follow-up call
// takes pending_ from 1 to 0 and back to 1 before the event loop can go on.
void HostMenuClient::call(const QString& method, const QVariantList& arguments,
                          std::function<void(const QDBusMessage&)> answered) {
    ++pending_;
    auto* watcher =
        new QDBusPendingCallWatcher(connection_.asyncCall(menuCall(method, arguments)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                // The watcher is still emitting its signal here, so it must not be deleted
                // directly.
                finished->deleteLater();
                --pending_;
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    answered(reply);
                }
            });
}

void HostMenuClient::open() {
    call(QStringLiteral("AboutToShow"), {0}, [this](const QDBusMessage& reply) {
        if (!reply.arguments().isEmpty() && reply.arguments().constFirst().toBool()) {
            readLayout();
        }
    });
}

// The revision and parent in the signal are not used: the whole tree is read again from the root,
// even if one submenu changed.
void HostMenuClient::layoutUpdated(const QDBusMessage&) {
    readLayout();
}

void HostMenuClient::readLayout() {
    const QStringList names =
        rules_ == MenuRules::gnomeExtension
            ? QStringList{QStringLiteral("type"), QStringLiteral("children-display")}
            : QStringList{};
    call(QStringLiteral("GetLayout"), {0, -1, names}, [this](const QDBusMessage& reply) {
        if (reply.arguments().size() != 2) {
            return;
        }
        QList<int> unknown;
        takeLayout(argumentAs<DBusMenuLayoutItem>(reply.arguments().at(1)), unknown);
        // Entries no longer reachable from the root are gone.
        std::set<int> reachable;
        // takeLayout() adds and updates but does not erase. If the root's children go from 1, 2 to
        // 1, entry 2 is still in the map; the walk does not reach it, nor anything found only
        // below it, and both are erased. The insert into reachable also stops an id from being
        // walked twice.
        std::vector<int> queue{0};
        while (!queue.empty()) {
            const int id = queue.back();
            queue.pop_back();
            if (const auto found = items_.find(id);
                found != items_.end() && reachable.insert(id).second) {
                queue.insert(queue.end(), found->second.children.begin(),
                             found->second.children.end());
            }
        }
        std::erase_if(items_, [&](const auto& item) { return reachable.count(item.first) == 0; });
        // Read with every property, new entries are already whole.
        if (unknown.isEmpty() || rules_ == MenuRules::libdbusmenu) {
            return;
        }
        // Until this answer arrives, new entries hold just the two properties the layout was asked
        // for, so a copy taken earlier lacks their labels.
        call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(unknown), QStringList{}},
             [this](const QDBusMessage& answer) {
                 if (answer.arguments().isEmpty()) {
                     return;
                 }
                 const auto all = argumentAs<DBusMenuItemPropertiesList>(answer.arguments().at(0));
                 for (const DBusMenuItemProperties& entry : all) {
                     // Another layout may have been read since the question was sent, so an entry
                     // that is gone must not be created again.
                     if (const auto found = items_.find(entry.id); found != items_.end()) {
                         found->second.properties.insert(entry.properties);
                     }
                 }
             });
    });
}

// Children are taken first, so unknown lists them ahead of their parent. For a known entry under
// the GNOME rules, a label changed in the exporter stays old here, as the layout carries no label.
void HostMenuClient::takeLayout(const DBusMenuLayoutItem& node, QList<int>& unknown) {
    QList<int> children;
    for (const DBusMenuLayoutItem& child : node.children) {
        takeLayout(child, unknown);
        children.append(child.id);
    }
    const auto found = items_.find(node.id);
    if (found == items_.end()) {
        items_[node.id] = Item{node.properties, children};
        unknown.append(node.id);
        return;
    }
    if (rules_ == MenuRules::libdbusmenu) {
        // Every property was read: the entry is what the layout says.
        found->second.properties = node.properties;
    } else {
        // Only what the layout carried; nothing is taken away.
        found->second.properties.insert(node.properties);
    }
    // The child list is replaced under both rules, which is how moves and removals get into the
    // copy.
    found->second.children = children;
}

void HostMenuClient::itemsPropertiesUpdated(const QDBusMessage& message) {
    if (message.arguments().size() != 2) {
        return;
    }
    const auto updated = argumentAs<DBusMenuItemPropertiesList>(message.arguments().at(0));
    const auto removed = argumentAs<DBusMenuItemKeysList>(message.arguments().at(1));
    for (const DBusMenuItemProperties& entry : updated) {
        if (const auto found = items_.find(entry.id); found != items_.end()) {
            found->second.properties.insert(entry.properties);
        }
    }
    // Removals come after updates, so a name present in both lists ends up removed.
    for (const DBusMenuItemKeys& entry : removed) {
        if (const auto found = items_.find(entry.id); found != items_.end()) {
            for (const QString& name : entry.names) {
                found->second.properties.remove(name);
            }
        }
    }
}

// An id the map does not know gives a bare node with no properties or children; before load() that
// is what copy() returns for the root.
DBusMenuLayoutItem HostMenuClient::copyOf(int id) const {
    DBusMenuLayoutItem node;
    node.id = id;
    const auto found = items_.find(id);
    if (found == items_.end()) {
        return node;
    }
    node.properties = found->second.properties;
    for (const int child : found->second.children) {
        node.children.append(copyOf(child));
    }
    return node;
}

DBusMenuLayoutItem HostMenuClient::copy() const {
    return copyOf(0);
}

}  // namespace quillmere::testing
