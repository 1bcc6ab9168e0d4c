#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QXmlStreamReader>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/Models/MenuBarModule.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

// A 30x22 picture (60x44 at 2x): transparent, with a solid square whose
// colour tells the two densities apart.
ItemImage twoDensityImage() {
    ItemImage image;
    image.image = QImage(30, 22, QImage::Format_ARGB32_Premultiplied);
    image.image.fill(Qt::transparent);
    {
        QPainter painter(&image.image);
        painter.fillRect(QRect(2, 3, 10, 10), QColor(255, 0, 0));
    }
    image.image2x = QImage(60, 44, QImage::Format_ARGB32_Premultiplied);
    image.image2x.fill(Qt::transparent);
    {
        QPainter painter(&image.image2x);
        painter.fillRect(QRect(4, 6, 20, 20), QColor(0, 0, 255, 128));
    }
    image.image2x.setDevicePixelRatio(2);
    return image;
}

class SniStatusItemTests : public ::testing::Test {
protected:
    SniStatusItemTests()
        : watcherConnection(bus.connect(QStringLiteral("watcher"))),
          host(bus.connect(QStringLiteral("host"))) {}

    // An item that shows a label offers one, unless told otherwise.
    std::unique_ptr<SniStatusItem> shownItem(const QString& id = QStringLiteral("cpu"),
                                             bool offersLabel = true) {
        auto item = std::make_unique<SniStatusItem>(bus.address(), id);
        item->setLabelOffered(offersLabel);
        item->setVisible(true);
        return item;
    }

    // The item's properties as GetAll gives them, by name.
    QVariantMap allProperties(const QString& service) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QString::fromLatin1(SniStatusItem::objectPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << QStringLiteral("org.kde.StatusNotifierItem");
        const QDBusMessage reply = callWithin(host.connection(), call, 3000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "GetAll: " << reply.errorName().toStdString();
            return {};
        }
        return qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
    }

    // The names of the item interface's properties its introspection declares.
    QStringList declaredProperties(const QString& service) {
        QDBusMessage introspect = QDBusMessage::createMethodCall(
            service, QString::fromLatin1(SniStatusItem::objectPath),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        const QDBusMessage reply = callWithin(host.connection(), introspect, 3000);
        QStringList names;
        QXmlStreamReader xml(reply.arguments().value(0).toString());
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
                inItem = xml.attributes().value(QLatin1String("name")) ==
                         QLatin1String("org.kde.StatusNotifierItem");
            } else if (inItem && xml.isStartElement() && xml.name() == QLatin1String("property")) {
                names << xml.attributes().value(QLatin1String("name")).toString();
            }
        }
        return names;
    }

    PrivateSessionBus bus;
    QDBusConnection watcherConnection;
    std::optional<TestWatcher> watcher{std::in_place, watcherConnection};
    TestHost host;
};

TEST_F(SniStatusItemTests, RegistersUnderItsOwnUniqueNameAndAnswersTheHostsProperties) {
    auto item = shownItem();
    item->setTitle(QStringLiteral("CPU"));
    item->setToolTip(QStringLiteral("CPU"), QStringLiteral("CPU, 42 percent"));
    item->setLabel(QStringLiteral("42%"), QStringLiteral("100%"));
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));

    const QString service = item->serviceName();
    ASSERT_EQ(watcher->registered, QStringList{service});
    EXPECT_EQ(watcher->senders, QStringList{service});
    EXPECT_TRUE(service.startsWith(QLatin1Char(':')));

    struct Case {
        const char* property;
        QVariant expected;
    };
    const std::vector<Case> cases = {
        {"Id", QStringLiteral("quillmere-cpu")},
        {"Title", QStringLiteral("CPU")},
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Status", QStringLiteral("Active")},
        {"IconName", QString()},
        {"ItemIsMenu", false},
        {"XAyatanaLabel", QStringLiteral("42%")},
        {"XAyatanaLabelGuide", QStringLiteral("100%")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const QVariant value = host.itemProperty(service, QString::fromLatin1(c.property));
        EXPECT_TRUE(host.lastError.isEmpty()) << host.lastError.toStdString();
        EXPECT_EQ(value, c.expected);
    }
    const QVariant menu = host.itemProperty(service, QStringLiteral("Menu"));
    EXPECT_EQ(menu.value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));

    const DBusToolTip tip = host.toolTip(service);
    EXPECT_EQ(tip.title, QStringLiteral("CPU"));
    EXPECT_EQ(tip.text, QStringLiteral("CPU, 42 percent"));
    EXPECT_TRUE(tip.iconPixmap.isEmpty());

    // Outside text never turns into markup in a host that reads it so.
    item->setToolTip(QStringLiteral("Sensors"), QStringLiteral("<b>fan</b> & co"));
    EXPECT_EQ(host.toolTip(service).text, QStringLiteral("&lt;b&gt;fan&lt;/b&gt; &amp; co"));
}

