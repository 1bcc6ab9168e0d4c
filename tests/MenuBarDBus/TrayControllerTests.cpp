// The status item controller over the real D-Bus tray, seen from a panel:
// what it draws reaches the panel, and the panel's clicks and menu reach it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/ItemDescriptor.h"
#include "App/MenuBar/PopoverController.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/StatusItemController.h"
#include "App/MenuBar/StatusItemControllerDelegate.h"
#include "tests/MenuBar/FakeTray.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/Support/FakePopoverHost.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

class MenuDelegate final : public StatusItemControllerDelegate {
public:
    TrayMenu menu(StatusItemController&) override {
        TrayMenu made;
        TrayMenuEntry pause;
        pause.id = "pause";
        pause.title = paused ? "Resume Sampling" : "Pause Sampling";
        pause.action = [this] { paused = !paused; };
        made.entries.push_back(pause);
        return made;
    }
    void menuNeedsUpdate(TrayMenu&, bool) override {}
    void openWindow(StatusItemController& item) override { opened.push_back(item.descriptor().id); }
    void itemRemovedByUser(StatusItemController& item) override { removed.push_back(item.descriptor().id); }

    bool paused = false;
    std::vector<std::string> opened;
    std::vector<std::string> removed;
};

ItemContent percent(float fraction) {
    ItemContent content;
    content.symbol = "cpu";
    content.value = DisplayValue::fromFraction(fraction);
    return content;
}

struct TrayFixture {
    PrivateSessionBus bus;
    QDBusConnection watcherConnection = bus.connect(QStringLiteral("watcher"));
    TestWatcher watcher{watcherConnection};
    TestHost panel{bus.connect(QStringLiteral("panel"))};
    SniStatusBarHost tray;
    std::shared_ptr<FakeItemModel> model = std::make_shared<FakeItemModel>();
    std::shared_ptr<FakePopoverHost::Record> window = std::make_shared<FakePopoverHost::Record>();
    std::shared_ptr<PopoverController> popover = PopoverController::create(
        "cpu", {}, [] { return PopoverContentPtr(); }, FakePopoverHost::factory(window));
    std::shared_ptr<MenuDelegate> delegate = std::make_shared<MenuDelegate>();
    std::shared_ptr<StatusItemController> item;
    QString service;

    explicit TrayFixture(StatusItemPresentation presentation = StatusItemPresentation::iconAndLabel,
                         ItemStyle style = ItemStyle::glyphValue)
        : tray(bus.address(), presentation, panelInkFor(PanelBackground::light())) {
        item = StatusItemController::create(ItemDescriptor(MenuBarModule::cpu), model, style,
                                            popover, tray, true, true);
        item->setDelegate(delegate);
        waitFor([&] { return watcher.registered.size() == 1; });
        service = watcher.registered.value(0);
        // It samples once the tray has taken it in.
        waitFor([&] { return item->statusItem().isShown(); });
    }
    ~TrayFixture() { item->stop(); }

    QString label() { return panel.itemProperty(service, QStringLiteral("XAyatanaLabel")).toString(); }

    SniStatusItem& sni() { return static_cast<SniStatusItemHost&>(item->statusItem()).item(); }

    // A reading, and the panel listening from the turn after it: its
    // announcements are out, and a call answered after them has passed them
    // on the bus. The menu is exported once the watcher has answered.
    void readAndListen(const ItemContent& content, const std::string& spoken) {
        waitFor([&] { return sni().isRegistered(); });
        model->label = spoken;
        model->publish(content);
        QCoreApplication::processEvents();
        label();
        panel.listen(service);
    }

    // What the panel heard up to now: a title set in a later turn is
    // announced after everything before it, `titles` new titles among them.
    QStringList heardUntilNow(int titles = 0) {
        QCoreApplication::processEvents();
        sni().setTitle(QStringLiteral("until now"));
        waitFor([&] { return panel.signalCount(QStringLiteral("NewTitle")) == titles + 1; });
        QStringList heard = panel.signalsHeard();
        heard.removeAt(heard.lastIndexOf(QStringLiteral("NewTitle")));
        return heard;
    }
};

ItemContent percentWithFraction(float fraction) {
    ItemContent content = percent(fraction);
    content.fraction = fraction;
    return content;
}

