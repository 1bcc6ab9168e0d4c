/*
 * Runs an AppearanceMonitor against a PrivateSessionBus and checks how it settles on light or dark
 * and on increased contrast. A fake portal answers Read calls and emits SettingChanged, while a
 * Plasma helper writes a kdeglobals file and sends notifyChange. The portal's preference comes
 * first, then Plasma's announced colours, then the fallback scheme given to the monitor. Bus
 * traffic is asynchronous, so tests run the event loop until a condition holds, or for a fixed
 * time to show that nothing changed. The result is also applied to the whole application, so the
 * fixture puts light back after each of its tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <vector>

#include "DesignSystem/Qt/AppearanceMonitor.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {

// The settings part of a desktop portal, with the values a test puts in.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::map<QString, QVariant> values;  // by key, in "org.freedesktop.appearance"

    // Stores the value before announcing it, so a Read that follows the signal gives the same
    // answer.
    void change(const QString& key, const QVariant& value) {
        values[key] = value;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), key, QDBusVariant(value));
    }

public slots:
    // Looks the key up in `values`, which holds keys of the one namespace only; another namespace
    // or an absent key is answered with a D-Bus error.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const auto found = values.find(key);
        if (nameSpace != QStringLiteral("org.freedesktop.appearance") || found == values.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            // Once an error reply has been sent, Qt D-Bus ignores what the slot returns, so this
            // empty value never reaches the caller.
            return {};
        }
        return QDBusVariant(found->second);
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

namespace {

using testing::settle;
using testing::waitUntil;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Changes a portal setting until `arrived` holds. The bus takes the
// monitor's subscription asynchronously, so a change sent in the first
// moments may reach nobody; sending the same value again is harmless, as an
// equal value is no change.
bool changeUntil(FakePortalSettings& portal, const QString& key, const QVariant& value,
                 const std::function<bool()>& arrived) {
    // Two nested waits: the value is sent again about every 50 ms, for 5 seconds at most, and in
    // between events are handled in slices of up to 10 ms so that `arrived` is checked often.
    QDeadlineTimer deadline(5000);
    while (!arrived() && !deadline.hasExpired()) {
        portal.change(key, value);
        QDeadlineTimer pause(50);
        while (!arrived() && !pause.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    // Asked once more, so a change that lands just as the deadline passes still counts.
    return arrived();
}

// Holds one variant layer itself. The fake's Read adds another around it, so the monitor gets a
// variant inside a variant.
QVariant wrappedTwice(unsigned number) {
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(number)));
}

class AppearanceMonitorTest : public ::testing::Test {
protected:
    // The applied appearance belongs to the application and outlives the monitor; without this a
    // dark result would leak into the next test.
    void TearDown() override { ApplicationAppearance::apply(Appearance::light()); }

    // Puts the fake portal on the bus, answering with `values`.
    void publishPortal(std::map<QString, QVariant> values) {
        portalBus = bus.connect(QStringLiteral("portal"));
        // The values are in place and the object is registered before the service name is taken,
        // so a client that finds the name can read the settings at once.
        portal.values = std::move(values);
        ASSERT_TRUE(portalBus.registerObject(
            portalPath, &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(portalBus.registerService(portalService));
    }

    // Starts the monitor with its reports recorded in `seen`. The callback holds the fixture's
    // address, so the monitor must not outlive the fixture; tests keep it in a local variable. A
    // test that wants a portal publishes it first.
    std::unique_ptr<AppearanceMonitor> makeMonitor(Appearance::Scheme fallback) {
        auto monitor = std::make_unique<AppearanceMonitor>(
            bus.connect(QStringLiteral("app")), fallback,
            [this](const Appearance& appearance) { seen.push_back(appearance); });
        monitor->start();
        return monitor;
    }

    // Declared ahead of the connection that uses it, so it is destroyed after that connection
    // object.
    testing::PrivateSessionBus bus;
    // Only a placeholder until publishPortal assigns a real connection; tests without a portal
    // leave it so.
    QDBusConnection portalBus{QString()};
    FakePortalSettings portal;
    // The reported appearances in order. The first is the fallback, which start() reports before
    // it returns.
    std::vector<Appearance> seen;
};

TEST_F(AppearanceMonitorTest, PortalPreferenceDecidesTheScheme) {
    struct Case {
        const char* name;
        std::map<QString, QVariant> values;
        Appearance::Scheme fallback;
        Appearance expected;
    };
    // Each fallback is the opposite of the expected scheme, so a monitor that never heard the
    // portal would fail the case.
    const Case cases[] = {
        {"prefers dark",
         {{"color-scheme", QVariant(1u)}},
         Appearance::Scheme::light,
         Appearance::dark()},
        {"prefers dark, wrapped twice",
         {{"color-scheme", wrappedTwice(1)}},
         Appearance::Scheme::light,
         Appearance::dark()},
        {"prefers light over a dark palette",
         {{"color-scheme", QVariant(2u)}},
         Appearance::Scheme::dark,
         Appearance::light()},
        {"high contrast",
         {{"color-scheme", QVariant(2u)}, {"contrast", QVariant(1u)}},
         Appearance::Scheme::dark,
         Appearance{Appearance::Scheme::light, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bus for each case, so the portal's service name is not still held by the case before.
        testing::PrivateSessionBus caseBus;
        QDBusConnection portalConnection = caseBus.connect(QStringLiteral("portal"));
        FakePortalSettings casePortal;
        casePortal.values = c.values;
        ASSERT_TRUE(portalConnection.registerObject(
            portalPath, &casePortal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(portalConnection.registerService(portalService));
        AppearanceMonitor monitor(caseBus.connect(QStringLiteral("app")), c.fallback);
        monitor.start();
        // The fallback is in force first; the portal's answer takes its place only once the event
        // loop has delivered it.
        EXPECT_TRUE(waitUntil([&] { return monitor.appearance() == c.expected; }));
        EXPECT_EQ(ApplicationAppearance::current(), c.expected);
    }
}

TEST_F(AppearanceMonitorTest, WithoutAPreferenceThePaletteDecides) {
    publishPortal({{"color-scheme", QVariant(0u)}});
    auto monitor = makeMonitor(Appearance::Scheme::dark);
    // Applied at once, before the portal answers, and kept once it has.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), Appearance::dark());
    settle(200);  // the portal has no "contrast" setting and answers with an error
    EXPECT_EQ(monitor->appearance(), Appearance::dark());
    // Neither the answer 0, which states no preference, nor the error for the contrast leads to a
    // second report, since the appearance stays the same.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AppearanceMonitorTest, WithoutAPortalThePaletteDecides) {
    auto monitor = makeMonitor(Appearance::Scheme::dark);
    // Time for an answer or a failure from the bus to come in; neither may disturb the fallback.
    settle(200);
    EXPECT_EQ(monitor->appearance(), Appearance::dark());
    EXPECT_EQ(ApplicationAppearance::current(), Appearance::dark());
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AppearanceMonitorTest, WithoutABusThePaletteDecides) {
    // No bus listens at this path, so the connection is never established. The monitor must still
    // start and use its fallback.
    AppearanceMonitor monitor(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("no-bus")),
        Appearance::Scheme::dark);
    monitor.start();
    // Checked without running the event loop: the fallback is in force as soon as start() returns.
    EXPECT_EQ(monitor.appearance(), Appearance::dark());
    // Qt keeps named connections in a table of its own; this takes the name out of it again.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST_F(AppearanceMonitorTest, FollowsChangesLive) {
    publishPortal({{"color-scheme", QVariant(2u)}, {"contrast", QVariant(0u)}});
    // A dark fallback, so the portal's first answer shows that it has been
    // heard and the monitor is listening.
    auto monitor = makeMonitor(Appearance::Scheme::dark);
    ASSERT_TRUE(waitUntil([&] { return monitor->appearance() == Appearance::light(); }));
    // The reports made on the way to light are set aside, so the count further down covers only
    // the changes sent from here on.
    const std::size_t before = seen.size();

    ASSERT_TRUE(changeUntil(portal, QStringLiteral("color-scheme"), QVariant(1u),
                            [&] { return monitor->appearance() == Appearance::dark(); }));
    EXPECT_EQ(ApplicationAppearance::current(), Appearance::dark());
    // The application's palette has really been replaced, not just the appearance on record.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x32, 0x32, 0x32));

    portal.change(QStringLiteral("contrast"), QVariant(1u));
    ASSERT_TRUE(waitUntil([&] { return monitor->appearance().increasedContrast; }));

    // The same value again, and settings of other namespaces, are no change.
    portal.change(QStringLiteral("contrast"), QVariant(1u));
    // Emitted directly, because change() would store the value and use the appearance namespace.
    // The key is the same and 2 means light, so a monitor that looked at the key alone would leave
    // dark here.
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                               QStringLiteral("color-scheme"), QDBusVariant(QVariant(2u)));
    settle(200);
    EXPECT_EQ(monitor->appearance(), (Appearance{Appearance::Scheme::dark, true}));
    // Two reports exactly, one for the scheme and one for the contrast. The repeats that
    // changeUntil may have sent add none.
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_EQ(seen[before], Appearance::dark());
    EXPECT_EQ(seen[before + 1], (Appearance{Appearance::Scheme::dark, true}));

    // Back to no preference: the palette's scheme again, dark here.
    portal.change(QStringLiteral("color-scheme"), QVariant(2u));
    // Light has to arrive first: straight from the dark preference, a fall back to dark would look
    // like no change at all.
    ASSERT_TRUE(waitUntil([&] { return !monitor->appearance().isDark(); }));
    portal.change(QStringLiteral("color-scheme"), QVariant(0u));
    ASSERT_TRUE(waitUntil([&] { return monitor->appearance().isDark(); }));
}

TEST_F(AppearanceMonitorTest, SignalsFromAnotherPeerAreIgnored) {
    publishPortal({{"color-scheme", QVariant(2u)}, {"contrast", QVariant(0u)}});
    auto monitor = makeMonitor(Appearance::Scheme::dark);
    ASSERT_TRUE(waitUntil([&] { return monitor->appearance() == Appearance::light(); }));
    // Listening for certain before the impostor speaks.
    ASSERT_TRUE(changeUntil(portal, QStringLiteral("contrast"), QVariant(1u),
                            [&] { return monitor->appearance().increasedContrast; }));

    // Another connection on the same bus, which does not own the portal's service name. Its signal
    // has the portal's path, interface and member, so only the sender tells the two apart.
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                   QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant(1u)));
    ASSERT_TRUE(impostor.send(signal));
    QCoreApplication::processEvents();
    // The portal's own change is sent after the impostor's, so once it has
    // arrived the impostor's has been seen too.
    portal.change(QStringLiteral("contrast"), QVariant(0u));
    ASSERT_TRUE(waitUntil([&] { return !monitor->appearance().increasedContrast; }));
    // The impostor asked for 1, dark. Still being light after a later genuine change shows that
    // its signal was dropped, not merely late.
    EXPECT_FALSE(monitor->appearance().isDark());
}

// Plasma's colour scheme as kdeglobals holds it, announced as Plasma does.
class PlasmaColours {
public:
    // Points XDG_CONFIG_HOME at a temporary folder, after the initialisers have saved the old
    // value. The tests create this before the monitor, so that the monitor's lookup of kdeglobals
    // leads here and not to the user's own settings.
    explicit PlasmaColours(QDBusConnection bus)
        : bus_(std::move(bus)), saved_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", folder_.path().toUtf8());
    }
    // If the variable was unset, it ends up set but empty, which the XDG base directory rules
    // treat as unset.
    ~PlasmaColours() { qputenv("XDG_CONFIG_HOME", saved_); }

    QString file() const { return folder_.filePath(QStringLiteral("kdeglobals")); }

    // Writes the window colour ("r,g,b") and sends notifyChange of `type`
    // (0: the palette).
    void announce(const char* window, int type = 0) {
        QFile out(file());
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(QByteArray("[Colors:Window]\nBackgroundNormal=") + window + "\n");
        // Closed before the signal goes out, so a reader woken by it finds the whole text and not
        // an unflushed buffer.
        out.close();
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/KGlobalSettings"),
                                                         QStringLiteral("org.kde.KGlobalSettings"),
                                                         QStringLiteral("notifyChange"));
        signal << type << 0;
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
    QByteArray saved_;
    QTemporaryDir folder_;
};

TEST_F(AppearanceMonitorTest, WithoutAPortalPlasmasNewColourSchemeIsFollowed) {
    PlasmaColours plasma(bus.connect(QStringLiteral("plasma")));
    auto monitor = makeMonitor(Appearance::Scheme::light);
    // The subscription reaches the bus a moment after start.
    QDeadlineTimer deadline(5000);
    // Announced anew on each turn, because a signal sent before the subscription is in place is
    // lost. Once dark is in force the loop ends.
    while (!monitor->appearance().isDark() && !deadline.hasExpired()) {
        plasma.announce("35,38,41");
        settle(50);
    }
    EXPECT_EQ(monitor->appearance(), Appearance::dark());
    EXPECT_EQ(ApplicationAppearance::current(), Appearance::dark());

    // Other kinds of change (fonts, icons) leave the scheme as it is.
    plasma.announce("239,240,241", 1);
    // The file already holds a light colour, so a monitor that reread it for this type would turn
    // light during the wait.
    settle(200);
    EXPECT_TRUE(monitor->appearance().isDark());
    plasma.announce("239,240,241");
    ASSERT_TRUE(waitUntil([&] { return !monitor->appearance().isDark(); }));
    // The light fallback, then dark, then light again; the repeated announcements and the change
    // of type 1 gave no reports.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AppearanceMonitorTest, ThePortalsPreferenceOutranksPlasmasColours) {
    publishPortal({{"color-scheme", QVariant(2u)}});
    PlasmaColours plasma(bus.connect(QStringLiteral("plasma")));
    auto monitor = makeMonitor(Appearance::Scheme::dark);
    ASSERT_TRUE(waitUntil([&] { return monitor->appearance() == Appearance::light(); }));
    // The same dark colour and type that switch the monitor when there is no portal; here the
    // portal's 2 must hold.
    plasma.announce("35,38,41");
    settle(300);
    EXPECT_EQ(monitor->appearance(), Appearance::light());
}

TEST(AppearanceMonitorValues, KdeGlobalsWindowColour) {
    struct Case {
        const char* name;
        const char* text;  // the file, absent when null
        std::optional<Appearance::Scheme> scheme;
    };
    // A scheme comes only from three valid components. A missing key, a word, a component above
    // 255 and a missing file all give no scheme, rather than a guess of light or dark.
    const Case cases[] = {
        {"Breeze Dark", "[Colors:Window]\nBackgroundNormal=32,35,38\n", Appearance::Scheme::dark},
        {"Breeze", "[Colors:Window]\nBackgroundNormal=239,240,241\n", Appearance::Scheme::light},
        {"no window colour", "[General]\nColorScheme=Breeze\n", std::nullopt},
        {"not a colour", "[Colors:Window]\nBackgroundNormal=dark\n", std::nullopt},
        {"out of range", "[Colors:Window]\nBackgroundNormal=300,0,0\n", std::nullopt},
        {"no file", nullptr, std::nullopt},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case, so nothing is left over from the one before and the "no
        // file" path really is absent.
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        if (c.text != nullptr) {
            // Local to this block: its destructor flushes and closes the file before the scheme is
            // read from it.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.text);
        }
        EXPECT_EQ(AppearanceMonitor::schemeOfKdeGlobals(path), c.scheme);
    }
}

TEST(AppearanceMonitorValues, PortalNumbers) {
    struct Case {
        const char* name;
        QVariant value;
        std::optional<unsigned> number;
    };
    // Variant layers are peeled off down to the number. The text "1" and the boolean true are
    // refused although QVariant could convert both to 1, so the type matters and not just
    // convertibility. A signed 1 is accepted, but -1 is not: as unsigned it would become a huge
    // number.
    const Case cases[] = {
        {"unsigned", QVariant(1u), 1u},
        {"wrapped once", QVariant::fromValue(QDBusVariant(QVariant(2u))), 2u},
        {"wrapped twice", QVariant::fromValue(QDBusVariant(wrappedTwice(1))), 1u},
        {"signed", QVariant(1), 1u},
        {"negative", QVariant(-1), std::nullopt},
        {"text", QVariant(QStringLiteral("1")), std::nullopt},
        {"boolean", QVariant(true), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppearanceMonitor::portalNumber(c.value), c.number);
    }
}

TEST(AppearanceMonitorValues, PaletteLightness) {
    QPalette light;
    // Only the window colour is set, as it is what decides: 0xEF is 239 of 255, light, and 0x2A is
    // 42, dark.
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2A));
    EXPECT_EQ(AppearanceMonitor::schemeOf(light), Appearance::Scheme::light);
    EXPECT_EQ(AppearanceMonitor::schemeOf(dark), Appearance::Scheme::dark);
}

}  // namespace
}  // namespace quillmere

#include "AppearanceMonitorTests.moc"