// The types a host checks against the item interface: the object's own
// description of itself, and the values Get gives. A property of the wrong
// type is refused by strict hosts (GNOME's logs every read of one).
TEST_F(SniStatusItemTests, PropertiesHaveTheTypesOfTheItemInterface) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString service = item->serviceName();

    QDBusMessage introspect = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(SniStatusItem::objectPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = callWithin(host.connection(), introspect, 3000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    std::map<QString, QString> declared;
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
            inItem = xml.attributes().value(QLatin1String("name")) ==
                     QLatin1String("org.kde.StatusNotifierItem");
        } else if (inItem && xml.isStartElement() && xml.name() == QLatin1String("property")) {
            declared[xml.attributes().value(QLatin1String("name")).toString()] =
                xml.attributes().value(QLatin1String("type")).toString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    struct Case {
        const char* property;
        const char* type;
        QMetaType read;  // what Get's value comes back as
    };
    const std::vector<Case> cases = {
        {"Id", "s", QMetaType::fromType<QString>()},
        {"Category", "s", QMetaType::fromType<QString>()},
        {"Status", "s", QMetaType::fromType<QString>()},
        {"WindowId", "i", QMetaType::fromType<int>()},
        {"IconName", "s", QMetaType::fromType<QString>()},
        {"IconAccessibleDesc", "s", QMetaType::fromType<QString>()},
        {"IconPixmap", "a(iiay)", QMetaType::fromType<QDBusArgument>()},
        {"ToolTip", "(sa(iiay)ss)", QMetaType::fromType<QDBusArgument>()},
        {"ItemIsMenu", "b", QMetaType::fromType<bool>()},
        {"Menu", "o", QMetaType::fromType<QDBusObjectPath>()},
        {"XAyatanaLabel", "s", QMetaType::fromType<QString>()},
        {"XAyatanaLabelGuide", "s", QMetaType::fromType<QString>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const QString name = QString::fromLatin1(c.property);
        EXPECT_EQ(declared[name], QString::fromLatin1(c.type));
        const QVariant value = host.itemProperty(service, name);
        EXPECT_TRUE(host.lastError.isEmpty()) << host.lastError.toStdString();
        EXPECT_EQ(value.metaType(), c.read) << value.metaType().name();
    }
}

// MATE's tray draws an item's label instead of its picture whenever the item
// has the property, even empty: an item that shows no label has none, in
// Get, GetAll and its introspection alike, and never announces one. Offered
// later, the label is there and announced; withdrawn, it is gone again.
TEST_F(SniStatusItemTests, AnItemThatShowsNoLabelOffersNone) {
    auto item = shownItem(QStringLiteral("cpu"), false);
    item->setLabel(QStringLiteral("42%"), QStringLiteral("100%"));
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString service = item->serviceName();
    EXPECT_FALSE(item->labelOffered());

    for (const char* name : {"XAyatanaLabel", "XAyatanaLabelGuide"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(host.itemProperty(service, QString::fromLatin1(name)).isValid());
        EXPECT_EQ(host.lastError.toStdString(), "org.freedesktop.DBus.Error.UnknownProperty");
    }
    QVariantMap all = allProperties(service);
    EXPECT_TRUE(all.contains(QStringLiteral("Id")));
    EXPECT_TRUE(all.contains(QStringLiteral("IconPixmap")));
    EXPECT_FALSE(all.contains(QStringLiteral("XAyatanaLabel")));
    EXPECT_FALSE(all.contains(QStringLiteral("XAyatanaLabelGuide")));
    QStringList declared = declaredProperties(service);
    EXPECT_TRUE(declared.contains(QStringLiteral("Title"))) << declared.join(' ').toStdString();
    EXPECT_FALSE(declared.contains(QStringLiteral("XAyatanaLabel")));
    EXPECT_FALSE(declared.contains(QStringLiteral("XAyatanaLabelGuide")));

    // A new reading changes the picture: only that is announced.
    host.listen(service);
    item->setImage(twoDensityImage());
    item->setLabel(QStringLiteral("43%"), QStringLiteral("100%"));
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewIcon")) == 1; }));
    settle(100);
    EXPECT_EQ(host.signalsHeard(), QStringList{QStringLiteral("NewIcon")});

    // Offered: there, with what was last set, and announced.
    item->setLabelOffered(true);
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("XAyatanaNewLabel")) == 1; }));
    EXPECT_EQ(host.itemProperty(service, QStringLiteral("XAyatanaLabel")).toString(),
              QStringLiteral("43%"));
    EXPECT_EQ(host.itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).toString(),
              QStringLiteral("100%"));
    EXPECT_TRUE(allProperties(service).contains(QStringLiteral("XAyatanaLabel")));
    EXPECT_TRUE(declaredProperties(service).contains(QStringLiteral("XAyatanaLabel")));
    // The item stays what it was: same name, still answering.
    EXPECT_EQ(item->serviceName(), service);
    EXPECT_EQ(host.itemProperty(service, QStringLiteral("Id")).toString(),
              QStringLiteral("quillmere-cpu"));

    // Withdrawn: gone again, and a label set now is not announced.
    item->setLabelOffered(false);
    item->setLabel(QStringLiteral("44%"), QStringLiteral("100%"));
    settle(100);
    EXPECT_FALSE(host.itemProperty(service, QStringLiteral("XAyatanaLabel")).isValid());
    EXPECT_FALSE(allProperties(service).contains(QStringLiteral("XAyatanaLabel")));
    EXPECT_EQ(host.signalCount(QStringLiteral("XAyatanaNewLabel")), 1);

    // Shown anew, an item that offers none still has none.
    item->setVisible(false);
    item->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    EXPECT_FALSE(host.itemProperty(item->serviceName(), QStringLiteral("XAyatanaLabel")).isValid());
}