TEST(TrayControllerTests, ThePanelSeesThePlaceholderThenTheModelsValues) {
    TrayFixture f;
    ASSERT_FALSE(f.service.isEmpty());
    EXPECT_EQ(f.label(), QString::fromUtf8("\xE2\x80\x93"));  // the placeholder until a reading
    EXPECT_EQ(*f.model->activeLeases, 1);

    f.model->publish(percent(0.42f));
    EXPECT_EQ(f.label(), QStringLiteral("42%"));
    // The value is the label's; the tool tip names the item.
    EXPECT_EQ(f.panel.toolTip(f.service).text, QStringLiteral("CPU"));
    const QList<QImage> images = f.panel.iconImages(f.service);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].height(), 22);
    EXPECT_EQ(images[1].height(), 44);

    // Hidden by the controller: off the panel, lease dropped, no removal reported.
    f.item->setVisible(false);
    EXPECT_TRUE(waitFor([&] { return !f.panel.itemProperty(f.service, QStringLiteral("Id")).isValid(); }));
    EXPECT_EQ(*f.model->activeLeases, 0);
    EXPECT_TRUE(f.delegate->removed.empty());
}

TEST(TrayControllerTests, ActivateOpensThePopoverAtThePanelsPointAndMiddleClickOpensTheWindow) {
    TrayFixture f;
    ASSERT_FALSE(f.service.isEmpty());

    f.panel.callItem(f.service, QStringLiteral("Activate"), {1210, 14});
    ASSERT_TRUE(waitFor([&] { return f.window->shows == 1; }));
    ASSERT_TRUE(f.window->lastAnchor.has_value());
    EXPECT_EQ(*f.window->lastAnchor, (PopoverAnchor{1210, 14}));

    // A second click closes it again.
    f.panel.callItem(f.service, QStringLiteral("Activate"), {1210, 14});
    ASSERT_TRUE(waitFor([&] { return f.window->closes == 1; }));

    f.panel.callItem(f.service, QStringLiteral("SecondaryActivate"), {1210, 14});
    ASSERT_TRUE(waitFor([&] { return !f.delegate->opened.empty(); }));
    EXPECT_EQ(f.delegate->opened, std::vector<std::string>{"cpu"});
}

TEST(TrayControllerTests, ThePanelsMenuIsTheDelegatesAndItsEntriesRun) {
    TrayFixture f;
    ASSERT_FALSE(f.service.isEmpty());
    // Exported once the watcher has answered, by which time the delegate is set.
    DBusMenuLayoutItem before;
    ASSERT_TRUE(waitFor([&] {
        before = f.panel.layout(f.service);
        return !before.children.isEmpty();
    }));
    ASSERT_EQ(before.children.size(), 1);
    EXPECT_EQ(before.children[0].properties.value(QStringLiteral("label")).toString(), QStringLiteral("Pause Sampling"));

    const QDBusVariant none(QVariant(0));
    f.panel.callMenu(f.service, QStringLiteral("Event"),
                     {before.children[0].id, QStringLiteral("clicked"), QVariant::fromValue(none), 0u});
    ASSERT_TRUE(waitFor([&] { return f.delegate->paused; }));

    // The panel asks again before it opens the menu and gets the new text.
    f.panel.callMenu(f.service, QStringLiteral("AboutToShow"), {0});
    const DBusMenuLayoutItem after = f.panel.layout(f.service);
    ASSERT_EQ(after.children.size(), 1);
    EXPECT_EQ(after.children[0].properties.value(QStringLiteral("label")).toString(), QStringLiteral("Resume Sampling"));
}

// Pixels drawn in this ink: small text is mostly anti-aliased edges, so the
// colour counts whatever the coverage.
int inkPixels(const QImage& image, const QColor& ink) {
    return countPixels(image, [&](QColor pixel) {
        return pixel.alpha() > 80 && colorsNear(QColor(pixel.rgb()), ink, 40);
    });
}

