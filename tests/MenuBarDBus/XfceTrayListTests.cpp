#include <gtest/gtest.h>

// Before Qt, whose "emit" macro would rewrite a member of the same name.
#include "Platform/RecordingSinks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/Qt/XfceTrayList.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {

// How xfconfd's announcements of changes go with its answers. It takes
// changes in order and announces them in that order, but under load it
// answers the calls that follow a change before it announces it.
enum class Announce {
    atOnce,            // each before the answer to the call that made it
    afterNextReading,  // held until the next reading has been answered
    whenReleased,      // held until the test releases them
};

// xfconfd as xfce4-panel's tray reaches it: the channel "xfce4-panel" with
// the panel's plugins, arrays of strings as arrays of variants (av). It
// records each change, and what else happened by then in `events`; it may
// be told to keep its answers, and when to announce changes.
class FakeXfconf : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")

public:
    explicit FakeXfconf(QDBusConnection connection) : connection_(std::move(connection)) {
        connection_.registerObject(QStringLiteral("/org/xfce/Xfconf"), this,
                                   QDBusConnection::ExportScriptableContents);
        connection_.registerService(QStringLiteral("org.xfce.Xfconf"));
    }
    ~FakeXfconf() override {
        connection_.unregisterService(QStringLiteral("org.xfce.Xfconf"));
        connection_.unregisterObject(QStringLiteral("/org/xfce/Xfconf"));
    }

    void setList(const QString& property, const QStringList& ids) {
        QVariantList list;
        for (const QString& id : ids) {
            list.append(id);
        }
        properties[property] = list;
    }
    QStringList list(const QString& property) const {
        QStringList ids;
        for (const QVariant& id : properties.value(property).toList()) {
            ids << id.toString();
        }
        return ids;
    }

    // Sets a property of the channel and announces it, as xfconfd does.
    void change(const QString& property, const QVariant& value) {
        properties[property] = value;
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/xfce/Xfconf"),
                                                          QStringLiteral("org.xfce.Xfconf"),
                                                          QStringLiteral("PropertyChanged"));
        changed << QStringLiteral("xfce4-panel") << property
                << QVariant::fromValue(QDBusVariant(value));
        notify(changed);
    }
    // Saves a whole list as another program does (the panel, or its user in
    // the panel's settings).
    void save(const QString& property, const QStringList& ids) {
        QVariantList list;
        for (const QString& id : ids) {
            list.append(id);
        }
        change(property, list);
    }
    // Removes a property, as a reset does.
    void remove(const QString& property) {
        properties.remove(property);
        QDBusMessage removed = QDBusMessage::createSignal(QStringLiteral("/org/xfce/Xfconf"),
                                                          QStringLiteral("org.xfce.Xfconf"),
                                                          QStringLiteral("PropertyRemoved"));
        removed << QStringLiteral("xfce4-panel") << property;
        notify(removed);
    }

    // Answers the changes held so far.
    void releaseSets() {
        for (const QDBusMessage& call : heldSets) {
            connection_.send(call.createReply());
        }
        heldSets.clear();
    }
    // Answers the readings of all properties held so far, with the
    // properties as they are now.
    void releaseReadings() {
        for (const QDBusMessage& call : std::exchange(heldReadings, {})) {
            answerReading(allProperties(call));
        }
    }
    // Sends the announcements held so far, oldest first.
    void releaseNotices() {
        for (const QDBusMessage& notice : std::exchange(heldNotices, {})) {
            connection_.send(notice);
        }
    }

    QVariantMap properties;  // of the channel xfce4-panel
    QStringList* events = nullptr;
    Announce announce = Announce::atOnce;
    // Changes are made at once but answered only when released.
    bool holdsSets = false;
    std::vector<QDBusMessage> heldSets;
    std::vector<QDBusMessage> heldNotices;
    // Readings of all properties are answered only when released.
    bool holdsReadings = false;
    std::vector<QDBusMessage> heldReadings;
    int reads = 0;

public Q_SLOTS:
    Q_SCRIPTABLE QVariantMap GetAllProperties(const QString&, const QString&) {
        ++reads;
        setDelayedReply(true);
        if (holdsReadings) {
            heldReadings.push_back(message());
        } else {
            answerReading(allProperties(message()));
        }
        return {};
    }
    Q_SCRIPTABLE QDBusVariant GetProperty(const QString& channel, const QString& property) {
        ++reads;
        setDelayedReply(true);
        if (channel != QLatin1String("xfce4-panel") || !properties.contains(property)) {
            answerReading(message().createErrorReply(
                QStringLiteral("org.xfce.Xfconf.Error.PropertyNotFound"), property));
            return {};
        }
        answerReading(
            message().createReply(QVariant::fromValue(QDBusVariant(properties.value(property)))));
        return {};
    }
    Q_SCRIPTABLE void SetProperty(const QString& channel, const QString& property,
                                  const QDBusVariant& value) {
        if (channel != QLatin1String("xfce4-panel")) {
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.ChannelNotFound"), channel);
            return;
        }
        const QVariant inner = value.variant();
        if (inner.userType() != qMetaTypeId<QDBusArgument>() ||
            inner.value<QDBusArgument>().currentSignature() != QLatin1String("av")) {
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.InvalidProperty"),
                           QStringLiteral("not an array of variants"));
            return;
        }
        QStringList ids;
        for (const QVariant& id : qdbus_cast<QVariantList>(inner.value<QDBusArgument>())) {
            ids << id.toString();
        }
        save(property, ids);
        if (events != nullptr) {
            events->append(QStringLiteral("set ") + property + QLatin1Char(' ') +
                           ids.join(QLatin1Char(',')));
        }
        setDelayedReply(true);
        if (holdsSets) {
            heldSets.push_back(message());
        } else {
            connection_.send(message().createReply());
        }
    }