// What an item shows, as the protocol names it, is read at registration.
TEST_F(SniStatusItemTests, TheCategorySaysWhatTheItemShows) {
    auto item = std::make_unique<SniStatusItem>(bus.address(), QStringLiteral("battery"));
    item->setCategory(QStringLiteral("Hardware"));
    item->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    EXPECT_EQ(host.itemProperty(item->serviceName(), QStringLiteral("Category")).toString(),
              QStringLiteral("Hardware"));
}

TEST_F(SniStatusItemTests, PixmapsTravelAtBothDensitiesAndDecodeToWhatWasDrawn) {
    auto item = shownItem();
    item->setImage(twoDensityImage());
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));

    const QList<QImage> images = host.iconImages(item->serviceName());
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].size(), QSize(30, 22));
    EXPECT_EQ(images[1].size(), QSize(60, 44));

    struct Pixel {
        int image;
        QPoint at;
        QColor expected;
    };
    const std::vector<Pixel> pixels = {
        {0, {5, 5}, QColor(255, 0, 0, 255)},
        {0, {20, 5}, QColor(0, 0, 0, 0)},
        // Half-transparent blue comes back unpremultiplied, as the host expects.
        {1, {10, 10}, QColor(0, 0, 255, 128)},
        {1, {50, 40}, QColor(0, 0, 0, 0)},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(::testing::Message()
                     << "image " << p.image << " at " << p.at.x() << "," << p.at.y());
        const QColor got = images[p.image].pixelColor(p.at);
        EXPECT_EQ(got.alpha(), p.expected.alpha());
        if (p.expected.alpha() > 0) {
            EXPECT_NEAR(got.red(), p.expected.red(), 2);
            EXPECT_NEAR(got.blue(), p.expected.blue(), 2);
        }
    }
}

