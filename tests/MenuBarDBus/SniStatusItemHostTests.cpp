#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/Qt/TrayIconStatusItemHost.h"
#include "App/Models/MenuBarModule.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

// What the status item controller would be told, and the menu it would give.
class RecordingEvents final : public StatusItemHost::Events {
public:
    void clicked(const StatusItemClick& click) override { clicks.push_back(click); }
    void visibilityChanged(bool visible) override { visibility.push_back(visible); }
    void appearanceChanged() override {}
    void shownChanged() override {
        ++shownChanges;
        if (onShownChanged) {
            onShownChanged();
        }
    }
    TrayMenu menu(bool) override {
        ++menusAsked;
        return quickMenu;
    }
    bool openWindowAction() override { return true; }
    bool showMenuAction() override { return true; }

    std::vector<StatusItemClick> clicks;
    std::vector<bool> visibility;
    int shownChanges = 0;
    int menusAsked = 0;
    TrayMenu quickMenu;
    std::function<void()> onShownChanged;
};

TrayMenuEntry action(std::string id, std::string title, std::function<void()> run) {
    TrayMenuEntry entry;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.action = std::move(run);
    return entry;
}

ItemContent cpuContent() {
    ItemContent content;
    content.symbol = "cpu";
    content.value = DisplayValue::fromFraction(0.42f);
    content.fraction = 0.42f;
    content.sparkline = {4, 8, 12, 10, 20, 24};
    return content;
}

// A tray that reads an item a while after its signal, as GNOME's extension
// does, from a program of its own: its own thread and connection, so it is
// answered only while the item's thread turns its event loop.
class LateReader {
public:
    explicit LateReader(const QString& busAddress) {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, busAddress] {
                connection_ =
                    QDBusConnection::connectToBus(busAddress, QStringLiteral("late-reader"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~LateReader() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                connection_ = QDBusConnection(QString());
                QDBusConnection::disconnectFromBus(QStringLiteral("late-reader"));
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    LateReader(const LateReader&) = delete;
    LateReader& operator=(const LateReader&) = delete;

    // Reads the item's picture at `service` after `delay`.
    void readLater(const QString& service, std::chrono::milliseconds delay) {
        QMetaObject::invokeMethod(&context_, [this, service, delay] {
            QTimer::singleShot(delay, &context_, [this, service] {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    service, QString::fromLatin1(SniStatusItem::objectPath),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
                call << QStringLiteral("org.kde.StatusNotifierItem")
                     << QStringLiteral("IconPixmap");
                auto* pending =
                    new QDBusPendingCallWatcher(connection_.asyncCall(call, 3000), &context_);
                QObject::connect(pending, &QDBusPendingCallWatcher::finished, &context_,
                                 [this](QDBusPendingCallWatcher* finished) {
                                     finished->deleteLater();
                                     const std::lock_guard<std::mutex> lock(mutex_);
                                     answer_ = finished->isError() ? finished->error().name()
                                                                   : QStringLiteral("answered");
                                 });
            });
        });
    }
    // "answered", or the error the read got; none while it waits.
    std::optional<QString> answer() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return answer_;
    }

private:
    QThread thread_;
    QObject context_;
    QDBusConnection connection_{QString()};
    mutable std::mutex mutex_;
    std::optional<QString> answer_;
};

class SniStatusItemHostTests : public ::testing::Test {
protected:
    SniStatusItemHostTests()
        : watcherConnection(bus.connect(QStringLiteral("watcher"))),
          watcher(watcherConnection),
          host(bus.connect(QStringLiteral("host"))) {}

    std::unique_ptr<SniStatusItemHost> makeItem(StatusItemPresentation presentation,
                                                MenuBarModule module = MenuBarModule::cpu,
                                                ItemStyle style = ItemStyle::glyphValue) {
        SniStatusBarHost tray(bus.address(), presentation, PanelInk{});
        std::unique_ptr<StatusItemHost> made =
            tray.addItem({std::string(rawValue(module)), std::string(title(module))});
        auto item =
            std::unique_ptr<SniStatusItemHost>(static_cast<SniStatusItemHost*>(made.release()));
        item->setEvents(events);
        item->setRenderer(rendererSpec(module), style);
        return item;
    }

    PrivateSessionBus bus;
    QDBusConnection watcherConnection;
    TestWatcher watcher;
    TestHost host;
    std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
};

TEST_F(SniStatusItemHostTests, EachPresentationPublishesItsPictureAtBothDensities) {
    const auto wide = makeRenderer(rendererSpec(MenuBarModule::cpu), ItemStyle::glyphValue);
    const int wideWidth = static_cast<int>(wide->size().width());
    struct Case {
        StatusItemPresentation presentation;
        QSize size;
        QString label;
        QString guide;
        QString toolTip;
    };
    const QString spoken = QStringLiteral("CPU, 42 percent");
    const std::vector<Case> cases = {
        {StatusItemPresentation::wide, QSize(wideWidth, 22), QString(), QString(), spoken},
        {StatusItemPresentation::squareValue, QSize(22, 22), QString(), QString(), spoken},
        // The cpu glyph's slot of 18 points and 2 more for the badge; the
        // value moves into the label, and the tool tip names the item.
        {StatusItemPresentation::iconAndLabel, QSize(20, 22), QStringLiteral("42%"),
         QStringLiteral("100%"), QStringLiteral("CPU")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.presentation));
        auto item = makeItem(c.presentation);
        item->draw(cpuContent());
        item->setAccessibilityLabel("CPU, 42 percent");
        ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
        const QString service = item->item().serviceName();

        const QList<QImage> images = host.iconImages(service);
        // Square cells come in other sizes too, each drawn for its cell.
        const bool square = c.presentation == StatusItemPresentation::squareValue;
        ASSERT_EQ(images.size(), square ? 5 : 2);
        EXPECT_EQ(images[0].size(), c.size);
        EXPECT_EQ(images[1].size(), c.size * 2);
        if (square) {
            EXPECT_EQ(images[2].size(), QSize(16, 16));
            EXPECT_EQ(images[3].size(), QSize(24, 24));
            EXPECT_EQ(images[4].size(), QSize(32, 32));
        }
        EXPECT_EQ(item->rendererWidth(), c.size.width());
        if (c.presentation == StatusItemPresentation::iconAndLabel) {
            EXPECT_EQ(host.itemProperty(service, QStringLiteral("XAyatanaLabel")).toString(),
                      c.label);
            EXPECT_EQ(host.itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).toString(),
                      c.guide);
        } else {
            // No label shown, none offered: MATE's tray would draw an offered
            // one, even empty, instead of the picture.
            EXPECT_FALSE(host.itemProperty(service, QStringLiteral("XAyatanaLabel")).isValid());
            EXPECT_FALSE(
                host.itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).isValid());
        }
        const DBusToolTip tip = host.toolTip(service);
        EXPECT_EQ(tip.title, QStringLiteral("CPU"));
        EXPECT_EQ(tip.text, c.toolTip);
        EXPECT_EQ(host.itemProperty(service, QStringLiteral("Id")).toString(),
                  QStringLiteral("quillmere-cpu"));
    }
}

