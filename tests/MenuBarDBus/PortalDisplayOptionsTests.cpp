// The desktop's reduce-motion option, read from a fake desktop portal on a
// private bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include "App/MenuBar/Qt/PortalDisplayOptions.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/Support/TestObserver.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {

// The settings part of a desktop portal that knows one interface setting.
class FakeInterfacePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Set before the options start; when empty, Read answers with an error instead of a value.
    std::optional<QVariant> animations;  // "enable-animations", when the desktop has it

    // Only sends the signal: `animations` keeps its value, so a Read afterwards would still give
    // the old one.
    void change(const QString& nameSpace, const QString& key, const QVariant& value) {
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace != QStringLiteral("org.gnome.desktop.interface") ||
            key != QStringLiteral("enable-animations") || !animations) {
            // Sending the error marks the call as answered, so Qt does not send the empty value
            // returned below as a second reply.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(*animations);
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

namespace {

using testing::waitFor;

const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// A private bus with the fake portal on one connection and the options on another, so that calls
// and signals really cross the bus. The members are destroyed in reverse order, the options before
// the portal and the bus.
struct PortalFixture {
    testing::PrivateSessionBus bus;
    QDBusConnection portalBus = bus.connect(QStringLiteral("portal"));
    FakeInterfacePortal portal;
    std::unique_ptr<PortalDisplayOptions> options;
    int notices = 0;
    ObserverToken token;

    explicit PortalFixture(std::optional<QVariant> animations) {
        portal.animations = std::move(animations);
        // The object is registered before the service name is taken, so whoever finds the name
        // also finds the object behind it.
        portalBus.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        options = std::make_unique<PortalDisplayOptions>(bus.connect(QStringLiteral("app")));
        // Added before start(), so that a notice caused by the first answer is counted too.
        token = options->observers().add(testing::whileTestRuns([this] { ++notices; }));
        options->start();
    }
    // Cancelled before the members go, as the observer counts into this fixture.
    ~PortalFixture() { token.cancel(); }
};

TEST(PortalDisplayOptionsTests, MotionIsReducedWhileTheDesktopHasAnimationsOff) {
    struct Case {
        const char* name;
        std::optional<QVariant> animations;
        bool reduce;
    };
    // Read wraps the value in a variant once itself, so the "wrapped twice" row travels as a
    // variant inside a variant and must be unwrapped to the end. The text "false" is not taken for
    // a boolean, and a missing setting leaves motion as it is.
    const std::vector<Case> cases = {
        {"animations off", QVariant(false), true},
        {"animations on", QVariant(true), false},
        {"wrapped twice", QVariant::fromValue(QDBusVariant(QVariant(false))), true},
        {"not a boolean", QVariant(QStringLiteral("false")), false},
        {"no such setting", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortalFixture f(c.animations);
        if (c.reduce) {
            EXPECT_TRUE(waitFor([&] { return f.options->reduceMotion(); }));
            // Motion counts as not reduced until the answer comes, so "off" is one change and one
            // notice, while the other rows change nothing and give none.
            EXPECT_EQ(f.notices, 1);
        } else {
            // Give the answer time to arrive; it must change nothing.
            testing::settle(300);
            EXPECT_FALSE(f.options->reduceMotion());
            EXPECT_EQ(f.notices, 0);
        }
    }
}

TEST(PortalDisplayOptionsTests, ChangesAreFollowedAndOtherSettingsIgnored) {
    PortalFixture f(QVariant(true));
    // The first answer (animations on) is in before anything changes.
    testing::settle(300);
    // The subscription reaches the bus asynchronously: repeat until heard.
    ASSERT_TRUE(waitFor([&] {
        // This may be sent several times before one is heard, and more than one may arrive; just
        // the first changes the option, hence the single notice below.
        f.portal.change(interfaceNamespace, animationsKey, QVariant(false));
        return f.options->reduceMotion();
    }));
    EXPECT_EQ(f.notices, 1);

    // This has the wrong key and the next the wrong namespace, and both carry true. Taking either
    // for the animations setting would turn reduced motion off early, and the false after them
    // would turn it on again, raising the count above 2.
    f.portal.change(interfaceNamespace, QStringLiteral("gtk-theme"), QVariant(true));
    f.portal.change(QStringLiteral("org.freedesktop.appearance"), animationsKey, QVariant(true));
    f.portal.change(interfaceNamespace, animationsKey, QVariant(false));  // no change
    f.portal.change(interfaceNamespace, animationsKey, QVariant(true));
    // Signals from one sender arrive in order, so once this last one has taken effect the three
    // before it have been dealt with, and the count can be checked without a further wait.
    ASSERT_TRUE(waitFor([&] { return !f.options->reduceMotion(); }));
    EXPECT_EQ(f.notices, 2);
}

}  // namespace
}  // namespace quillmere

#include "PortalDisplayOptionsTests.moc"