TEST_F(SniStatusItemTests, ARenderedStatusItemReachesTheHostPixelForPixel) {
    const auto renderer = makeRenderer(rendererSpec(MenuBarModule::cpu), ItemStyle::glyphValue);
    ItemContent content;
    content.symbol = "cpu";
    content.value = DisplayValue::fromFraction(0.42f);
    content.status = StatusLevel::elevated;
    const ItemImage image = renderer->image(content);

    auto item = shownItem();
    item->setImage(image);
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QList<QImage> images = host.iconImages(item->serviceName());
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0], image.image.convertToFormat(QImage::Format_ARGB32));
    QImage twice = image.image2x.convertToFormat(QImage::Format_ARGB32);
    twice.setDevicePixelRatio(1);
    EXPECT_EQ(images[1], twice);
}

// Hosts read what they are told of; a turn's changes are told once, at its
// end, and a repeat of what the host has is not told at all.
TEST_F(SniStatusItemTests, ATurnsChangesAreAnnouncedOnceAndRepeatsStayQuiet) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    host.listen(item->serviceName());

    for (const char* value : {"41%", "42%"}) {
        item->setImage(twoDensityImage());
        item->setAccessibleDescription(QStringLiteral("CPU, 42 percent"));
        item->setLabel(QString::fromLatin1(value), QStringLiteral("100%"));
        item->setToolTip(QStringLiteral("CPU"), QStringLiteral("CPU, 42 percent"));
        item->setTitle(QStringLiteral("CPU"));
    }
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("XAyatanaNewLabel")) == 1; }));
    EXPECT_EQ(host.signalsHeard(),
              (QStringList{QStringLiteral("NewTitle"), QStringLiteral("NewIcon"),
                           QStringLiteral("NewToolTip"), QStringLiteral("XAyatanaNewLabel")}));
    EXPECT_EQ(host.itemProperty(item->serviceName(), QStringLiteral("XAyatanaLabel")).toString(),
              QStringLiteral("42%"));

    item->setImage(twoDensityImage());
    item->setLabel(QStringLiteral("43%"), QStringLiteral("100%"));
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("XAyatanaNewLabel")) == 2; }));
    EXPECT_EQ(host.signalsHeard().size(), 5);
}

// While the item's popover is open the host is offered no tool tip (it would
// show it over the popover, under the pointer), and told so; readings that
// come meanwhile are kept for when the tool tip is shown again.
TEST_F(SniStatusItemTests, AHiddenToolTipIsEmptyUntilShownAgainWithTheLatestText) {
    auto item = shownItem();
    item->setToolTip(QStringLiteral("CPU"), QStringLiteral("CPU 52 percent"));
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString service = item->serviceName();
    host.listen(service);

    item->setToolTipHidden(true);
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewToolTip")) == 1; }));
    DBusToolTip tip = host.toolTip(service);
    EXPECT_EQ(tip.title, QString());
    EXPECT_EQ(tip.text, QString());
    item->setToolTip(QStringLiteral("CPU"), QStringLiteral("CPU 99 percent"));
    item->setToolTipHidden(true);
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewToolTip")) == 2; }));
    EXPECT_EQ(host.toolTip(service).text, QString());

    item->setToolTipHidden(false);
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewToolTip")) == 3; }));
    tip = host.toolTip(service);
    EXPECT_EQ(tip.title, QStringLiteral("CPU"));
    EXPECT_EQ(tip.text, QStringLiteral("CPU 99 percent"));
}