private:
    QDBusMessage allProperties(const QDBusMessage& call) const {
        const QString channel = call.arguments().value(0).toString();
        const QString base = call.arguments().value(1).toString();
        QVariantMap found;
        if (channel == QLatin1String("xfce4-panel")) {
            for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
                if (it.key().startsWith(base + QLatin1Char('/'))) {
                    found.insert(it.key(), it.value());
                }
            }
        }
        return call.createReply(QVariant::fromValue(found));
    }
    void notify(const QDBusMessage& notice) {
        if (announce == Announce::atOnce) {
            connection_.send(notice);
        } else {
            heldNotices.push_back(notice);
        }
    }
    void answerReading(const QDBusMessage& answer) {
        connection_.send(answer);
        if (announce == Announce::afterNextReading) {
            releaseNotices();
        }
    }

    QDBusConnection connection_;
};

// The changes xfconfd announces, as heard on one connection.
class AnnouncementListener : public QObject {
    Q_OBJECT

public:
    explicit AnnouncementListener(QDBusConnection connection) {
        connection.connect(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                           QStringLiteral("org.xfce.Xfconf"), QStringLiteral("PropertyChanged"),
                           this, SLOT(changed(QString, QString, QDBusVariant)));
        connection.connect(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                           QStringLiteral("org.xfce.Xfconf"), QStringLiteral("PropertyRemoved"),
                           this, SLOT(removed(QString, QString)));
    }

    // Each list announced, oldest first; a removed one is empty.
    std::vector<QStringList> lists;

public Q_SLOTS:
    void changed(const QString&, const QString&, const QDBusVariant& value) {
        QStringList ids;
        for (const QVariant& id :
             qdbus_cast<QVariantList>(value.variant().value<QDBusArgument>())) {
            ids << id.toString();
        }
        lists.push_back(ids);
    }
    void removed(const QString&, const QString&) { lists.emplace_back(); }
};

namespace {

const std::vector<std::string> ranked{"quillmere-cpu", "quillmere-memory", "quillmere-network",
                                      "quillmere-battery", "quillmere-sensors"};

class XfceTrayListTests : public ::testing::Test {
protected:
    XfceTrayListTests() : appConnection(bus.connect(QStringLiteral("app"))) {
        xfconf.emplace(bus.connect(QStringLiteral("xfconfd")));
        // Two panels: a tray on each, and a clock.
        xfconf->properties[QStringLiteral("/plugins/plugin-1")] = QStringLiteral("systray");
        xfconf->properties[QStringLiteral("/plugins/plugin-2")] = QStringLiteral("clock");
        xfconf->properties[QStringLiteral("/plugins/plugin-12")] = QStringLiteral("systray");
    }

    // Places `id`; whether `done` came, and how many times.
    int place(XfceTrayList& list, const std::string& id) {
        int done = 0;
        list.place(id, ranked, [&done] { ++done; });
        waitFor([&] { return done > 0; });
        settle(50);
        return done;
    }

    PrivateSessionBus bus;
    QDBusConnection appConnection;
    std::optional<FakeXfconf> xfconf;
};

// Each tray's list gets the item at its place among ours; other programs'
// Ids, ours already there, and the clock's settings stay as they were.
TEST_F(XfceTrayListTests, ANewItemGoesIntoEveryTraysListAtItsPlace) {
    xfconf->setList(QStringLiteral("/plugins/plugin-1/known-items"),
                    {QStringLiteral("nm-applet"), QStringLiteral("quillmere-network"),
                     QStringLiteral("quillmere-memory"), QStringLiteral("quillmere-cpu")});
    xfconf->setList(QStringLiteral("/plugins/plugin-1/hidden-items"),
                    {QStringLiteral("nm-applet")});
    // The other tray has never shown an item.
    XfceTrayList list(appConnection.name());
    EXPECT_EQ(place(list, "quillmere-sensors"), 1);
    EXPECT_EQ(xfconf->list(QStringLiteral("/plugins/plugin-1/known-items")),
              (QStringList{QStringLiteral("nm-applet"), QStringLiteral("quillmere-network"),
                           QStringLiteral("quillmere-memory"), QStringLiteral("quillmere-cpu"),
                           QStringLiteral("quillmere-sensors")}));
    EXPECT_EQ(xfconf->list(QStringLiteral("/plugins/plugin-12/known-items")),
              QStringList{QStringLiteral("quillmere-sensors")});
    EXPECT_EQ(xfconf->list(QStringLiteral("/plugins/plugin-1/hidden-items")),
              QStringList{QStringLiteral("nm-applet")});
    EXPECT_FALSE(xfconf->properties.contains(QStringLiteral("/plugins/plugin-2/known-items")));

    // Battery later: between Network's place and Sensors'.
    EXPECT_EQ(place(list, "quillmere-battery"), 1);
    EXPECT_EQ(
        xfconf->list(QStringLiteral("/plugins/plugin-12/known-items")),
        (QStringList{QStringLiteral("quillmere-battery"), QStringLiteral("quillmere-sensors")}));
    EXPECT_EQ(xfconf->list(QStringLiteral("/plugins/plugin-1/known-items")).join(' ').toStdString(),
              "nm-applet quillmere-network quillmere-memory quillmere-cpu quillmere-battery "
              "quillmere-sensors");
}

// An Id the list holds is never moved: nothing is written at all.
// The tray's cell side comes from its plugin's icon-size, read at once and
// again when xfconfd says a plugin's setting changed; gone with xfconfd.
TEST_F(XfceTrayListTests, TheTraysCellSideIsReadAndFollowed) {
    xfconf->properties[QStringLiteral("/plugins/plugin-1/icon-size")] = 16;
    std::vector<std::optional<int>> heard;
    XfceTrayCellReader reader(appConnection.name(),
                              [&](std::optional<int> side) { heard.push_back(side); });
    ASSERT_TRUE(waitFor([&] { return !heard.empty(); }));
    EXPECT_EQ(reader.side(), 16);

    xfconf->change(QStringLiteral("/plugins/plugin-1/icon-size"), 24);
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2; }));
    EXPECT_EQ(reader.side(), 24);

    // No size the panel would take: the tray's cells are its own affair.
    xfconf->change(QStringLiteral("/plugins/plugin-1/icon-size"), 0);
    ASSERT_TRUE(waitFor([&] { return heard.size() == 3; }));
    EXPECT_EQ(reader.side(), std::nullopt);
}