// The pictures are drawn for the panel they stand on: a panel that turns
// dark gets white items at once, and the app's own look changes nothing
// (an app switched dark on a light panel once drew white values there).
TEST(TrayControllerTests, TheItemsInkFollowsThePanelLiveAndNotTheAppsAppearance) {
    for (const StatusItemPresentation presentation :
         {StatusItemPresentation::squareValue, StatusItemPresentation::iconAndLabel}) {
        SCOPED_TRACE(static_cast<int>(presentation));
        TrayFixture f(presentation);
        ASSERT_FALSE(f.service.isEmpty());
        f.model->publish(percent(0.42f));
        EXPECT_GT(inkPixels(f.panel.iconImages(f.service).value(0), Qt::black), 0);

        f.tray.setDarkAppearance(true);
        settle(200);
        f.model->publish(percent(0.43f));
        const QImage appDark = f.panel.iconImages(f.service).value(0);
        EXPECT_GT(inkPixels(appDark, Qt::black), 0);
        EXPECT_EQ(inkPixels(appDark, Qt::white), 0);

        // No new reading needed: the item redraws its last content at once.
        f.tray.setPanelInk(panelInkFor(PanelBackground::dark()));
        ASSERT_TRUE(waitFor([&] {
            const QImage dark = f.panel.iconImages(f.service).value(0);
            return inkPixels(dark, Qt::white) > 0 && inkPixels(dark, Qt::black) == 0;
        }));

        // Later readings keep the new ink.
        f.model->publish(percent(0.61f));
        const QImage later = f.panel.iconImages(f.service).value(0);
        EXPECT_GT(inkPixels(later, Qt::white), 0);
        EXPECT_EQ(inkPixels(later, Qt::black), 0);
    }
}