// xfce4-panel shows an item that offers no tool tip its Title and
// description instead, waybar its Title: there a hidden tool tip leaves those
// empty too, and the host is told so, the tool tip first: waybar keeps the
// tool tip it has when it reads an empty one, and clears it only when it
// reads an empty Title while its tool tip is empty. Trays that name the item
// by its Title (GNOME's, Plasma's) keep it.
TEST_F(SniStatusItemTests, AHiddenToolTipEmptiesTheNamesOnlyWhereTheTrayShowsThemInstead) {
    for (const bool fromNames : {true, false}) {
        SCOPED_TRACE(fromNames ? "tool tip from names" : "tool tip alone");
        auto item = shownItem();
        item->setTitle(QStringLiteral("CPU"));
        item->setAccessibleDescription(QStringLiteral("CPU 52 percent"));
        item->setToolTipFromNames(fromNames);
        ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
        const QString service = item->serviceName();
        host.listen(service);
        const auto names = [&] {
            return QStringList{
                host.itemProperty(service, QStringLiteral("Title")).toString(),
                host.itemProperty(service, QStringLiteral("IconAccessibleDesc")).toString()};
        };

        const int toolTips = host.signalCount(QStringLiteral("NewToolTip"));
        const int titles = host.signalCount(QStringLiteral("NewTitle"));
        const auto heardFrom = host.signalsHeard().size();
        item->setToolTipHidden(true);
        ASSERT_TRUE(waitFor(
            [&] { return host.signalCount(QStringLiteral("NewToolTip")) == toolTips + 1; }));
        if (fromNames) {
            ASSERT_TRUE(waitFor(
                [&] { return host.signalCount(QStringLiteral("NewTitle")) == titles + 1; }));
            const QStringList heard = host.signalsHeard().mid(heardFrom);
            EXPECT_LT(heard.indexOf(QStringLiteral("NewToolTip")),
                      heard.indexOf(QStringLiteral("NewTitle")))
                << heard.join(' ').toStdString();
        } else {
            EXPECT_EQ(host.signalCount(QStringLiteral("NewTitle")), titles);
        }
        const QStringList shown{QStringLiteral("CPU"), QStringLiteral("CPU 52 percent")};
        const QStringList withheld{QString(), QString()};
        EXPECT_EQ(names(), fromNames ? withheld : shown);

        item->setToolTipHidden(false);
        ASSERT_TRUE(waitFor(
            [&] { return host.signalCount(QStringLiteral("NewToolTip")) == toolTips + 2; }));
        EXPECT_EQ(names(), shown);
    }
}

// Each reading changes an item's picture and its description at once; the
// tray hears of it once, so it reads the pixmaps once.
TEST_F(SniStatusItemTests, APictureAndDescriptionChangedTogetherAreAnnouncedOnce) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    host.listen(item->serviceName());

    item->setImage(twoDensityImage());
    item->setAccessibleDescription(QStringLiteral("CPU, 42 percent"));
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewIcon")) >= 1; }));
    item->setLabel(QStringLiteral("42%"), QStringLiteral("100%"));
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("XAyatanaNewLabel")) == 1; }));
    EXPECT_EQ(host.signalCount(QStringLiteral("NewIcon")), 1);
}

// An item hidden, or gone for good, leaves the bus by the end of the turn:
// a host told of a change now would ask for it after the item left.
TEST_F(SniStatusItemTests, AnItemAboutToLeaveAnnouncesNothingUnlessItStaysAfterAll) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString first = item->serviceName();
    host.listen(first);

    // Hidden and shown again in one turn: it stays, and tells what changed.
    item->setLeaving(true);
    item->setLabel(QStringLiteral("42%"), QStringLiteral("100%"));
    item->setLeaving(false);
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("XAyatanaNewLabel")) == 1; }));

    item->setLeaving(true);
    item->setLabel(QStringLiteral("–"), QStringLiteral("100%"));
    item->setImage(twoDensityImage());
    QCoreApplication::processEvents();
    item->setVisible(false);
    ASSERT_TRUE(waitFor([&] { return !host.itemProperty(first, QStringLiteral("Id")).isValid(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.signalsHeard(), QStringList{QStringLiteral("XAyatanaNewLabel")});

    // Shown again, it is read afresh and announces as before.
    item->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString second = item->serviceName();
    EXPECT_EQ(host.itemProperty(second, QStringLiteral("XAyatanaLabel")).toString(),
              QStringLiteral("–"));
    host.listen(second);
    item->setLabel(QStringLiteral("43%"), QStringLiteral("100%"));
    EXPECT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("XAyatanaNewLabel")) == 2; }));
}