TEST_F(XfceTrayListTests, AnItemTheListKnowsLeavesItAsItIs) {
    QStringList events;
    xfconf->events = &events;
    for (const char* plugin : {"/plugins/plugin-1/known-items", "/plugins/plugin-12/known-items"}) {
        xfconf->setList(QString::fromLatin1(plugin),
                        {QStringLiteral("quillmere-network"), QStringLiteral("quillmere-cpu")});
    }
    XfceTrayList list(appConnection.name());
    EXPECT_EQ(place(list, "quillmere-cpu"), 1);
    EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();
    EXPECT_EQ(xfconf->reads, 1);
}

// Without xfconfd the item registers all the same, at once. An xfconfd
// slow to answer, as on a busy machine, is waited for, however long it
// takes: the item is in the list before it registers, or the panel would
// put it first and save that order as the user's. One that leaves the bus
// without answering lets the item go on alone; and nothing goes on once the
// list is gone.
TEST_F(XfceTrayListTests, TheItemWaitsForXfconfdsAnswerOrItsLeaving) {
    // Why the item went on alone: the bus's own answer that nobody serves
    // xfconfd's name, or that xfconfd left without answering.
    const auto wentOnAlone = [](const LogCapture& log, const char* because) {
        return log.contains(LogLevel::info,
                            std::string("The tray's saved list could not be read (") + because +
                                "): quillmere-cpu registers as new");
    };
    const QString known = QStringLiteral("/plugins/plugin-1/known-items");
    xfconf.reset();
    {
        LogCapture log;
        XfceTrayList list(appConnection.name());
        EXPECT_EQ(place(list, "quillmere-cpu"), 1);
        EXPECT_TRUE(wentOnAlone(log, "org.freedesktop.DBus.Error.NameHasNoOwner"))
            << ::testing::PrintToString(log.messages());
    }
    const QString slow = bus.connect(QStringLiteral("slow-xfconfd")).name();
    xfconf.emplace(QDBusConnection(slow));
    xfconf->properties[QStringLiteral("/plugins/plugin-1")] = QStringLiteral("systray");
    xfconf->holdsReadings = true;
    {
        XfceTrayList list(appConnection.name());
        int done = 0;
        list.place("quillmere-cpu", ranked, [&done] { ++done; });
        ASSERT_TRUE(waitFor([&] { return !xfconf->heldReadings.empty(); }));
        // Longer than the app ever gave xfconfd before.
        settle(2500);
        EXPECT_EQ(done, 0) << "went on before xfconfd answered";
        xfconf->releaseReadings();
        ASSERT_TRUE(waitFor([&] { return done == 1; }));
        EXPECT_EQ(xfconf->list(known), QStringList{QStringLiteral("quillmere-cpu")});
    }
    {
        LogCapture log;
        XfceTrayList list(appConnection.name());
        int done = 0;
        list.place("quillmere-memory", ranked, [&done] { ++done; });
        ASSERT_TRUE(waitFor([&] { return !xfconf->heldReadings.empty(); }));
        xfconf.reset();
        QDBusConnection::disconnectFromBus(slow);
        EXPECT_TRUE(waitFor([&] { return done == 1; }));
        EXPECT_TRUE(log.contains(LogLevel::info,
                                 "The tray's saved list could not be read "
                                 "(org.freedesktop.DBus.Error.NoReply): quillmere-memory "
                                 "registers as new"))
            << ::testing::PrintToString(log.messages());
    }
    xfconf.emplace(bus.connect(QStringLiteral("xfconfd-again")));
    xfconf->properties[QStringLiteral("/plugins/plugin-1")] = QStringLiteral("systray");
    xfconf->holdsReadings = true;
    {
        int done = 0;
        {
            XfceTrayList list(appConnection.name());
            list.place("quillmere-cpu", ranked, [&done] { ++done; });
            ASSERT_TRUE(waitFor([&] { return !xfconf->heldReadings.empty(); }));
        }
        xfconf->releaseReadings();
        settle(200);
        EXPECT_EQ(done, 0);
    }
}