// A reading costs the panel what it has to draw anew, nothing more. GNOME's
// extension builds the picture again from the pixmaps whenever it hears
// NewIcon (about three times the shell's work of a new label) and reads the
// tool tip again on every NewToolTip without showing it.
TEST(TrayControllerTests, AReadingThatChangesOnlyTheValueIsAnnouncedAsWhatThePanelShowsAnew) {
    const QString icon = QStringLiteral("NewIcon");
    const QString toolTip = QStringLiteral("NewToolTip");
    const QString label = QStringLiteral("XAyatanaNewLabel");
    // Beside a label the Title says the reading, for screen readers.
    const QString title = QStringLiteral("NewTitle");
    struct Case {
        const char* name;
        StatusItemPresentation presentation;
        ItemStyle style;
        float after;
        const char* spokenAfter;
        QStringList heard;
    };
    const std::vector<Case> cases = {
        // The glyph stays; the value is the label (and the spoken Title).
        {"glyph beside a label",
         StatusItemPresentation::iconAndLabel,
         ItemStyle::glyphValue,
         0.61f,
         "CPU 61 percent",
         {title, label}},
        // The pie is the picture: it changes with the value.
        {"pie beside a label",
         StatusItemPresentation::iconAndLabel,
         ItemStyle::miniPie,
         0.61f,
         "CPU 61 percent",
         {title, icon, label}},
        // The value is drawn in the square and said in the tool tip.
        {"value in the square",
         StatusItemPresentation::squareValue,
         ItemStyle::glyphValue,
         0.61f,
         "CPU 61 percent",
         {icon, toolTip}},
        // The same digits draw the same pixels: nothing to tell.
        {"same digits in the square",
         StatusItemPresentation::squareValue,
         ItemStyle::glyphValue,
         0.423f,
         "CPU 42 percent",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayFixture f(c.presentation, c.style);
        ASSERT_FALSE(f.service.isEmpty());
        f.readAndListen(percentWithFraction(0.42f), "CPU 42 percent");

        f.model->label = c.spokenAfter;
        f.model->publish(percentWithFraction(c.after));
        EXPECT_EQ(f.heardUntilNow(static_cast<int>(c.heard.count(title))), c.heard);
    }
}

// Beside a label GNOME's panel names the item by its Title while it has no
// picture description: the Title says the reading or the pause, so a screen
// reader hears it, and a reading changes neither the description (which
// would cost the panel a new picture) nor the tool tip.
TEST(TrayControllerTests, BesideALabelThePanelNamesTheItemWithItsReadingOrItsPause) {
    TrayFixture f(StatusItemPresentation::iconAndLabel);
    ASSERT_FALSE(f.service.isEmpty());
    const auto property = [&](const char* name) {
        return f.panel.itemProperty(f.service, QString::fromLatin1(name)).toString();
    };
    f.model->label = "CPU 42 percent";
    f.model->publish(percent(0.42f));
    QCoreApplication::processEvents();
    EXPECT_EQ(property("IconAccessibleDesc"), QString());
    EXPECT_EQ(property("Title"), QStringLiteral("CPU 42 percent"));
    EXPECT_EQ(f.panel.toolTip(f.service).text, QStringLiteral("CPU"));
    EXPECT_EQ(f.label(), QStringLiteral("42%"));

    f.item->setPaused(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(property("Title"), QStringLiteral("CPU paused"));
    EXPECT_EQ(f.panel.toolTip(f.service).text, QStringLiteral("CPU paused"));
    f.item->setPaused(false);
    f.model->label = "CPU 61 percent";
    f.model->publish(percent(0.61f));
    QCoreApplication::processEvents();
    EXPECT_EQ(property("Title"), QStringLiteral("CPU 61 percent"));
    EXPECT_EQ(f.label(), QStringLiteral("61%"));
}

// A panel told of a change asks for it a little later; when the item has
// left the bus by then, GNOME's logs an error. The placeholder an item draws
// as it is hidden is never announced; on the way out of the app an item
// draws none: from the moment quitting begins until its step stops it, it
// shows what it showed, whatever comes meanwhile, and says nothing.
TEST(TrayControllerTests, AnItemLeavingThePanelAnnouncesNothingOnItsWayOut) {
    struct Case {
        const char* name;
        StatusItemPresentation presentation;
        std::function<void(TrayFixture&)> leave;
    };
    // As when the module is turned off in the quick menu: the menu changes in
    // the same turn.
    const auto hide = [](TrayFixture& f) {
        f.item->setVisible(false);
        f.item->statusItem().menuChanged();
    };
    const auto stop = [](TrayFixture& f) { f.item->stop(); };
    // What the panel reads of the item.
    const auto shown = [](TrayFixture& f) {
        return QStringList{
            f.panel.itemProperty(f.service, QStringLiteral("Title")).toString(),
            f.panel.toolTip(f.service).text,
            f.panel.itemProperty(f.service, QStringLiteral("XAyatanaLabel")).toString(),
            QString::number(qHashBits(f.panel.iconImages(f.service).value(0).constBits(),
                                      f.panel.iconImages(f.service).value(0).sizeInBytes()))};
    };
    // The app quits: quitting begins, the event loop turns while the other
    // steps run (a reading another consumer asked for comes, the panel's
    // look changes), then the status bar's step stops the item.
    const auto quit = [&](TrayFixture& f) {
        const QStringList before = shown(f);
        f.item->beginQuitting();
        f.model->label = "CPU 61 percent";
        f.model->publish(percent(0.61f));
        f.tray.setPanelInk(panelInkFor(PanelBackground::dark()));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(f), before) << "what the panel shows changed on the way out";
        EXPECT_EQ(f.model->intervals.size(), 1u);
        EXPECT_EQ(*f.model->activeLeases, 0);
        f.item->stop();
    };
    const std::vector<Case> cases = {
        {"hidden beside a label", StatusItemPresentation::iconAndLabel, hide},
        {"stopped beside a label", StatusItemPresentation::iconAndLabel, stop},
        {"quitting beside a label", StatusItemPresentation::iconAndLabel, quit},
        {"hidden in a square", StatusItemPresentation::squareValue, hide},
        {"stopped in a square", StatusItemPresentation::squareValue, stop},
        {"quitting in a square", StatusItemPresentation::squareValue, quit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayFixture f(c.presentation);
        ASSERT_FALSE(f.service.isEmpty());
        f.readAndListen(percent(0.42f), "CPU 42 percent");

        f.delegate->paused = true;  // the menu's entry reads "Resume Sampling"
        c.leave(f);
        ASSERT_TRUE(waitFor(
            [&] { return !f.panel.itemProperty(f.service, QStringLiteral("Id")).isValid(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(f.panel.signalsHeard(), QStringList());
    }
}

TEST(TrayControllerTests, ScrollingOverTheItemIsAnsweredAndChangesNothing) {
    TrayFixture f;
    ASSERT_FALSE(f.service.isEmpty());
    f.model->publish(percent(0.42f));

    for (const auto& orientation : {QStringLiteral("vertical"), QStringLiteral("horizontal")}) {
        SCOPED_TRACE(orientation.toStdString());
        const QDBusMessage reply =
            f.panel.callItem(f.service, QStringLiteral("Scroll"), {120, orientation});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // A click sent after the scrolls arrives after them: once it is seen,
    // the scrolls have been handled.
    f.panel.callItem(f.service, QStringLiteral("SecondaryActivate"), {1210, 14});
    ASSERT_TRUE(waitFor([&] { return !f.delegate->opened.empty(); }));
    EXPECT_EQ(f.delegate->opened, std::vector<std::string>{"cpu"});
    EXPECT_EQ(f.window->shows, 0);
    EXPECT_EQ(*f.model->activeLeases, 1);
    EXPECT_EQ(f.label(), QStringLiteral("42%"));
}

}  // namespace
}  // namespace quillmere::testing