// GNOME's extension reads an item a moment after its signal and logs an
// error when the item left meanwhile: there a hidden item that has just
// signalled stays on the bus, silent and off the tray's list, before it
// leaves; one that has been quiet leaves at once, as everywhere else. Shown
// again meanwhile, it comes back under a new name at once.
TEST_F(SniStatusItemTests, AnItemThatJustSignalledLeavesOnceTheTrayHadTimeToReadIt) {
    const auto onBus = [&](const QString& service) {
        return host.connection().interface()->isServiceRegistered(service).value();
    };
    auto item = shownItem();
    item->setQuietBeforeLeaving(std::chrono::hours(1));
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString first = item->serviceName();
    host.listen(first);
    item->setTitle(QStringLiteral("CPU 52 percent"));
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewTitle")) == 1; }));

    item->setVisible(false);
    item->setTitle(QStringLiteral("CPU 53 percent"));
    testing::settle(100);
    EXPECT_TRUE(onBus(first)) << "left before the tray could read its last change";
    EXPECT_FALSE(item->isRegistered());
    EXPECT_EQ(host.signalCount(QStringLiteral("NewTitle")), 1) << "spoke while leaving";

    item->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    EXPECT_NE(item->serviceName(), first);
    EXPECT_TRUE(waitFor([&] { return !onBus(first); }));

    // Quiet long enough, or on a tray that reads at once: it leaves now.
    item->setQuietBeforeLeaving(std::chrono::milliseconds::zero());
    const QString second = item->serviceName();
    item->setVisible(false);
    EXPECT_TRUE(waitFor([&] { return !onBus(second); }));
}

// A busy tray reads later than its usual quiet time. An item whose last
// signal asks the tray to read it stays until that read has been answered
// and leaves once quiet after it; one that is never read leaves at the bound
// given; a new label carries its text, so the tray reads nothing after it.
TEST_F(SniStatusItemTests, ALeavingItemWaitsForTheReadItsLastSignalAskedFor) {
    using std::chrono::hours;
    using std::chrono::milliseconds;
    const auto onBus = [&](const QString& service) {
        return host.connection().interface()->isServiceRegistered(service).value();
    };
    auto item = shownItem();
    item->setLabelOffered(true);
    // Shows the item, lets `change` make it send `signal` and hides it at
    // once; gives the name it had on the bus.
    const auto signalledThenHidden = [&](milliseconds longestWaitForRead, const QString& signal,
                                         const std::function<void()>& change) {
        item->setVisible(true);
        EXPECT_TRUE(waitFor([&] { return item->isRegistered(); }));
        const QString service = item->serviceName();
        item->setQuietBeforeLeaving(milliseconds(1), longestWaitForRead);
        host.listen(service);
        change();
        EXPECT_TRUE(waitFor([&] { return host.signalCount(signal) == 1; }));
        item->setVisible(false);
        return service;
    };

    const QString read = signalledThenHidden(hours(1), QStringLiteral("NewTitle"),
                                             [&] { item->setTitle(QStringLiteral("CPU paused")); });
    testing::settle(100);
    ASSERT_TRUE(onBus(read)) << "left before the tray read what its signal announced";
    EXPECT_EQ(host.itemProperty(read, QStringLiteral("Title")).toString(),
              QStringLiteral("CPU paused"));
    EXPECT_TRUE(waitFor([&] { return !onBus(read); })) << "stayed after the tray's read";

    // A tray that never reads is waited for only so long.
    const QString unread = signalledThenHidden(milliseconds(1), QStringLiteral("NewToolTip"), [&] {
        item->setToolTip(QStringLiteral("CPU"), QStringLiteral("paused"));
    });
    EXPECT_TRUE(waitFor([&] { return !onBus(unread); })) << "waited past the bound for a read";

    // A new label asks for no read.
    const QString labelled = signalledThenHidden(hours(1), QStringLiteral("XAyatanaNewLabel"), [&] {
        item->setLabel(QStringLiteral("43%"), QStringLiteral("100%"));
    });
    EXPECT_TRUE(waitFor([&] { return !onBus(labelled); })) << "waited for a read after a new label";
}

// Each read starts the tray's quiet anew, but a tray that never stops
// reading does not keep a leaving item: it goes within its bound.
TEST_F(SniStatusItemTests, ATrayThatKeepsReadingDoesNotKeepALeavingItem) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString service = item->serviceName();
    item->setQuietBeforeLeaving(std::chrono::hours(1), std::chrono::milliseconds(200));
    host.listen(service);
    item->setTitle(QStringLiteral("CPU 52 percent"));
    ASSERT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("NewTitle")) == 1; }));

    // Reads the Title every 20 ms, as long as the item is there.
    QTimer reads;
    QObject::connect(&reads, &QTimer::timeout, [&] {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, QString::fromLatin1(SniStatusItem::objectPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Title");
        host.connection().asyncCall(get, 1000);
    });
    reads.start(20);
    item->setVisible(false);
    EXPECT_TRUE(waitFor([&] {
        return !host.connection().interface()->isServiceRegistered(service).value();
    })) << "a tray that kept reading kept the item";
}