// Another program's save crossing ours, announced before xfconfd answers
// the calls that follow it or only after it answered our reading of the
// list again: the list ends as the other program left it, with our item at
// its place. What it added stays, what it removed (the user's Clear, a
// reset) stays removed, its order stays, and nothing our own write removed
// is lost.
TEST_F(XfceTrayListTests, ASaveThatCrossesOursStandsWhicheverComesFirst) {
    const QString known = QStringLiteral("/plugins/plugin-1/known-items");
    struct Case {
        const char* what;
        XfceTrayList::Step when;
        // The other program's list; none: it resets the list.
        std::optional<QStringList> saves;
        QStringList kept;
    };
    const std::vector<Case> cases = {
        {"the panel adds an item between our reading and our write",
         XfceTrayList::Step::read,
         QStringList{"keepassxc", "nm-applet", "quillmere-cpu"},
         {"keepassxc", "nm-applet", "quillmere-cpu", "quillmere-memory"}},
        {"the panel saves the list it had after our write",
         XfceTrayList::Step::written,
         QStringList{"keepassxc", "nm-applet", "quillmere-cpu"},
         {"keepassxc", "nm-applet", "quillmere-cpu", "quillmere-memory"}},
        {"the user clears the list between our reading and our write",
         XfceTrayList::Step::read,
         QStringList{},
         {"quillmere-memory"}},
        {"the user clears the list after our write",
         XfceTrayList::Step::written,
         QStringList{},
         {"quillmere-memory"}},
        {"the list is reset between our reading and our write",
         XfceTrayList::Step::read,
         std::nullopt,
         {"quillmere-memory"}},
        {"the list is reset after our write",
         XfceTrayList::Step::written,
         std::nullopt,
         {"quillmere-memory"}},
        {"the user reorders the list between our reading and our write",
         XfceTrayList::Step::read,
         QStringList{"quillmere-cpu", "nm-applet"},
         {"quillmere-cpu", "quillmere-memory", "nm-applet"}},
        {"the user removes an item after our write",
         XfceTrayList::Step::written,
         QStringList{"quillmere-cpu", "quillmere-memory"},
         {"quillmere-cpu", "quillmere-memory"}},
    };
    for (const Announce announce : {Announce::atOnce, Announce::afterNextReading}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (announce == Announce::atOnce
                                                    ? ", announced at once"
                                                    : ", announced after our reading"));
            xfconf.emplace(bus.connect(QStringLiteral("xfconfd")));
            xfconf->properties[QStringLiteral("/plugins/plugin-1")] = QStringLiteral("systray");
            xfconf->setList(known, {QStringLiteral("nm-applet"), QStringLiteral("quillmere-cpu")});
            xfconf->announce = announce;
            XfceTrayList list(appConnection.name());
            bool saved = false;
            list.setStepObserver([&](XfceTrayList::Step step, const QString&) {
                if (step == c.when && !std::exchange(saved, true)) {
                    if (c.saves) {
                        xfconf->save(known, *c.saves);
                    } else {
                        xfconf->remove(known);
                    }
                }
            });
            EXPECT_EQ(place(list, "quillmere-memory"), 1);
            EXPECT_TRUE(saved);
            EXPECT_EQ(xfconf->list(known), c.kept);
        }
    }
}

// The panel saves its whole list whenever an item new to it comes, built on
// the list it last heard of: one built before it heard of our write of
// Network drops Network. Whether xfconfd announces that save at once or only
// after the next reading, Network goes back at its place, alone or with the
// next item placed, and our items end CPU, Memory, Network among the
// panel's.
TEST_F(XfceTrayListTests, AnIdOfOursThatAnOlderSaveDroppedGoesBackInOrder) {
    const QString known = QStringLiteral("/plugins/plugin-1/known-items");
    xfconf->properties.remove(QStringLiteral("/plugins/plugin-12"));
    for (const Announce announce : {Announce::atOnce, Announce::afterNextReading}) {
        SCOPED_TRACE(announce == Announce::atOnce ? "announced at once"
                                                  : "announced after the next reading");
        xfconf->setList(known, {QStringLiteral("nm-applet")});
        xfconf->announce = announce;
        XfceTrayList list(appConnection.name());
        // Placed right to left, as on Xfce's panel.
        EXPECT_EQ(place(list, "quillmere-network"), 1);
        xfconf->releaseNotices();
        xfconf->save(known, {QStringLiteral("keepassxc"), QStringLiteral("nm-applet")});
        EXPECT_EQ(place(list, "quillmere-memory"), 1);
        EXPECT_EQ(place(list, "quillmere-cpu"), 1);
        xfconf->releaseNotices();
        EXPECT_EQ(xfconf->list(known).join(' ').toStdString(),
                  "quillmere-cpu quillmere-memory quillmere-network keepassxc nm-applet");
    }
}

// Heard when no item is being placed: the lost Id goes back at its place on
// its own; the panel's items and their order stay as the save left them.
TEST_F(XfceTrayListTests, AnIdOfOursLostLaterGoesBackByItself) {
    const QString known = QStringLiteral("/plugins/plugin-1/known-items");
    xfconf->properties.remove(QStringLiteral("/plugins/plugin-12"));
    xfconf->setList(known, {QStringLiteral("nm-applet")});
    XfceTrayList list(appConnection.name());
    EXPECT_EQ(place(list, "quillmere-network"), 1);
    EXPECT_EQ(place(list, "quillmere-memory"), 1);
    ASSERT_EQ(xfconf->list(known).join(' ').toStdString(),
              "quillmere-memory quillmere-network nm-applet");
    // Built on the list that held only Network.
    xfconf->save(known, {QStringLiteral("keepassxc"), QStringLiteral("quillmere-network"),
                         QStringLiteral("nm-applet")});
    EXPECT_TRUE(waitFor([&] { return xfconf->list(known).size() == 4; }));
    EXPECT_EQ(xfconf->list(known).join(' ').toStdString(),
              "keepassxc quillmere-memory quillmere-network nm-applet");
}

