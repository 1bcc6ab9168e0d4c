/*
 * Serves the small D-Bus object through which programs learn an accessibility bus's address, and
 * reads what programs expose over AT-SPI as one flat list of nodes. A search lists the connections
 * that answer at the AT-SPI root path, then descends from each root depth first, asking for the
 * children and properties of one object at a time. The set of visited objects is shared by all
 * walks of one listing and emptied before the next. Objects may vanish between two calls, so a
 * failed reply becomes an empty value and the walk goes on.
 */
#include "tests/Acceptance/AccessibleTree.h"

#include <unistd.h>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <utility>

#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace {

const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString accessibilityBusName = QStringLiteral("org.a11y.Bus");
const QString accessibilityBusPath = QStringLiteral("/org/a11y/bus");
// Bounds one call, not a walk. With `Reach::shownObjects` a node costs up to seven calls: GetState
// twice, Name, Description, GetRoleName, GetExtents, and GetChildren once it is descended into.
constexpr int callTimeout = 2000;
// Deeper than any page of ours; a cycle cannot run away.
constexpr int maximumDepth = 40;

// A failure comes back as a message that is not a ReplyMessage, so callers check the type before
// they read arguments.
QDBusMessage call(QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return testing::callWithin(bus, message, callTimeout);
}

// GetChildren's a(so): each child's connection and object path.
std::vector<std::pair<QString, QString>> children(const QDBusMessage& reply) {
    std::vector<std::pair<QString, QString>> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return out;
    }
    // Must stay const: QDBusArgument's const overloads of beginArray and beginStructure read,
    // while the non-const ones write.
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        out.emplace_back(service, path.path());
    }
    argument.endArray();
    return out;
}

QString stringProperty(QDBusConnection& bus, const QString& service, const QString& path,
                       const QString& name) {
    const QDBusMessage reply =
        call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {accessibleInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Properties.Get wraps its result in a D-Bus variant, hence the two steps of unwrapping. A
    // failed read and an empty property both end as an empty string.
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QRect extents(QDBusConnection& bus, const QString& service, const QString& path) {
    // The argument is made from `0u` so that it travels as D-Bus type `u`; a plain `0` would go
    // out as `i` and not match the method's signature. On failure the rectangle has width and
    // height 0, which `find` passes over.
    const QDBusMessage reply = call(bus, service, path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return {x, y, width, height};
}

// AT-SPI's state set, two words of bits; none when the object is gone.
QList<uint> states(QDBusConnection& bus, const QString& service, const QString& path) {
    const QDBusMessage reply =
        call(bus, service, path, accessibleInterface, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    QList<uint> words;
    argument >> words;
    return words;
}

// "focused" is bit 12 of the first word, "showing" bit 25.
constexpr unsigned focusedBit = 1U << 12U;
constexpr unsigned showingBit = 1U << 25U;

// A first word of 0x02001000 has both bits set, so that object is showing and focused. An object
// whose state cannot be read counts as not shown.
bool shown(QDBusConnection& bus, const QString& service, const QString& path) {
    const QList<uint> words = states(bus, service, path);
    return !words.isEmpty() && (words.first() & showingBit) != 0;
}

}  // namespace

// Members are initialised in the order the class declares them, so `served_` has to be declared
// after `connection_` and `service_`, which it uses. The name is requested only once the object is
// registered, so a client that sees the name finds the object behind it.
AccessibilityBus::AccessibilityBus(QDBusConnection connection, QString address)
    : connection_(std::move(connection)),
      service_(std::move(address)),
      served_(connection_.registerVirtualObject(accessibilityBusPath, &service_) &&
              connection_.registerService(accessibilityBusName)) {}

AccessibilityBus::~AccessibilityBus() {
    // The name goes first, so that it never points at a missing object, and the object is
    // unregistered before the member `service_` is destroyed.
    connection_.unregisterService(accessibilityBusName);
    connection_.unregisterObject(accessibilityBusPath);
}

// Returning true tells QtDBus the message was dealt with; false leaves the error reply to it.
// GetAddress is matched by member alone, and Get answers true whatever property is asked for.
bool AccessibilityBus::Service::handleMessage(const QDBusMessage& message,
                                              const QDBusConnection& connection) {
    QDBusMessage reply;
    if (message.member() == QLatin1String("GetAddress")) {
        reply = message.createReply(address_);
    } else if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
               message.member() == QLatin1String("Get")) {
        // IsEnabled and ScreenReaderEnabled of org.a11y.Status: on.
        reply = message.createReply(QVariant::fromValue(QDBusVariant(true)));
    } else if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
               message.member() == QLatin1String("GetAll")) {
        reply = message.createReply(QVariantMap{{QStringLiteral("IsEnabled"), true},
                                                {QStringLiteral("ScreenReaderEnabled"), true}});
    } else {
        return false;
    }
    connection.send(reply);
    return true;
}

// Only the interface elements are given, as QtDBus puts the enclosing node around them. Keep them
// in step with what `handleMessage` answers.
QString AccessibilityBus::Service::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.a11y.Bus\"><method name=\"GetAddress\">"
        "<arg type=\"s\" direction=\"out\"/></method></interface>"
        "<interface name=\"org.a11y.Status\">"
        "<property name=\"IsEnabled\" type=\"b\" access=\"read\"/>"
        "<property name=\"ScreenReaderEnabled\" type=\"b\" access=\"read\"/></interface>");
}