// The tray reads the menu after the menu's signals too (GNOME's does, from
// the same item): a quit right after a pause changed the menu waits for it.
TEST_F(SniStatusItemTests, AnItemWhoseMenuJustChangedStaysForTheTraysRead) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString service = item->serviceName();
    DBusMenuNode pause;
    pause.key = QStringLiteral("pause");
    pause.label = QStringLiteral("Pause Sampling");
    item->menu().setMenu({pause});
    testing::settle(20);
    item->setQuietBeforeLeaving(std::chrono::hours(1));
    pause.label = QStringLiteral("Resume Sampling");
    item->menu().setMenu({pause});

    item->setVisible(false);
    testing::settle(100);
    EXPECT_TRUE(host.connection().interface()->isServiceRegistered(service).value())
        << "left before the tray could read its menu";
}

TEST_F(SniStatusItemTests, ClicksReachTheItemWithTheHostsPoint) {
    auto item = shownItem();
    std::vector<std::string> clicks;
    item->onActivate = [&](int x, int y) {
        clicks.push_back("primary " + std::to_string(x) + "," + std::to_string(y));
    };
    item->onSecondaryActivate = [&](int x, int y) {
        clicks.push_back("secondary " + std::to_string(x) + "," + std::to_string(y));
    };
    item->onContextMenu = [&](int x, int y) {
        clicks.push_back("menu " + std::to_string(x) + "," + std::to_string(y));
    };
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString service = item->serviceName();

    EXPECT_EQ(host.callItem(service, QStringLiteral("Activate"), {640, 12}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.callItem(service, QStringLiteral("SecondaryActivate"), {10, 1070}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.callItem(service, QStringLiteral("ContextMenu"), {0, 0}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitFor([&] { return clicks.size() == 3; }));
    EXPECT_EQ(clicks,
              (std::vector<std::string>{"primary 640,12", "secondary 10,1070", "menu 0,0"}));
}

TEST_F(SniStatusItemTests, HidingLeavesTheBusAndShowingRegistersAgainUnderANewName) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString first = item->serviceName();

    item->setVisible(false);
    EXPECT_FALSE(item->isRegistered());
    EXPECT_TRUE(item->serviceName().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !host.itemProperty(first, QStringLiteral("Id")).isValid(); }));

    item->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString second = item->serviceName();
    EXPECT_NE(second, first);
    EXPECT_EQ(watcher->registered, (QStringList{first, second}));
    EXPECT_EQ(host.itemProperty(second, QStringLiteral("Id")).toString(),
              QStringLiteral("quillmere-cpu"));
}

TEST_F(SniStatusItemTests, WithoutAWatcherTheItemSaysItIsNotRegistered) {
    watcher.reset();
    auto item = std::make_unique<SniStatusItem>(bus.address(), QStringLiteral("cpu"));
    std::vector<TrayAnswer> answers;
    item->onRegistration = [&](TrayAnswer answer) { answers.push_back(answer); };
    item->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<TrayAnswer>{TrayAnswer::refused});
    EXPECT_FALSE(item->isRegistered());
}

TEST_F(SniStatusItemTests, RegisteringAnewLeavesTheTrayAndComesBackUnderANewName) {
    auto item = shownItem();
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    const QString first = item->serviceName();

    ASSERT_TRUE(item->registerAnew());
    ASSERT_TRUE(waitFor([&] { return item->isRegistered(); }));
    EXPECT_NE(item->serviceName(), first);
    EXPECT_EQ(watcher->registered, (QStringList{first, item->serviceName()}));
    EXPECT_FALSE(host.itemProperty(first, QStringLiteral("Id")).isValid());
}

TEST(SniStatusItemWithoutBusTests, AnUnreachableBusLeavesTheItemUnregistered) {
    SniStatusItem item(QStringLiteral("unix:path=/nonexistent/quillmere-test-bus"),
                       QStringLiteral("cpu"));
    item.setVisible(true);
    EXPECT_TRUE(item.isVisible());
    EXPECT_FALSE(item.isRegistered());
    EXPECT_TRUE(item.serviceName().isEmpty());
    item.setVisible(false);
}

}  // namespace
}  // namespace quillmere::testing