// The user orders our items Network, CPU, Memory in the panel's settings; a
// later save drops some of them. Each goes back where the user had it, and
// the log names only what was lost.
TEST_F(XfceTrayListTests, AnIdOfOursLostGoesBackWhereTheUserHadItAndTheLogNamesItAlone) {
    const QString known = QStringLiteral("/plugins/plugin-1/known-items");
    xfconf->properties.remove(QStringLiteral("/plugins/plugin-12"));
    const QStringList users{"quillmere-network", "quillmere-cpu", "quillmere-memory", "nm-applet"};
    struct Case {
        const char* what;
        QStringList saves;
        const char* lost;
    };
    const std::vector<Case> cases = {
        {"the middle one", {"quillmere-network", "quillmere-memory", "nm-applet"}, "quillmere-cpu"},
        {"the first one", {"quillmere-cpu", "quillmere-memory", "nm-applet"}, "quillmere-network"},
        {"the last one", {"quillmere-network", "quillmere-cpu", "nm-applet"}, "quillmere-memory"},
        {"two of them", {"quillmere-memory", "nm-applet"}, "quillmere-cpu, quillmere-network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xfconf->setList(known, {QStringLiteral("nm-applet")});
        XfceTrayList list(appConnection.name());
        for (const char* id : {"quillmere-network", "quillmere-memory", "quillmere-cpu"}) {
            EXPECT_EQ(place(list, id), 1);
        }
        // Heard before the next save: xfconfd announces changes in order.
        xfconf->save(known, users);
        LogCapture log;
        xfconf->save(known, c.saves);
        EXPECT_TRUE(waitFor([&] { return xfconf->list(known).size() == users.size(); }));
        EXPECT_EQ(xfconf->list(known), users);
        std::vector<std::string> told;
        for (const std::string& message : log.messages()) {
            if (message.find(" lost from ") != std::string::npos) {
                told.push_back(message);
            }
        }
        EXPECT_EQ(told, std::vector<std::string>{
                            std::string(c.lost) +
                            " lost from the tray's saved list /plugins/plugin-1/known-items by "
                            "another program's save: put back"});
    }
}

// The panel's Clear keeps the items it shows and drops the rest: an item of
// ours turned off stays dropped, one shown was never dropped. A list reset
// is left empty until the next placement, which puts the items shown back
// with Sensors (the panel draws no item its list lacks). A reorder of the
// user's is kept. Each is heard before that placement.
TEST_F(XfceTrayListTests, AClearAResetAndAReorderStandAsTheUserLeftThem) {
    const QString known = QStringLiteral("/plugins/plugin-1/known-items");
    xfconf->properties.remove(QStringLiteral("/plugins/plugin-12"));
    struct Case {
        const char* what;
        // The user's list; none: a reset.
        std::optional<QStringList> saves;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"Clear with Network turned off", QStringList{"quillmere-cpu", "quillmere-memory"},
         "quillmere-cpu quillmere-memory quillmere-sensors"},
        {"the list reset", std::nullopt, "quillmere-cpu quillmere-memory quillmere-sensors"},
        {"the user's order",
         QStringList{"quillmere-network", "nm-applet", "quillmere-memory", "quillmere-cpu"},
         "quillmere-network nm-applet quillmere-memory quillmere-cpu quillmere-sensors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xfconf->setList(known, {QStringLiteral("nm-applet")});
        XfceTrayList list(appConnection.name());
        for (const char* id : {"quillmere-network", "quillmere-memory", "quillmere-cpu"}) {
            EXPECT_EQ(place(list, id), 1);
        }
        list.forget("quillmere-network");
        if (c.saves) {
            xfconf->save(known, *c.saves);
        } else {
            xfconf->remove(known);
        }
        const int reads = xfconf->reads;
        EXPECT_EQ(place(list, "quillmere-sensors"), 1);
        EXPECT_EQ(xfconf->list(known).join(' ').toStdString(), c.kept);
        EXPECT_EQ(xfconf->reads, reads + 2) << "a list read other than the placement's own";
    }
}

// The item registers only once xfconfd has announced the list that holds
// it: the panel hears of that list before it hears of the item, so it never
// takes the item for one it does not know (and puts it first).
TEST_F(XfceTrayListTests, TheItemGoesOnOnlyOnceItsListIsAnnounced) {
    xfconf->properties.remove(QStringLiteral("/plugins/plugin-12"));
    xfconf->setList(QStringLiteral("/plugins/plugin-1/known-items"),
                    {QStringLiteral("quillmere-cpu")});
    xfconf->announce = Announce::whenReleased;
    XfceTrayList list(appConnection.name());
    int done = 0;
    int reads = 0;
    std::optional<int> doneWhenReadAgain;
    list.setStepObserver([&](XfceTrayList::Step step, const QString&) {
        if (step == XfceTrayList::Step::read && ++reads == 2) {
            // Once the answer to our reading is handled.
            QMetaObject::invokeMethod(
                xfconf.operator->(), [&] { doneWhenReadAgain = done; }, Qt::QueuedConnection);
        }
    });
    list.place("quillmere-memory", ranked, [&done] { ++done; });
    ASSERT_TRUE(waitFor([&] { return doneWhenReadAgain.has_value(); }));
    EXPECT_EQ(*doneWhenReadAgain, 0) << "went on before xfconfd announced the list";
    xfconf->releaseNotices();
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    EXPECT_EQ(xfconf->list(QStringLiteral("/plugins/plugin-1/known-items")),
              (QStringList{QStringLiteral("quillmere-cpu"), QStringLiteral("quillmere-memory")}));
}

// An xfconfd that takes the list but never announces it: the item goes on
// after the wait all the same.
TEST_F(XfceTrayListTests, AListNeverAnnouncedHoldsTheItemAllTheSame) {
    xfconf->properties.remove(QStringLiteral("/plugins/plugin-12"));
    xfconf->announce = Announce::whenReleased;
    XfceTrayList list(appConnection.name());
    EXPECT_EQ(place(list, "quillmere-memory"), 1);
    EXPECT_EQ(xfconf->list(QStringLiteral("/plugins/plugin-1/known-items")),
              QStringList{QStringLiteral("quillmere-memory")});
}

// xfconfd itself on the test's bus, serving the channel "xfce4-panel" from
// a settings folder of the test's own; ended by its process when done.
class RealXfconfd {
public:
    RealXfconfd(PrivateSessionBus& bus, const std::string& channel) {
        const auto channels = home_.path() / "config/xfce4/xfconf/xfce-perchannel-xml";
        std::filesystem::create_directories(channels);
        std::ofstream(channels / "xfce4-panel.xml") << channel;
        QString program;
        for (const char* candidate :
             {"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd",
              "/usr/lib/aarch64-linux-gnu/xfce4/xfconf/xfconfd", "/usr/lib/xfce4/xfconf/xfconfd"}) {
            if (std::filesystem::exists(candidate)) {
                program = QString::fromLatin1(candidate);
            }
        }
        if (program.isEmpty()) {
            ADD_FAILURE() << "xfconfd is not installed (package xfconf)";
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home_.path().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString((home_.path() / "config").string()));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"),
                           QString::fromStdString((home_.path() / "etc").string()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {});
        panel_.emplace(bus.connect(QStringLiteral("xfce4-panel")));
        started_ = waitUntil(
            [&] {
                return panel_->interface()->isServiceRegistered(QStringLiteral("org.xfce.Xfconf"));
            },
            10000);
        EXPECT_TRUE(started_) << "xfconfd did not take its name";
    }
    ~RealXfconfd() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }

    bool started() const { return started_; }
    // The panel's own connection, as it saves its settings.
    QDBusConnection& panel() { return *panel_; }

    // Saves a whole list, as the panel does, and waits for xfconfd to take it.
    void save(const QString& property, const QStringList& ids) {
        const QDBusMessage reply = panel_->call(saving(property, ids));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // Sends the save and goes on at once: xfconfd takes it before any call
    // sent after it.
    void saveNow(const QString& property, const QStringList& ids) {
        EXPECT_TRUE(panel_->send(saving(property, ids)));
    }
    // Removes a list, as a reset does, and waits for xfconfd to take it.
    void reset(const QString& property) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("ResetProperty"));
        call << QStringLiteral("xfce4-panel") << property << false;
        const QDBusMessage reply = panel_->call(call);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // A list as xfconfd holds it; empty when it holds none.
    QStringList list(const QString& property) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
        call << QStringLiteral("xfce4-panel") << property;
        const QDBusMessage reply = panel_->call(call);
        QStringList ids;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return ids;
        }
        const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
        for (const QVariant& id : qdbus_cast<QVariantList>(value.value<QDBusArgument>())) {
            ids << id.toString();
        }
        return ids;
    }

