/*
 * Plays the panel's side of the tray protocol for tests, in the same process as the items under
 * test. An item registers with the watcher over the bus, which notes it and by default reads its
 * properties back. The host then reads and calls the item and its menu through callWithin, and
 * listen() collects their signals. Registrations and signals arrive only while the event loop
 * turns, so a test waits with waitFor before looking at them.
 */
#include "tests/MenuBarDBus/TrayTestPeers.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

#include "App/MenuBar/Qt/DBusMenuExporter.h"
#include "App/MenuBar/Qt/SniStatusItem.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::testing {

TestWatcher::TestWatcher(QDBusConnection connection) : connection_(std::move(connection)) {
    // The object goes up before the name, so whoever sees the name appear finds something at the
    // path.
    connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                               QDBusConnection::ExportScriptableContents);
    connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

TestWatcher::~TestWatcher() {
    // The reverse of the constructor: the name goes first, so it never stands without its object.
    connection_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void TestWatcher::RegisterStatusNotifierItem(const QString& service) {
    registered.append(service);
    // Appended together with `registered`, so one index in both lists means one registration;
    // repeats are kept. message() belongs to the D-Bus call being handled, so this slot has to be
    // reached over the bus.
    senders.append(message().service());
    if (readsItems) {
        readItem(connection_, service);
    }
}

void TestWatcher::setHostRegistered(bool registered) {
    // Set before the signal, so a listener that reads the property back gets the new value.
    // Setting the same value again announces it again.
    hostRegistered_ = registered;
    if (registered) {
        emit StatusNotifierHostRegistered();
    } else {
        emit StatusNotifierHostUnregistered();
    }
}

void readItem(QDBusConnection connection, const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(SniStatusItem::objectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << QStringLiteral("org.kde.StatusNotifierItem");
    // Not waited for: the answer does not matter, the reading does.
    connection.asyncCall(call);
}

QString TestWatcher::firstRegistered(const std::function<bool(const QString&)>& matches) const {
    // A copy of its own: an append while `matches` runs moves the list's
    // storage, which a walk over `registered` itself would go on reading.
    const QStringList services = registered;
    for (const QString& service : services) {
        if (matches(service)) {
            return service;
        }
    }
    return {};
}

namespace {

// Properties.Get answers with a variant inside the reply; this takes off that one layer. Structs
// and arrays still come out as a QDBusArgument, which iconImages and toolTip decode.
QVariant unwrap(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

QDBusMessage TestHost::callItem(const QString& service, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(SniStatusItem::objectPath),
                                                       QStringLiteral("org.kde.StatusNotifierItem"), method);
    // Each element becomes one D-Bus argument, so its C++ type must fit the method's signature.
    call.setArguments(arguments);
    // Item and host live in one thread here: a plain blocking call would
    // starve the item of the event loop it needs to answer.
    return testing::callWithin(connection_, call, 3000);
}

QDBusMessage TestHost::callMenu(const QString& service, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(DBusMenuExporter::objectPath),
                                                       QStringLiteral("com.canonical.dbusmenu"), method);
    call.setArguments(arguments);
    return testing::callWithin(connection_, call, 3000);
}

QVariant TestHost::itemProperty(const QString& service, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(SniStatusItem::objectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = testing::callWithin(connection_, call, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        lastError = reply.errorName();
        return {};
    }
    // An earlier failure must not be taken for this reading's.
    lastError.clear();
    return unwrap(reply.arguments().constFirst());
}

QList<QImage> TestHost::iconImages(const QString& service) {
    const QVariant value = itemProperty(service, QStringLiteral("IconPixmap"));
    const auto pixmaps = qdbus_cast<DBusPixmapList>(value.value<QDBusArgument>());
    QList<QImage> images;
    for (const DBusPixmap& pixmap : pixmaps) {
        images.append(fromDBusPixmap(pixmap));
    }
    return images;
}

DBusToolTip TestHost::toolTip(const QString& service) {
    const QVariant value = itemProperty(service, QStringLiteral("ToolTip"));
    return qdbus_cast<DBusToolTip>(value.value<QDBusArgument>());
}

DBusMenuLayoutItem TestHost::layout(const QString& service, int parent, int depth) {
    const QDBusMessage reply =
        callMenu(service, QStringLiteral("GetLayout"), {parent, depth, QStringList{}});
    // The answer is a revision and then the layout, so the size check is what makes at(1) valid.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        lastError = reply.errorName();
        return {};
    }
    return qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1).value<QDBusArgument>());
}

// Receives every signal of the item's two interfaces and notes its member name.
class SignalSink : public QObject {
    Q_OBJECT
public:
    explicit SignalSink(TestHost& host) : host_(host) {}
public Q_SLOTS:
    // Taking the whole message lets one slot receive signals of differing signatures.
    void received(const QDBusMessage& message) {
        host_.signals_.append(message.member());
        if (message.member() == QLatin1String("XAyatanaNewLabel")) {
            host_.labels_.append(message.arguments().value(0).toString());
        }
    }

private:
    TestHost& host_;
};

void TestHost::listen(const QString& service) {
    auto* sink = new SignalSink(*this);
    // The sink goes with the host it refers to, and its connections go with it.
    sink->setParent(&receiver_);
    for (const char* interface : {"org.kde.StatusNotifierItem", "com.canonical.dbusmenu"}) {
        // The empty path and signal name match any. Each listen() adds another sink, so listening
        // twice to one service counts its signals twice.
        connection_.connect(service, QString(), QString::fromLatin1(interface), QString(), sink,
                            SLOT(received(QDBusMessage)));
    }
}

int TestHost::signalCount(const QString& name) const { return static_cast<int>(signals_.count(name)); }

// `done` runs repeatedly, so it must bear that; false means the time ran out.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

}  // namespace quillmere::testing

#include "TrayTestPeers.moc"