// xfce4-panel scales an item's largest picture to its cell: where the tray
// says the cell's side, the item gives the picture for that cell and its
// double alone; told nothing any more, every size again.
TEST_F(SniStatusItemHostTests, ATrayThatSaysItsCellGetsPicturesForThatCellAlone) {
    const auto sides = [&](const QString& service) {
        std::vector<int> found;
        for (const QImage& image : host.iconImages(service)) {
            found.push_back(image.width());
        }
        return found;
    };
    auto item = makeItem(StatusItemPresentation::squareValue);
    item->setCellSide(16);
    item->draw(cpuContent());
    ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
    const QString service = item->item().serviceName();
    EXPECT_EQ(sides(service), (std::vector<int>{16, 32}));
    EXPECT_EQ(item->rendererWidth(), 16);

    item->setCellSide(std::nullopt);
    item->draw(cpuContent());
    EXPECT_TRUE(waitFor([&] { return sides(service).size() == 5; }));
    EXPECT_EQ(item->rendererWidth(), 22);
}

TEST_F(SniStatusItemHostTests, TheHostWalksTheQuickMenuAndAClickRunsItsEntry) {
    std::vector<std::string> ran;
    TrayMenu& menu = events->quickMenu;
    menu.entries.push_back(action("pause", "Pause Sampling", [&] { ran.push_back("pause"); }));
    menu.entries.push_back(TrayMenuEntry::separator());
    TrayMenuEntry items;
    items.kind = TrayMenuEntry::Kind::submenu;
    items.id = "items";
    items.title = "Menu Bar Items";
    TrayMenuEntry cpu = action("modules.cpu", "CPU", [&] { ran.push_back("cpu"); });
    cpu.checked = true;
    TrayMenuEntry memory = action("modules.memory", "Memory", [&] { ran.push_back("memory"); });
    memory.checked = false;
    memory.enabled = false;
    items.children = {cpu, memory};
    menu.entries.push_back(items);
    TrayMenuEntry hidden = action("clip", "1 item is hidden by the menu bar", {});
    hidden.enabled = false;
    hidden.symbol = "exclamationmark.triangle";
    hidden.symbolDescription = "Warning";
    menu.entries.push_back(hidden);
    TrayMenuEntry quit = action("quit", "Quit Quillmere", [&] { ran.push_back("quit"); });
    quit.keyEquivalent = "q";
    menu.entries.push_back(quit);

    auto item = makeItem(StatusItemPresentation::squareValue);
    ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
    const QString service = item->item().serviceName();

    const DBusMenuLayoutItem root = host.layout(service);
    ASSERT_TRUE(host.lastError.isEmpty()) << host.lastError.toStdString();
    ASSERT_EQ(root.children.size(), 5);
    const auto& pause = root.children[0];
    EXPECT_EQ(pause.properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Pause Sampling"));
    EXPECT_TRUE(pause.properties.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(pause.properties.contains(QStringLiteral("toggle-type")));
    EXPECT_EQ(root.children[1].properties.value(QStringLiteral("type")).toString(),
              QStringLiteral("separator"));

    const auto& submenu = root.children[2];
    EXPECT_EQ(submenu.properties.value(QStringLiteral("children-display")).toString(),
              QStringLiteral("submenu"));
    ASSERT_EQ(submenu.children.size(), 2);
    struct Toggle {
        int index;
        const char* label;
        int state;
        bool enabled;
    };
    for (const Toggle& t : {Toggle{0, "CPU", 1, true}, Toggle{1, "Memory", 0, false}}) {
        SCOPED_TRACE(t.label);
        const auto& entry = submenu.children[t.index];
        EXPECT_EQ(entry.properties.value(QStringLiteral("label")).toString(),
                  QString::fromLatin1(t.label));
        EXPECT_EQ(entry.properties.value(QStringLiteral("toggle-type")).toString(),
                  QStringLiteral("checkmark"));
        EXPECT_EQ(entry.properties.value(QStringLiteral("toggle-state")).toInt(), t.state);
        EXPECT_EQ(entry.properties.value(QStringLiteral("enabled")).toBool(), t.enabled);
    }

    const auto& warning = root.children[3];
    EXPECT_FALSE(warning.properties.value(QStringLiteral("enabled")).toBool());
    const QImage icon = QImage::fromData(
        warning.properties.value(QStringLiteral("icon-data")).toByteArray(), "PNG");
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(warning.properties.value(QStringLiteral("accessible-desc")).toString(),
              QStringLiteral("Warning"));
    EXPECT_TRUE(root.children[4].properties.contains(QStringLiteral("shortcut")));

    // A click on an entry runs it once; a disabled one and an unknown id do not.
    const QDBusVariant none(QVariant(0));
    EXPECT_EQ(host.callMenu(service, QStringLiteral("Event"),
                            {pause.id, QStringLiteral("clicked"), QVariant::fromValue(none), 0u})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.callMenu(service, QStringLiteral("Event"),
                            {submenu.children[1].id, QStringLiteral("clicked"),
                             QVariant::fromValue(none), 0u})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.callMenu(service, QStringLiteral("Event"),
                            {pause.id, QStringLiteral("hovered"), QVariant::fromValue(none), 0u})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.callMenu(service, QStringLiteral("Event"),
                            {9999, QStringLiteral("clicked"), QVariant::fromValue(none), 0u})
                  .type(),
              QDBusMessage::ErrorMessage);
    ASSERT_TRUE(waitFor([&] { return !ran.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"pause"});
}

TEST_F(SniStatusItemHostTests, AboutToShowAsksForTheMenuAgainAndAChangeIsAnnounced) {
    events->quickMenu.entries.push_back(action("pause", "Pause Sampling", [] {}));
    auto item = makeItem(StatusItemPresentation::squareValue);
    ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
    const QString service = item->item().serviceName();
    host.listen(service);
    const int asked = events->menusAsked;

    // A new text is told as a property of the entry the host has; the
    // layout stays.
    events->quickMenu.entries[0].title = "Resume Sampling";
    const QDBusMessage reply = host.callMenu(service, QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(reply.arguments().value(0).toBool());
    EXPECT_EQ(events->menusAsked, asked + 1);
    EXPECT_EQ(
        host.layout(service).children.value(0).properties.value(QStringLiteral("label")).toString(),
        QStringLiteral("Resume Sampling"));
    EXPECT_TRUE(
        waitFor([&] { return host.signalCount(QStringLiteral("ItemsPropertiesUpdated")) == 1; }));

    events->quickMenu.entries.push_back(action("quit", "Quit Quillmere", [] {}));
    item->menuChanged();
    EXPECT_TRUE(waitFor([&] { return host.signalCount(QStringLiteral("LayoutUpdated")) == 1; }));
    EXPECT_EQ(host.layout(service).children.size(), 2);
}

// What names the item for screen readers, and GNOME's panel by the picture's
// description, which it reads again only with a new picture. Where the
// picture holds the value, its description and the tool tip say it; beside a
// label the item has no description and its Title says the reading, so that
// a reading never costs the panel a new picture.
TEST_F(SniStatusItemHostTests, ThePicturesDescriptionSaysTheValueOnlyWhereThePictureShowsIt) {
    struct Step {
        const char* name;
        const char* label;
        const char* said;
        int newIcons;  // heard so far
    };
    struct Case {
        StatusItemPresentation presentation;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {StatusItemPresentation::squareValue,
         {{"CPU", "CPU 42 percent", "CPU 42 percent", 1},
          {"CPU", "CPU 61 percent", "CPU 61 percent", 2},
          {"CPU paused", "CPU paused", "CPU paused", 3}}},
        {StatusItemPresentation::iconAndLabel,
         {{"CPU", "CPU 42 percent", "", 0},
          {"CPU", "CPU 61 percent", "", 0},
          {"CPU paused", "CPU paused", "", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.presentation));
        auto item = makeItem(c.presentation);
        ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
        const QString service = item->item().serviceName();
        TestHost listener(
            bus.connect(QStringLiteral("listener %1").arg(static_cast<int>(c.presentation))));
        listener.listen(service);

        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.label);
            item->setAccessibilityName(step.name);
            item->setAccessibilityLabel(step.label);
            EXPECT_EQ(host.itemProperty(service, QStringLiteral("IconAccessibleDesc")).toString(),
                      QString::fromUtf8(step.said));
            const DBusToolTip tip = host.toolTip(service);
            EXPECT_EQ(tip.title, QStringLiteral("CPU"));
            if (c.presentation == StatusItemPresentation::iconAndLabel) {
                EXPECT_EQ(tip.text, QString::fromUtf8(step.name));
                EXPECT_EQ(host.itemProperty(service, QStringLiteral("Title")).toString(),
                          QString::fromUtf8(step.label));
            } else {
                EXPECT_EQ(tip.text, QString::fromUtf8(step.said));
            }
            // Announced once per change (a later one would fail the next step).
            EXPECT_TRUE(waitFor([&] {
                return listener.signalCount(QStringLiteral("NewIcon")) == step.newIcons;
            })) << listener.signalCount(QStringLiteral("NewIcon"));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(listener.signalCount(QStringLiteral("NewIcon")), c.steps.back().newIcons);
    }
}

// A tray shows the tool tip of the item under the pointer below the panel,
// where a popover stands; Xfce's asks for it again on every reading, also
// while a popover holds the pointer. The pointer may rest on another item
// than the one whose popover is open: moved onto the next item to switch
// popovers, or the next item came in under it as the items arrived. So
// while any item's popover is open no item offers a tool tip, and each
// offers its own again once the last one has closed; switching from one
// popover to the next offers none between.
TEST_F(SniStatusItemHostTests, WhileAnyPopoverIsOpenNoItemOffersAToolTip) {
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::squareValue, PanelInk{});
    std::vector<std::unique_ptr<SniStatusItemHost>> items;
    std::vector<QString> services;
    for (const MenuBarModule module : {MenuBarModule::cpu, MenuBarModule::memory}) {
        std::unique_ptr<StatusItemHost> made =
            tray.addItem({std::string(rawValue(module)), std::string(title(module))});
        items.emplace_back(static_cast<SniStatusItemHost*>(made.release()));
        items.back()->setEvents(events);
        items.back()->setRenderer(rendererSpec(module), ItemStyle::glyphValue);
        items.back()->setAccessibilityLabel(std::string(title(module)) + " 42 percent");
        ASSERT_TRUE(waitFor([&] { return items.back()->item().isRegistered(); }));
        services.push_back(items.back()->item().serviceName());
    }
    TestHost listener(bus.connect(QStringLiteral("listener")));
    for (const QString& service : services) {
        listener.listen(service);
    }
    const auto toolTips = [&] {
        QStringList read;
        for (const QString& service : services) {
            read << host.toolTip(service).text;
        }
        return read;
    };
    const QStringList offered{QStringLiteral("CPU 42 percent"),
                              QStringLiteral("Memory 42 percent")};
    const QStringList none{QString(), QString()};
    ASSERT_EQ(toolTips(), offered);

    // Each item is told, for a tray that reads a tool tip only then.
    const auto toldBoth = [&](int from) {
        return waitFor(
            [&] { return listener.signalCount(QStringLiteral("NewToolTip")) >= from + 2; });
    };
    int told = listener.signalCount(QStringLiteral("NewToolTip"));
    items[0]->setPopoverShown(true);
    EXPECT_TRUE(toldBoth(told));
    EXPECT_EQ(toolTips(), none) << "CPU's popover open";
    // Memory's opens in the turn that closes CPU's.
    items[0]->setPopoverShown(false);
    items[1]->setPopoverShown(true);
    EXPECT_EQ(toolTips(), none) << "Memory's popover open";

    told = listener.signalCount(QStringLiteral("NewToolTip"));
    items[1]->setPopoverShown(false);
    EXPECT_TRUE(toldBoth(told));
    EXPECT_EQ(toolTips(), offered) << "every popover closed";
}

TEST_F(SniStatusItemHostTests, ClicksBecomeButtonsWithTheTraysPointWhenItGivesOne) {
    auto item = makeItem(StatusItemPresentation::squareValue);
    ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
    const QString service = item->item().serviceName();

    host.callItem(service, QStringLiteral("Activate"), {1210, 14});
    host.callItem(service, QStringLiteral("Activate"), {0, 0});
    host.callItem(service, QStringLiteral("SecondaryActivate"), {1210, 14});
    host.callItem(service, QStringLiteral("ContextMenu"), {1210, 14});
    ASSERT_TRUE(waitFor([&] { return events->clicks.size() == 4; }));

    const ScreenPoint at{1210, 14};
    const std::vector<StatusItemClick> expected = {
        {StatusItemButton::primary, false, false, at},
        {StatusItemButton::primary, false, false, std::nullopt},
        {StatusItemButton::middle, false, false, at},
        {StatusItemButton::secondary, false, false, at},
    };
    EXPECT_EQ(events->clicks, expected);
}

// The tray's point counts where it is on the screen under the pointer;
// MATE's notification area passes a point in its own widget and waybar one
// in the item, where only the pointer tells the place.
TEST_F(SniStatusItemHostTests, AClickIsWhereThePointerIsUnlessTheTraysPointIsThere) {
    struct Case {
        const char* program;
        QList<QVariant> point;
        ScreenPoint expected;
    };
    const ScreenPoint pointer{1100, 12};
    const Case cases[] = {
        {"/usr/lib/mate-panel/notification-area-applet", {26, 26}, pointer},
        {"/usr/bin/waybar", {11, 14}, pointer},
        {"/usr/bin/xfce4-panel", {1102, 10}, {1102, 10}},
        // Plasma's hidden items: a point in its popup, which has closed.
        {"/usr/bin/kded5", {990, 395}, pointer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SniStatusBarHost tray(bus.address(), StatusItemPresentation::squareValue, PanelInk{},
                              [&](quint32) { return WatcherProcess{std::string(c.program)}; });
        tray.tray().setPointerReader([&] { return std::optional<ScreenPoint>(pointer); });
        std::unique_ptr<StatusItemHost> item = tray.addItem({"cpu", "CPU"});
        item->setEvents(events);
        auto& sni = static_cast<SniStatusItemHost&>(*item);
        ASSERT_TRUE(waitFor([&] { return sni.item().isRegistered(); }));
        events->clicks.clear();
        host.callItem(sni.item().serviceName(), QStringLiteral("Activate"), c.point);
        ASSERT_TRUE(waitFor([&] { return events->clicks.size() == 1; }));
        EXPECT_EQ(events->clicks[0].anchor, std::optional<ScreenPoint>(c.expected));
    }
}

// GNOME Shell's OverviewActive property, as the shell serves it: set false,
// the Overview goes and the shell says so.
class FakeShell final : public QDBusVirtualObject {
public:
    explicit FakeShell(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.registerVirtualObject(QStringLiteral("/org/gnome/Shell"), this,
                                   QDBusConnection::SubPath);
        bus_.registerService(QStringLiteral("org.gnome.Shell"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(overview))));
            return true;
        }
        if (message.member() == QLatin1String("Set")) {
            overview = message.arguments().at(2).value<QDBusVariant>().variant().toBool();
            sets += 1;
            connection.send(message.createReply());
            QDBusMessage changed =
                QDBusMessage::createSignal(QStringLiteral("/org/gnome/Shell"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("PropertiesChanged"));
            changed << QStringLiteral("org.gnome.Shell")
                    << QVariantMap{{QStringLiteral("OverviewActive"), overview}} << QStringList();
            connection.send(changed);
            return true;
        }
        return false;
    }

    bool overview = true;
    int sets = 0;

private:
    QDBusConnection bus_;
};

// GNOME on X11 starts in its Overview, which covers every window: a click
// there leaves it first, as the shell's own menus do, and the popover opens
// once it has gone. Out of the Overview, nothing is set.
TEST_F(SniStatusItemHostTests, OnGnomeAClickInTheOverviewLeavesItBeforeThePopoverOpens) {
    FakeShell shell(bus.connect(QStringLiteral("shell")));
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::iconAndLabel, PanelInk{},
                          [](quint32) { return WatcherProcess{"/usr/bin/gnome-shell"}; });
    std::unique_ptr<StatusItemHost> item = tray.addItem({"cpu", "CPU"});
    item->setEvents(events);
    auto& sni = static_cast<SniStatusItemHost&>(*item);
    ASSERT_TRUE(waitFor([&] { return sni.item().isRegistered(); }));

    host.callItem(sni.item().serviceName(), QStringLiteral("Activate"), {700, 12});
    ASSERT_TRUE(waitFor([&] { return events->clicks.size() == 1; }));
    EXPECT_EQ(shell.sets, 1);
    EXPECT_FALSE(shell.overview);

    host.callItem(sni.item().serviceName(), QStringLiteral("Activate"), {700, 12});
    ASSERT_TRUE(waitFor([&] { return events->clicks.size() == 2; }));
    EXPECT_EQ(shell.sets, 1);
}

TEST_F(SniStatusItemHostTests, AnItemHiddenAtOnceNeverReachesTheTray) {
    auto shown = makeItem(StatusItemPresentation::squareValue, MenuBarModule::cpu);
    auto hidden = makeItem(StatusItemPresentation::squareValue, MenuBarModule::sensors);
    hidden->setVisible(false);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(events->visibility, std::vector<bool>{false});
    ASSERT_TRUE(waitFor([&] { return shown->item().isRegistered(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.registered, QStringList{shown->item().serviceName()});

    hidden->setVisible(true);
    ASSERT_TRUE(waitFor([&] { return hidden->item().isRegistered(); }));
    EXPECT_EQ(watcher.registered.size(), 2);

    // Removed for good: off the bus, and showing it again does nothing.
    hidden->remove();
    EXPECT_FALSE(hidden->item().isRegistered());
    EXPECT_FALSE(hidden->hasButton());
    hidden->setVisible(false);
    hidden->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden->item().serviceName().isEmpty());
}

// At quit, an item that has just announced a new picture is read by GNOME's
// tray a moment later: that read is answered before the item leaves, which
// it does within the tray's quiet time, and the items of a tray that never
// goes quiet still leave within the bound given.
TEST_F(SniStatusItemHostTests, AtQuitTheTraysLastReadIsAnsweredAndTheItemsLeaveWithinTheBound) {
    const auto onBus = [&](const QString& service) {
        return host.connection().interface()->isServiceRegistered(service).value();
    };
    // The watcher is GNOME's: its extension reads 100 ms after a signal.
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::iconAndLabel, PanelInk{},
                          [](quint32) { return WatcherProcess{"/usr/bin/gnome-shell"}; });
    const auto shownItem = [&](MenuBarModule module) {
        std::unique_ptr<StatusItemHost> item =
            tray.addItem({std::string(rawValue(module)), std::string(title(module))});
        item->setEvents(events);
        item->setRenderer(rendererSpec(module), ItemStyle::glyphValue);
        item->draw(cpuContent());
        return item;
    };
    std::unique_ptr<StatusItemHost> cpu = shownItem(MenuBarModule::cpu);
    auto& cpuItem = static_cast<SniStatusItemHost&>(*cpu).item();
    ASSERT_TRUE(waitFor([&] { return cpuItem.isRegistered(); }));
    const QString service = cpuItem.serviceName();
    host.listen(service);

    LateReader gnome(bus.address());
    ItemContent next = cpuContent();
    next.value = DisplayValue::fromFraction(0.43f);
    cpu->draw(next);
    ASSERT_TRUE(waitFor([&] { return !host.signalsHeard().isEmpty(); }));
    gnome.readLater(service, std::chrono::milliseconds(100));
    // Quit: the status bar takes its items away, then the tray lets them leave.
    cpu->remove();
    cpu.reset();
    tray.finishLeaving();
    ASSERT_TRUE(waitFor([&] { return gnome.answer().has_value(); }));
    EXPECT_EQ(gnome.answer()->toStdString(), "answered");
    EXPECT_TRUE(waitFor([&] { return !onBus(service); })) << "still on the bus after quit";

    // A tray that asks for more quiet than a quit may take.
    std::unique_ptr<StatusItemHost> memory = shownItem(MenuBarModule::memory);
    auto& memoryItem = static_cast<SniStatusItemHost&>(*memory).item();
    ASSERT_TRUE(waitFor([&] { return memoryItem.isRegistered(); }));
    const QString memoryService = memoryItem.serviceName();
    memoryItem.setQuietBeforeLeaving(std::chrono::hours(1));
    memory->draw(next);
    testing::settle(20);
    memory->remove();
    memory.reset();
    tray.tray().finishLeaving(std::chrono::milliseconds(50));
    EXPECT_TRUE(waitFor([&] { return !onBus(memoryService); })) << "still on the bus after quit";
}

// A tray shows an item once its watcher has taken it and has a host to show
// it: a watcher whose panel is not up yet (or has gone) shows nothing.
TEST_F(SniStatusItemHostTests, AnItemIsShownWhileAWatcherWithAHostHasTakenIt) {
    watcher.setHostRegistered(false);
    auto item = makeItem(StatusItemPresentation::squareValue);
    ASSERT_TRUE(waitFor([&] { return item->item().isRegistered(); }));
    testing::settle(50);
    EXPECT_FALSE(item->isShown()) << "shown by a watcher without a host";

    watcher.setHostRegistered(true);
    ASSERT_TRUE(waitFor([&] { return item->isShown(); }));

    watcher.setHostRegistered(false);
    ASSERT_TRUE(waitFor([&] { return !item->isShown(); }));
    watcher.setHostRegistered(true);
    ASSERT_TRUE(waitFor([&] { return item->isShown(); }));

    // Hidden, it is not shown; shown again, once the tray has taken it anew.
    item->setVisible(false);
    EXPECT_FALSE(item->isShown());
    item->setVisible(true);
    EXPECT_TRUE(waitFor([&] { return item->isShown(); }));
}

// kded5's watcher says a host is registered even where no plasmashell runs.
// Every tray reads an item before it shows it: an item no host has read is
// not shown, and samples nothing, until one reads it.
TEST_F(SniStatusItemHostTests, AnItemNoHostHasReadIsNotShown) {
    watcher.readsItems = false;
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::squareValue, PanelInk{});
    // Takes a tray that has not read an item in 20 ms not to read at all.
    tray.tray().setWaits(std::chrono::seconds(3), std::chrono::milliseconds(20));
    std::unique_ptr<StatusItemHost> item = tray.addItem({"cpu", "CPU"});
    item->setEvents(events);
    item->setRenderer(rendererSpec(MenuBarModule::cpu), ItemStyle::glyphValue);
    auto& sni = static_cast<SniStatusItemHost&>(*item).item();
    ASSERT_TRUE(waitFor([&] { return sni.isRegistered(); }));
    ASSERT_TRUE(watcher.isHostRegistered());
    testing::settle(200);
    EXPECT_FALSE(item->isShown()) << "shown by a host that never read it";
    EXPECT_EQ(events->shownChanges, 0);

    // A panel comes and reads it.
    EXPECT_TRUE(host.itemProperty(sni.serviceName(), QStringLiteral("Title")).isValid());
    EXPECT_TRUE(waitFor([&] { return item->isShown(); }));
    EXPECT_EQ(events->shownChanges, 1);
}

// Started before any panel (at login): no watcher, so no tray shows the
// item; the watcher that comes takes it and shows it.
TEST(SniTrayPresenceTests, WithoutAWatcherNothingIsShownUntilOneComes) {
    PrivateSessionBus bus;
    auto events = std::make_shared<RecordingEvents>();
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::squareValue, PanelInk{});
    std::unique_ptr<StatusItemHost> item = tray.addItem({"cpu", "CPU"});
    item->setEvents(events);
    item->setRenderer(rendererSpec(MenuBarModule::cpu), ItemStyle::glyphValue);
    testing::settle(200);
    EXPECT_TRUE(item->isVisible());
    EXPECT_FALSE(item->isShown());

    TestWatcher watcher(bus.connect(QStringLiteral("watcher")));
    EXPECT_TRUE(waitFor([&] { return item->isShown(); }));
    EXPECT_EQ(events->shownChanges, 1);
}

// Items the tray takes in one round are shown in one turn, however far
// apart it answers them: their sampling starts together, and their ticks
// wake the app once for all, not once for each.
TEST(SniTrayPresenceTests, ItemsTakenInOneRoundAreShownTogether) {
    PrivateSessionBus bus;
    TestWatcher watcher(bus.connect(QStringLiteral("watcher")));
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::squareValue, PanelInk{});
    std::vector<std::unique_ptr<StatusItemHost>> items;
    // How many of the items were shown, each time one of them changed.
    std::vector<std::size_t> shownAtEachChange;
    const auto countShown = [&] {
        return static_cast<std::size_t>(std::count_if(
            items.begin(), items.end(), [](const auto& item) { return item->isShown(); }));
    };
    std::vector<std::shared_ptr<RecordingEvents>> events;
    for (const MenuBarModule module :
         {MenuBarModule::cpu, MenuBarModule::memory, MenuBarModule::network}) {
        items.push_back(tray.addItem({std::string(rawValue(module)), std::string(title(module))}));
        events.push_back(std::make_shared<RecordingEvents>());
        events.back()->onShownChanged = [&] { shownAtEachChange.push_back(countShown()); };
        items.back()->setEvents(events.back());
        items.back()->setRenderer(rendererSpec(module), ItemStyle::glyphValue);
    }

    ASSERT_TRUE(waitFor([&] { return countShown() == items.size(); }));
    ASSERT_FALSE(shownAtEachChange.empty());
    EXPECT_EQ(shownAtEachChange.front(), items.size())
        << "an item was shown before the others the tray took with it";

    // Hidden, an item stops being shown at once, the others stay.
    items[1]->setVisible(false);
    EXPECT_FALSE(items[1]->isShown());
    EXPECT_TRUE(items[0]->isShown());
    EXPECT_TRUE(items[2]->isShown());
}

// The XEmbed fallback, where no tray exists at all (as offscreen): it still
// keeps its state for its controller and, knowing no place, cannot be judged.
TEST(TrayIconStatusItemHostTests, WithoutATrayTheItemKeepsItsStateAndIsNotMeasured) {
    auto events = std::make_shared<RecordingEvents>();
    TrayIconStatusBarHost tray(PanelInk{});
    std::unique_ptr<StatusItemHost> item = tray.addItem({"memory", "Memory"});
    item->setEvents(events);
    item->setRenderer(rendererSpec(MenuBarModule::memory), ItemStyle::glyphValue);
    EXPECT_EQ(item->rendererWidth(), 22);
    item->draw(cpuContent());
    EXPECT_TRUE(item->isVisible());
    item->setVisible(false);
    item->setVisible(false);
    item->setVisible(true);
    EXPECT_EQ(events->visibility, (std::vector<bool>{false, true}));
    EXPECT_EQ(item->measure(), ItemGeometry{});
    EXPECT_FALSE(item->measure().isShownWhole());
    item->remove();
    EXPECT_FALSE(item->hasButton());
}

}  // namespace
}  // namespace quillmere::testing