private:
    static QDBusMessage saving(const QString& property, const QStringList& ids) {
        QVariantList list;
        for (const QString& id : ids) {
            list.append(id);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("SetProperty"));
        call << QStringLiteral("xfce4-panel") << property
             << QVariant::fromValue(QDBusVariant(list));
        return call;
    }

    TemporaryDirectory home_;
    QProcess process_;
    std::optional<QDBusConnection> panel_;
    bool started_ = false;
};

const char* const xfconfdChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
    <property name="plugin-6" type="string" value="systray">
      <property name="known-items" type="array">
        <value type="string" value="nm-applet"/>
        <value type="string" value="quillmere-cpu"/>
      </property>
    </property>
  </property>
</channel>
)";

// The list the tray plugin 6 serving the watcher keeps, in xfconfd's
// channel above.
const QString plugin6Known = QStringLiteral("/plugins/plugin-6/known-items");

// An XfceTrayList whose watcher is the panel's tray plugin 6, run by the
// panel's wrapper.
std::unique_ptr<XfceTrayList> plugin6List(const QDBusConnection& app) {
    return std::make_unique<XfceTrayList>(app.name(), [](quint32) {
        WatcherProcess process;
        process.commandLine = {"/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0",
                               "/usr/lib/x86_64-linux-gnu/xfce4/panel/plugins/libsystray.so",
                               "6",
                               "2097164",
                               "systray",
                               "Status Tray Plugin"};
        return process;
    });
}

// How the panel's save meets ours.
enum class PanelSave {
    announced,  // taken, and announced before our next call goes out
    landing,    // sent at once: xfconfd takes it just before our next call
    reset,      // the user resets the list, and xfconfd has taken it
};