QStringList AccessibleTree::applications() {
    QStringList out;
    const auto names = bus_.interface()->registeredServiceNames();
    // Names starting with ":" are the unique ones, one per connection, so a program that also owns
    // well-known names is listed once. If the bus gives no list, the loop has nothing to visit.
    for (const QString& name : names.value()) {
        // Only the apps: this process's own connections serve nothing here.
        if (!name.startsWith(QLatin1Char(':')) ||
            bus_.interface()->servicePid(name).value() == static_cast<uint>(::getpid())) {
            continue;
        }
        const QDBusMessage reply =
            call(bus_, name, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
        // Any proper reply counts, so a program with no windows yet is listed too.
        if (reply.type() == QDBusMessage::ReplyMessage) {
            out << name;
        }
    }
    return out;
}

void AccessibleTree::walk(const QString& service, const QString& path, int depth,
                          std::vector<Node>& out, const QString& window) {
    // A node reached twice (a tree that points back at an ancestor) is
    // walked once: otherwise a cycle repeats itself down to the depth limit,
    // which takes minutes of calls against a slow app.
    const QString key = service + path;
    if (depth > maximumDepth || visited_.contains(key)) {
        return;
    }
    visited_.insert(key);
    const QDBusMessage reply =
        call(bus_, service, path, accessibleInterface, QStringLiteral("GetChildren"));
    for (const auto& [childService, childPath] : children(reply)) {
        // Skipping here drops the whole subtree and saves the remaining calls for it.
        if (reach_ == Reach::shownObjects && !shown(bus_, childService, childPath)) {
            continue;
        }
        Node node;
        node.service = childService;
        node.path = childPath;
        node.name = stringProperty(bus_, childService, childPath, QStringLiteral("Name"));
        node.description =
            stringProperty(bus_, childService, childPath, QStringLiteral("Description"));
        const QDBusMessage role =
            call(bus_, childService, childPath, accessibleInterface, QStringLiteral("GetRoleName"));
        if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty()) {
            node.role = role.arguments().first().toString();
        }
        node.extents = extents(bus_, childService, childPath);
        const QList<uint> words = states(bus_, childService, childPath);
        node.focused = !words.isEmpty() && (words.first() & focusedBit) != 0;
        // The app's children are its windows, named by their titles.
        if (depth == 0 && !window.isEmpty() && node.name != window) {
            // Leaves out the window together with its subtree. Deeper nodes are not compared, so
            // inside the chosen window they are kept whatever their name.
            continue;
        }
        // Added before the descent, so a parent precedes its descendants. The visited check comes
        // later, inside the recursive call: a node reached from two parents is listed twice, its
        // children once.
        out.push_back(node);
        walk(childService, childPath, depth + 1, out, window);
    }
}

std::vector<AccessibleTree::Node> AccessibleTree::nodes(const QString& window) {
    std::vector<Node> out;
    // Without this, a second listing would find each root already visited and return nothing, and
    // the polling in `find` could succeed only on its first try.
    visited_.clear();
    for (const QString& service : applications()) {
        walk(service, rootPath, 0, out, window);
    }
    return out;
}

// Lists the tree afresh on each try and returns a copy of the first match, or nothing when time
// runs out. An empty `role` accepts any role and an empty `window` searches all windows; `name`
// must match exactly.
std::optional<AccessibleTree::Node> AccessibleTree::find(const QString& name, const QString& role,
                                                         const QString& window, int milliseconds) {
    std::optional<Node> found;
    testing::waitUntil(
        [&] {
            for (const Node& node : nodes(window)) {
                if (node.name == name && (role.isEmpty() || node.role == role) &&
                    node.extents.width() > 0 && node.extents.height() > 0) {
                    found = node;
                    return true;
                }
            }
            return false;
        },
        milliseconds);
    return found;
}

}  // namespace quillmere::acceptance
