/*
 * Checks how a status item controller links a sampled model, a tray item, a popover and a
 * delegate, with fakes in place of the real tray and window. Most tests build an ItemFixture, push
 * readings through the fake model or events through the fake tray, then read back what the shared
 * records collected: draws, labels, shown menus, window shows and closes, and active leases. The
 * lease count is the recurring measure, since it tells whether the item is asking its model to
 * sample. Two tests at the start cover the descriptors alone, which supply the id, title,
 * interval, placeholder and renderer spec the controller works from.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/ItemDescriptor.h"
#include "App/MenuBar/StatusItemController.h"
#include "Platform/RecordingSinks.h"
#include "tests/MenuBar/FakeTray.h"
#include "tests/Support/FakePopoverHost.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::FakeItemModel;
using testing::FakePopoverHost;
using testing::FakeStatusBarHost;

// Takes the percentage as text and divides by 100, so "42" becomes the fraction 0.42 and is
// displayed as "42%". The text must start with a number, because std::stof throws otherwise. Only
// the symbol and value are set; all other content keeps its defaults.
ItemContent reading(const char* percent) {
    ItemContent content;
    content.symbol = "cpu";
    content.value = DisplayValue::fromFraction(std::stof(percent) / 100.0f);
    return content;
}

// Keeps the ids it is handed in call order, so a test can check both which item reported and how
// often. The menu it builds has a single entry whose visibility is the trace left by
// menuNeedsUpdate.
class RecordingDelegate final : public StatusItemControllerDelegate {
public:
    TrayMenu menu(StatusItemController& item) override {
        TrayMenu made;
        TrayMenuEntry entry;
        entry.id = "probe";
        entry.title = item.descriptor().title;
        made.entries.push_back(entry);
        return made;
    }
    void menuNeedsUpdate(TrayMenu& menu, bool optionHeld) override {
        // The result of find is dereferenced directly, so this only works on a menu that still
        // holds the "probe" entry made by menu().
        menu.find("probe")->visible = optionHeld;
    }
    void openWindow(StatusItemController& item) override { opened.push_back(item.descriptor().id); }
    void itemRemovedByUser(StatusItemController& item) override {
        removed.push_back(item.descriptor().id);
    }

    std::vector<std::string> opened;
    std::vector<std::string> removed;
};

// A popover with no content and no leases of its own, over a fake window.
std::shared_ptr<PopoverController> makePopover(
    const std::shared_ptr<FakePopoverHost::Record>& record) {
    // The test keeps the same record the window factory gets, which is how shows, closes and the
    // last anchor can be read after the popover has taken over the window.
    return PopoverController::create(
        "cpu", {}, [] { return PopoverContentPtr(); }, FakePopoverHost::factory(record));
}

// Member order matters here: initialisers run in declaration order, and makePopover needs window
// to exist already. The item comes last, so it is released before the bar, model, popover and
// delegate it was given.
struct ItemFixture {
    FakeStatusBarHost bar;
    std::shared_ptr<FakeItemModel> model = std::make_shared<FakeItemModel>();
    std::shared_ptr<FakePopoverHost::Record> window = std::make_shared<FakePopoverHost::Record>();
    std::shared_ptr<PopoverController> popover = makePopover(window);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<StatusItemController> item;

    // The item is created before the delegate is attached, so the first draw and the first lease
    // happen without one.
    explicit ItemFixture(bool visible = true, MenuBarModule module = MenuBarModule::cpu) {
        item = StatusItemController::create(ItemDescriptor(module), model, ItemStyle::glyphValue,
                                            popover, bar, visible, true);
        item->setDelegate(delegate);
    }
    // Stops the item while every collaborator is still alive. A test may already have called
    // stop() itself, so stop() has to tolerate a second call.
    ~ItemFixture() { item->stop(); }

    // Looks the record up by descriptor id, so it follows whichever module the fixture was built
    // with.
    testing::FakeItemRecord& record() { return *bar.item(item->descriptor().id); }
};

TEST(ItemDescriptorTest, ModuleItemsSampleAtTheirIntervalAndShowTheirPlaceholderSymbol) {
    struct Row {
        MenuBarModule module;
        const char* id;
        const char* title;
        Duration interval;
        const char* symbol;
    };
    const Row rows[] = {
        {MenuBarModule::cpu, "cpu", "CPU", 2s, "cpu"},
        {MenuBarModule::memory, "memory", "Memory", 2s, "memorychip"},
        {MenuBarModule::network, "network", "Network", 2s, "network"},
        {MenuBarModule::battery, "battery", "Battery", 5s, "battery.0percent"},
        {MenuBarModule::sensors, "sensors", "Sensors", 5s, "thermometer.medium"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const ItemDescriptor descriptor(row.module);
        EXPECT_EQ(descriptor.id, row.id);
        EXPECT_EQ(descriptor.title, row.title);
        EXPECT_EQ(descriptor.module, row.module);
        EXPECT_EQ(descriptor.interval, row.interval);
        EXPECT_EQ(descriptor.placeholder.symbol, row.symbol);
        EXPECT_EQ(descriptor.placeholder.value.text(), "\xE2\x80\x93");
        EXPECT_EQ(descriptor.placeholder.secondary, DisplayValue::placeholder());
        EXPECT_FALSE(descriptor.placeholder.fraction);
        EXPECT_TRUE(descriptor.placeholder.sparkline.empty());
        EXPECT_EQ(descriptor.placeholder.status, StatusLevel::normal);
        // A module item takes its spec from rendererSpec for that module; the check samples one
        // style, twoLine.
        EXPECT_EQ(descriptor.spec(ItemStyle::twoLine), rendererSpec(row.module));
    }
}

TEST(ItemDescriptorTest, TheCompactItemDrawsTwoPercentLinesWithoutSymbolInEveryStyle) {
    const ItemDescriptor& compact = ItemDescriptor::compact();
    // Compares addresses, not values: compact() must hand out one shared object on each call.
    EXPECT_EQ(&compact, &ItemDescriptor::compact());
    EXPECT_EQ(compact.id, "compact");
    EXPECT_EQ(compact.title, "Compact");
    // The compact item belongs to no single module, since its two lines carry the CPU and MEM
    // prefixes.
    EXPECT_FALSE(compact.module);
    EXPECT_EQ(compact.interval, 2s);
    EXPECT_FALSE(compact.placeholder.symbol);
    // Unlike a module item, the spec must come out the same whichever style is passed, so the loop
    // runs through allItemStyles.
    for (ItemStyle style : allItemStyles) {
        const RendererSpec spec = compact.spec(style);
        EXPECT_EQ(spec.widestTexts, std::vector<std::string>{"100%"});
        EXPECT_EQ(spec.widestSecondaryTexts, std::vector<std::string>{"100%"});
        EXPECT_EQ(spec.linePrefixes, (std::vector<std::string>{"CPU", "MEM"}));
        EXPECT_TRUE(spec.symbols.empty());
        EXPECT_TRUE(spec.stackedSymbols.empty());
    }
}

TEST(StatusItemControllerTest, ANewItemShowsThePlaceholderUntilTheModelsFirstNotice) {
    ItemFixture fixture;
    auto& record = fixture.record();

    EXPECT_EQ(record.identity.title, "CPU");
    EXPECT_EQ(record.autosaveName, "cpu");
    EXPECT_TRUE(record.removalAllowed);
    // The item's length is the renderer's width for the style plus a fixed 8, so a style change
    // has to recompute it.
    EXPECT_EQ(record.length, testing::fakeRendererWidth(ItemStyle::glyphValue) + 8);
    // ASSERT stops the test here on a wrong count, which keeps the indexing below within bounds.
    ASSERT_EQ(record.draws.size(), 1u);
    EXPECT_EQ(record.draws[0], ItemDescriptor(MenuBarModule::cpu).placeholder);
    // The lease is already held before anything is published, and it was requested with the
    // descriptor's 2 s interval.
    EXPECT_EQ(*fixture.model->activeLeases, 1);
    EXPECT_EQ(fixture.model->intervals, std::vector<Duration>{2s});

    fixture.model->publish(reading("42"));
    ASSERT_EQ(record.draws.size(), 2u);
    EXPECT_EQ(record.draws[1].value.text(), "42%");
    EXPECT_EQ(record.accessibilityLabel, "CPU 42 percent");
}

TEST(StatusItemControllerTest, EqualContentIsDrawnOnce) {
    ItemFixture fixture;
    fixture.model->publish(reading("42"));
    // This is a separate object with the same values, so the skipped draw depends on comparing
    // content rather than identity.
    fixture.model->publish(reading("42"));
    fixture.model->publish(reading("43"));
    auto& draws = fixture.record().draws;
    ASSERT_EQ(draws.size(), 3u);  // placeholder, 42 %, 43 %
    EXPECT_EQ(draws[2].value.text(), "43%");
}

TEST(StatusItemControllerTest, PausingDropsTheLeaseAndSaysSoAndResumingTakesItAgain) {
    ItemFixture fixture;
    fixture.model->publish(reading("42"));

    // Pausing draws once more: the placeholder replaces the 42% reading, so an old number does not
    // stay on display while sampling is off.
    fixture.item->setPaused(true);
    EXPECT_EQ(*fixture.model->activeLeases, 0);
    EXPECT_EQ(fixture.record().draws.back(), ItemDescriptor(MenuBarModule::cpu).placeholder);
    EXPECT_EQ(fixture.record().accessibilityLabel, "CPU paused");

    // Other consumers keep the feed going; the paused item draws nothing new.
    const auto drawn = fixture.record().draws.size();
    fixture.model->publish(reading("50"));
    EXPECT_EQ(fixture.record().draws.size(), drawn);

    fixture.item->setPaused(false);
    EXPECT_EQ(*fixture.model->activeLeases, 1);
    // The label returns to 42, not 50: the reading published during the pause was not taken over,
    // and the last one from before it is restored until 51 arrives.
    EXPECT_EQ(fixture.record().accessibilityLabel, "CPU 42 percent");
    fixture.model->publish(reading("51"));
    EXPECT_EQ(fixture.record().draws.back().value.text(), "51%");
}

TEST(StatusItemControllerTest, OnlyTheUserTakingTheItemAwayCountsAsARemoval) {
    LogCapture logs;
    ItemFixture fixture;
    // Opens the popover first, so that hiding the item has something to close.
    fixture.item->handleClick({});
    ASSERT_TRUE(fixture.popover->isShown());

    // Hiding by program and removal by the user both drop the lease and close the popover; only
    // the second one reaches the delegate.
    fixture.item->setVisible(false);
    EXPECT_TRUE(fixture.delegate->removed.empty());
    EXPECT_EQ(*fixture.model->activeLeases, 0);
    EXPECT_FALSE(fixture.popover->isShown());

    fixture.item->setVisible(true);
    EXPECT_EQ(*fixture.model->activeLeases, 1);
    fixture.item->handleClick({});

    FakeStatusBarHost::userRemoves(fixture.record());
    EXPECT_EQ(fixture.delegate->removed, std::vector<std::string>{"cpu"});
    EXPECT_EQ(*fixture.model->activeLeases, 0);
    EXPECT_FALSE(fixture.popover->isShown());
    // One close came from setVisible(false) and one from the user's removal, as the popover was
    // reopened in between.
    EXPECT_EQ(fixture.window->closes, 2);
    EXPECT_TRUE(logs.contains(LogLevel::info, "cpu item removed by the user"));
}

// However the popover opens and closes (a click, a click elsewhere, the item
// hidden), the item's host hears of it, to keep its tool tip off it.
TEST(StatusItemControllerTest, TheHostHearsWhenThePopoverOpensAndCloses) {
    ItemFixture fixture;
    fixture.item->handleClick({});
    fixture.item->handleClick({});
    EXPECT_EQ(fixture.record().popoverShown, (std::vector<bool>{true, false}));
    fixture.item->handleClick({});
    // This goes straight to the popover without passing through the item, so the host can only
    // learn of it if the popover's own closing is reported back.
    fixture.popover->popoverDidResignKey();
    fixture.item->handleClick({});
    fixture.item->setVisible(false);
    EXPECT_EQ(fixture.record().popoverShown,
              (std::vector<bool>{true, false, true, false, true, false}));
}

TEST(StatusItemControllerTest, AStoppedItemReportsNothingAndHoldsNothing) {
    auto fixture = std::make_unique<ItemFixture>();
    // Fetched before stop(), so the checks below use the record itself and need no lookup in the
    // bar afterwards.
    auto record = fixture->bar.item("cpu");
    fixture->item->handleClick({});
    fixture->item->stop();

    EXPECT_TRUE(record->removed);
    EXPECT_EQ(*fixture->model->activeLeases, 0);
    // Stopping must also unregister the observer; dropping the lease alone would leave the item
    // listening to readings published for others.
    EXPECT_EQ(fixture->model->observers.count(), 0u);
    EXPECT_FALSE(fixture->popover->isShown());
    // A removal event arriving after stop() must not reach the delegate, even though the delegate
    // is still alive.
    FakeStatusBarHost::userRemoves(*record);
    EXPECT_TRUE(fixture->delegate->removed.empty());
}

TEST(StatusItemControllerTest, AHiddenItemTakesNoLease) {
    // Passes visible as false at creation, so this covers an item that starts hidden, not one
    // hidden later.
    ItemFixture fixture(false);
    EXPECT_EQ(*fixture.model->activeLeases, 0);
    EXPECT_FALSE(fixture.record().visible);
    EXPECT_TRUE(fixture.delegate->removed.empty());
}

// A visible item that no tray shows (none runs yet, at login) samples
// nothing, and neither does one whose tray went; it is not a removal.
TEST(StatusItemControllerTest, AnItemLeasesItsModelOnlyWhileATrayShowsIt) {
    ItemFixture fixture;
    auto& record = fixture.record();
    FakeStatusBarHost::setShownByTray(record, false);
    EXPECT_EQ(*fixture.model->activeLeases, 0);
    // Nothing has been published yet, so the latest draw is still the placeholder.
    EXPECT_EQ(record.draws.back(), ItemDescriptor(MenuBarModule::cpu).placeholder);
    EXPECT_TRUE(fixture.delegate->removed.empty());

    FakeStatusBarHost::setShownByTray(record, true);
    EXPECT_EQ(*fixture.model->activeLeases, 1);
    fixture.model->publish(reading("42"));
    EXPECT_EQ(record.draws.back().value.text(), "42%");

    // Paused, a tray that comes back gets no lease taken either.
    fixture.item->setPaused(true);
    FakeStatusBarHost::setShownByTray(record, false);
    FakeStatusBarHost::setShownByTray(record, true);
    // Three conditions have to hold together for a lease: the item is visible, a tray shows it,
    // and it is not paused. Here the first two hold and the third fails.
    EXPECT_EQ(*fixture.model->activeLeases, 0);
}

// The initialisers of each click give the button, then the control flag, the option flag and the
// screen point. The three numbers after it are the expected popover shows, menus and window
// openings.
TEST(StatusItemControllerTest, ClicksOpenThePopoverTheMenuOrTheWindow) {
    struct Row {
        const char* name;
        StatusItemClick click;
        int toggles;
        int menus;
        int windows;
    };
    const ScreenPoint at{640, 12};
    const Row rows[] = {
        {"plain click toggles the popover at the point",
         {StatusItemButton::primary, false, false, at},
         1,
         0,
         0},
        {"right click shows the menu", {StatusItemButton::secondary, false, false, at}, 0, 1, 0},
        {"control click shows the menu", {StatusItemButton::primary, true, false, at}, 0, 1, 0},
        {"option click opens the window", {StatusItemButton::primary, false, true, at}, 0, 0, 1},
        {"middle click opens the window", {StatusItemButton::middle, false, false, {}}, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row keeps the counts from adding up and starts each click with
        // a closed popover.
        ItemFixture fixture;
        FakeStatusBarHost::click(fixture.record(), row.click);
        EXPECT_EQ(fixture.window->shows, row.toggles);
        EXPECT_EQ(static_cast<int>(fixture.record().menusShown.size()), row.menus);
        EXPECT_EQ(static_cast<int>(fixture.delegate->opened.size()), row.windows);
        if (row.toggles == 1) {
            // The popover is anchored at the click's own point, 640 and 12, passed through
            // unchanged.
            EXPECT_EQ(fixture.window->lastAnchor, (PopoverAnchor{640, 12}));
            // A second plain click closes it again.
            FakeStatusBarHost::click(fixture.record(), row.click);
            EXPECT_FALSE(fixture.popover->isShown());
        }
    }
}

TEST(StatusItemControllerTest, TheMenuIsAskedOfTheDelegateWithTheOptionKey) {
    ItemFixture fixture;
    FakeStatusBarHost::click(fixture.record(), {StatusItemButton::secondary, false, true, {}});
    ASSERT_EQ(fixture.record().menusShown.size(), 1u);
    // The menu is made in two steps: the delegate builds it, then menuNeedsUpdate adjusts it with
    // the option state. The option flag of the click makes "probe" visible, and asking again with
    // false hides it.
    EXPECT_TRUE(fixture.record().menusShown[0].find("probe")->visible);
    EXPECT_FALSE(fixture.item->menu(false).find("probe")->visible);
}

TEST(StatusItemControllerTest, AccessibilityActionsNeedADelegate) {
    ItemFixture fixture;
    EXPECT_TRUE(fixture.item->openWindowAction());
    EXPECT_TRUE(fixture.item->showMenuAction());
    EXPECT_EQ(fixture.delegate->opened, std::vector<std::string>{"cpu"});
    EXPECT_EQ(fixture.record().menusShown.size(), 1u);

    // Dropping the fixture's pointer is enough to leave the item without a delegate, so the
    // controller does not keep it alive. Whoever sets a delegate must hold on to it.
    fixture.delegate.reset();
    EXPECT_FALSE(fixture.item->openWindowAction());
    EXPECT_FALSE(fixture.item->showMenuAction());
    EXPECT_EQ(fixture.record().menusShown.size(), 1u);
    // Without a delegate the menu comes back empty instead of failing, and the refused action
    // above left the count of shown menus at one.
    EXPECT_TRUE(fixture.item->menu(false).entries.empty());
}

TEST(StatusItemControllerTest, ChangingStyleResizesAndRedrawsButTheSameStyleDoesNothing) {
    ItemFixture fixture;
    fixture.model->publish(reading("42"));
    auto& record = fixture.record();
    const auto drawn = record.draws.size();

    fixture.item->setStyle(ItemStyle::glyphValue);
    EXPECT_EQ(record.draws.size(), drawn);

    // A new style has to get past the check that skips equal content, because the same 42% looks
    // different and takes a different width.
    fixture.item->setStyle(ItemStyle::tinyBar);
    EXPECT_EQ(record.rendererStyle, ItemStyle::tinyBar);
    EXPECT_EQ(record.length, testing::fakeRendererWidth(ItemStyle::tinyBar) + 8);
    EXPECT_EQ(record.draws.size(), drawn + 1);  // content unchanged, drawn anyway

    fixture.item->setStyle(ItemStyle::sparkline);
    // reading() sets no sparkline, so these values do not come from the reading built in this
    // test; they are present in the draw once the style is sparkline.
    EXPECT_EQ(record.draws.back().sparkline, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(StatusItemControllerTest, AnAppearanceChangeRedrawsTheSameContent) {
    ItemFixture fixture;
    fixture.model->publish(reading("42"));
    const auto drawn = fixture.record().draws.size();
    // The record refers to its event receiver weakly, so lock() gives a usable pointer only while
    // that receiver lives; the fixture keeps the item alive here.
    fixture.record().events.lock()->appearanceChanged();
    EXPECT_EQ(fixture.record().draws.size(), drawn + 1);
}

TEST(StatusItemControllerTest, AnItemWithoutButtonIsNeverDrawnAndTakesNoClicks) {
    FakeStatusBarHost bar;
    // Must be set before the item is created, which is why this test builds its parts by hand:
    // ItemFixture creates its item inside the constructor.
    bar.nextHasButton = false;
    auto model = std::make_shared<FakeItemModel>();
    auto window = std::make_shared<FakePopoverHost::Record>();
    auto popover = makePopover(window);
    auto item = StatusItemController::create(ItemDescriptor(MenuBarModule::memory), model,
                                             ItemStyle::glyphValue, popover, bar, true, false);
    model->publish(reading("42"));
    item->handleClick({});
    EXPECT_TRUE(bar.item("memory")->draws.empty());
    EXPECT_FALSE(bar.item("memory")->autosaveName);
    EXPECT_EQ(window->shows, 0);
    // It still samples while visible: other parts of the item run.
    EXPECT_EQ(*model->activeLeases, 1);
    // No fixture destructor runs here, so the item is stopped explicitly while its model, popover
    // and bar still exist.
    item->stop();
}

TEST(StatusItemControllerTest, RedrawsAreMarkedAndLogged) {
    // Both captures start before the fixture, because the subscribing message and the first redraw
    // already happen while the item is created.
    LogCapture logs;
    SignpostCapture signposts;
    ItemFixture fixture;
    fixture.model->publish(reading("42"));
    EXPECT_TRUE(logs.contains(LogLevel::info, "cpu item visible: subscribing"));
    // The redraw message carries the drawn text, so it shows which reading reached the screen.
    EXPECT_TRUE(logs.contains(LogLevel::debug, "cpu item redraw: 42%"));
    fixture.item->setPaused(true);
    EXPECT_TRUE(logs.contains(LogLevel::info, "cpu item hidden or paused: unsubscribing"));
    const auto names = signposts.names(SignpostKind::intervalBegin, "status-item");
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Status item redraw");
}

}  // namespace
}  // namespace quillmere