// The panel saves its whole list while we add an item to it: whichever of
// the two writes comes last, the list ends with the panel's new item and
// ours; a list the user reset meanwhile ends with ours alone. Only the tray
// plugin that serves the watcher is written to.
//
// xfconfd announces each change with the list as it holds it when it gets
// round to announcing: a save that lands in the instant before our write
// may be announced with our list, and nobody but the panel ever sees what
// it held. The panel's item is then lost to the list (the README says so);
// whenever xfconfd announced what the save held, it is kept.
TEST(XfceTrayListXfconfdTests, APanelSaveThatCrossesOursLosesNeitherItem) {
    struct Case {
        const char* what;
        XfceTrayList::Step when;
        PanelSave save;
        QStringList kept;
    };
    const QStringList panelSaves{"keepassxc", "nm-applet", "quillmere-cpu"};
    const QStringList bothKept{"keepassxc", "nm-applet", "quillmere-cpu", "quillmere-memory"};
    const std::vector<Case> cases = {
        {"the panel saves between our reading and our write", XfceTrayList::Step::read,
         PanelSave::announced, bothKept},
        {"the panel's save lands just before our write", XfceTrayList::Step::read,
         PanelSave::landing, bothKept},
        {"the panel saves the list it had after our write", XfceTrayList::Step::written,
         PanelSave::announced, bothKept},
        {"the panel's save lands just after our write", XfceTrayList::Step::written,
         PanelSave::landing, bothKept},
        {"the user resets the list between our reading and our write", XfceTrayList::Step::read,
         PanelSave::reset, QStringList{"quillmere-memory"}},
        {"the user resets the list after our write", XfceTrayList::Step::written, PanelSave::reset,
         QStringList{"quillmere-memory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateSessionBus bus;
        RealXfconfd xfconfd(bus, xfconfdChannel);
        ASSERT_TRUE(xfconfd.started());
        QDBusConnection watcher = bus.connect(QStringLiteral("watcher"));
        ASSERT_TRUE(watcher.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QDBusConnection app = bus.connect(QStringLiteral("app"));
        const auto list = plugin6List(app);
        // Connected after the list, so the list hears each change first.
        AnnouncementListener announcements(app);
        bool saved = false;
        list->setStepObserver([&](XfceTrayList::Step step, const QString& property) {
            if (step != c.when || property != plugin6Known || std::exchange(saved, true)) {
                return;
            }
            const std::size_t before = announcements.lists.size();
            switch (c.save) {
                case PanelSave::announced:
                    xfconfd.save(plugin6Known, panelSaves);
                    if (step == XfceTrayList::Step::read) {
                        EXPECT_TRUE(waitUntil([&] { return announcements.lists.size() > before; }))
                            << "xfconfd did not announce the panel's save";
                    }
                    break;
                case PanelSave::landing:
                    xfconfd.saveNow(plugin6Known, panelSaves);
                    break;
                case PanelSave::reset:
                    xfconfd.reset(plugin6Known);
                    // Heard as a reset before our write goes out: xfconfd
                    // announces a change with the list it holds by then, and
                    // one announced after our write lands reads as our list.
                    if (step == XfceTrayList::Step::read) {
                        EXPECT_TRUE(waitUntil([&] { return announcements.lists.size() > before; }))
                            << "xfconfd did not announce the reset";
                    }
                    break;
            }
        });
        int done = 0;
        list->place("quillmere-memory", ranked, [&done] { ++done; });
        ASSERT_TRUE(waitFor([&] { return done == 1; }));
        EXPECT_TRUE(saved);
        const bool panelSaveHeard =
            std::find(announcements.lists.begin(), announcements.lists.end(), panelSaves) !=
            announcements.lists.end();
        if (c.save == PanelSave::landing && !panelSaveHeard) {
            std::cout << "xfconfd announced the panel's save with our list\n";
            EXPECT_EQ(xfconfd.list(plugin6Known),
                      (QStringList{"nm-applet", "quillmere-cpu", "quillmere-memory"}));
        } else {
            EXPECT_EQ(xfconfd.list(plugin6Known), c.kept);
        }
        EXPECT_EQ(xfconfd.list(QStringLiteral("/plugins/plugin-1/known-items")), QStringList{});
    }
}

// A first start beside another program's on the panel: Network is placed,
// then the panel saves its list built on the one before our write (it adds
// keepassxc to what it had heard of), after Network's placement or just
// before Memory's write. Memory and Network end side by side, in order; the
// panel's item stays unless xfconfd announced its save with our list.
TEST(XfceTrayListXfconfdTests, AnOlderSaveOfThePanelsDropsNoneOfOurs) {
    const QStringList panelSaves{"keepassxc", "nm-applet"};
    for (const PanelSave save : {PanelSave::announced, PanelSave::landing}) {
        SCOPED_TRACE(save == PanelSave::announced ? "after Network's placement"
                                                  : "just before Memory's write");
        PrivateSessionBus bus;
        RealXfconfd xfconfd(bus, xfconfdChannel);
        ASSERT_TRUE(xfconfd.started());
        xfconfd.save(plugin6Known, {QStringLiteral("nm-applet")});
        QDBusConnection watcher = bus.connect(QStringLiteral("watcher"));
        ASSERT_TRUE(watcher.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QDBusConnection app = bus.connect(QStringLiteral("app"));
        const auto list = plugin6List(app);
        AnnouncementListener announcements(app);
        int done = 0;
        list->place("quillmere-network", ranked, [&done] { ++done; });
        ASSERT_TRUE(waitFor([&] { return done == 1; }));
        ASSERT_EQ(xfconfd.list(plugin6Known), (QStringList{"quillmere-network", "nm-applet"}));
        bool saved = false;
        if (save == PanelSave::announced) {
            xfconfd.save(plugin6Known, panelSaves);
            saved = true;
        } else {
            list->setStepObserver([&](XfceTrayList::Step step, const QString&) {
                if (step == XfceTrayList::Step::read && !std::exchange(saved, true)) {
                    xfconfd.saveNow(plugin6Known, panelSaves);
                }
            });
        }
        list->place("quillmere-memory", ranked, [&done] { ++done; });
        ASSERT_TRUE(waitFor([&] { return done == 2; }));
        EXPECT_TRUE(saved);
        // Whatever mends the list has ended once it stands as it should.
        const QStringList expected =
            std::find(announcements.lists.begin(), announcements.lists.end(), panelSaves) !=
                    announcements.lists.end()
                ? QStringList{"quillmere-memory", "quillmere-network", "keepassxc", "nm-applet"}
                : QStringList{"quillmere-memory", "quillmere-network", "nm-applet"};
        EXPECT_TRUE(waitUntil([&] { return xfconfd.list(plugin6Known) == expected; }, 3000))
            << xfconfd.list(plugin6Known).join(' ').toStdString();
    }
}

// With xfconfd itself: the user's order Network, CPU, Memory, then a save of
// the panel's that drops CPU; CPU goes back between Network and Memory.
TEST(XfceTrayListXfconfdTests, CpuDroppedFromTheUsersOrderGoesBackBetweenNetworkAndMemory) {
    PrivateSessionBus bus;
    RealXfconfd xfconfd(bus, xfconfdChannel);
    ASSERT_TRUE(xfconfd.started());
    xfconfd.save(plugin6Known, {QStringLiteral("nm-applet")});
    QDBusConnection watcher = bus.connect(QStringLiteral("watcher"));
    ASSERT_TRUE(watcher.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    QDBusConnection app = bus.connect(QStringLiteral("app"));
    const auto list = plugin6List(app);
    int done = 0;
    for (const char* id : {"quillmere-network", "quillmere-memory", "quillmere-cpu"}) {
        list->place(id, ranked, [&done] { ++done; });
        const int placed = done + 1;
        ASSERT_TRUE(waitFor([&] { return done == placed; }));
    }
    const QStringList users{"quillmere-network", "quillmere-cpu", "quillmere-memory", "nm-applet"};
    xfconfd.save(plugin6Known, users);
    xfconfd.save(plugin6Known, {"quillmere-network", "quillmere-memory", "nm-applet"});
    EXPECT_TRUE(waitUntil([&] { return xfconfd.list(plugin6Known) == users; }, 3000))
        << xfconfd.list(plugin6Known).join(' ').toStdString();
}

// On Xfce's panel the app puts each item into the tray's list before it
// registers it: Sensors, turned on for the first time, stands right of
// CPU in the list the user saved, and then registers.
TEST(XfceTrayListSniTests, OnXfceEachItemIsInTheTraysListBeforeItRegisters) {
    PrivateSessionBus bus;
    QStringList events;
    FakeXfconf xfconf(bus.connect(QStringLiteral("xfconfd")));
    xfconf.events = &events;
    xfconf.properties[QStringLiteral("/plugins/plugin-1")] = QStringLiteral("systray");
    xfconf.setList(QStringLiteral("/plugins/plugin-1/known-items"),
                   {QStringLiteral("quillmere-network"), QStringLiteral("quillmere-memory"),
                    QStringLiteral("quillmere-cpu")});
    TestWatcher watcher(bus.connect(QStringLiteral("panel")));
    SniStatusBarHost tray(
        bus.address(), StatusItemPresentation::squareValue, panelInkFor(PanelBackground::light()),
        [](quint32) {
            return WatcherProcess{"/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"};
        });
    std::vector<std::unique_ptr<StatusItemHost>> items;
    for (const char* id : {"cpu", "memory", "network", "battery", "sensors"}) {
        items.push_back(tray.addItem({id, id}));
        items.back()->setVisible(std::string(id) != "battery" && std::string(id) != "sensors");
    }
    ASSERT_TRUE(waitFor([&] { return watcher.registered.size() == 3; }));
    EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();

    // Sensors for the first time: into the list first, and only once xfconfd
    // has taken the list does it register.
    const auto sensors = static_cast<SniStatusItemHost*>(items.back().get());
    xfconf.holdsSets = true;
    items.back()->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return !xfconf.heldSets.empty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("set /plugins/plugin-1/known-items "
                                                 "quillmere-network,quillmere-memory,quillmere-cpu,"
                                                 "quillmere-sensors")});
    settle(300);
    EXPECT_EQ(watcher.registered.size(), 3);
    xfconf.releaseSets();
    ASSERT_TRUE(waitFor([&] { return watcher.registered.size() == 4; }));
    EXPECT_EQ(watcher.registered.value(3), sensors->item().serviceName());
    EXPECT_TRUE(waitFor([&] { return tray.tray().order().onTray().size() == 4U; }));
    EXPECT_EQ(events.size(), 1);
}

}  // namespace
}  // namespace quillmere::testing

#include "XfceTrayListTests.moc"
