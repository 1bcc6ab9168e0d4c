/*
 * Pins how menu bar settings are loaded from a user defaults store and written back to it.
 * Constructing a MenuBarSettings is the load step: whatever the in-memory store holds by then
 * decides the loaded values, and built-in defaults fill the gaps. Setters are judged by two
 * separate traces, the store's write count and the calls a registered observer received, because a
 * setter may write without notifying. A second settings object built over the same store plays the
 * part of the next launch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/MenuBar/MenuBarSettings.h"

namespace quillmere {
namespace {

// Owner object for the observer handlers: observe() takes it as a shared_ptr and the handler gets
// it back by reference, so a test can read the count once the setter has returned.
struct Counter {
    int calls = 0;
};

class MenuBarSettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
};

// Only the battery default depends on the constructor's flag; the other four modules load the same
// way in both passes. Sensors start switched off yet still have a style, so turning them on later
// needs no style to be chosen first.
TEST_F(MenuBarSettingsTest, AFirstLaunchShowsTheDefaultItemsAndWritesNothing) {
    for (bool hasBattery : {false, true}) {
        SCOPED_TRACE(hasBattery);
        // A store per pass keeps the write count and the stored keys of one battery case out of
        // the other.
        auto store = std::make_shared<InMemoryUserDefaults>();
        MenuBarSettings settings(store, hasBattery);
        EXPECT_EQ(settings.enabled(), (std::map<MenuBarModule, bool>{
                                          {MenuBarModule::cpu, true},
                                          {MenuBarModule::memory, true},
                                          {MenuBarModule::network, true},
                                          {MenuBarModule::battery, hasBattery},
                                          {MenuBarModule::sensors, false}}));
        EXPECT_EQ(settings.styles(), (std::map<MenuBarModule, ItemStyle>{
                                         {MenuBarModule::cpu, ItemStyle::glyphValue},
                                         {MenuBarModule::memory, ItemStyle::glyphValue},
                                         {MenuBarModule::network, ItemStyle::twoLine},
                                         {MenuBarModule::battery, ItemStyle::glyphValue},
                                         {MenuBarModule::sensors, ItemStyle::twoLine}}));
        EXPECT_FALSE(settings.compactEnabled());
        EXPECT_EQ(store->writes(), 0);
        // The battery default is worked out at load and not saved, so it cannot be mistaken later
        // for a choice the user made.
        EXPECT_EQ(store->storedValue("menuBar.battery.enabled"), std::nullopt);
    }
}

TEST_F(MenuBarSettingsTest, StoredValuesWinAndUnusableOnesLoadAsDefaults) {
    struct Case {
        const char* name;
        std::string key;
        UserDefaults::Value stored;
        MenuBarModule module;
        ItemStyle style;  // loaded for `module`
        bool enabled;     // loaded for `module`
    };
    // Each row stores one key and names what its module must then load. Styles are checked against
    // the module as well as parsed: miniPie is kept for cpu but falls back to twoLine for network.
    // Switches convert more loosely: the text "true" turns sensors on, while "abc" reads as false
    // even though network defaults to on, so bad text there does not bring back the default.
    const Case cases[] = {
        {"a supported style", "menuBar.cpu.style", std::string("miniPie"), MenuBarModule::cpu,
         ItemStyle::miniPie, true},
        {"sparkline for battery", "menuBar.battery.style", std::string("sparkline"),
         MenuBarModule::battery, ItemStyle::glyphValue, false},
        {"twoLine for battery", "menuBar.battery.style", std::string("twoLine"),
         MenuBarModule::battery, ItemStyle::glyphValue, false},
        {"miniPie for network", "menuBar.network.style", std::string("miniPie"),
         MenuBarModule::network, ItemStyle::twoLine, true},
        {"no such style", "menuBar.sensors.style", std::string("Sparkle"), MenuBarModule::sensors,
         ItemStyle::twoLine, false},
        {"a style of the wrong kind", "menuBar.memory.style", std::int64_t{3},
         MenuBarModule::memory, ItemStyle::glyphValue, true},
        {"off stored for cpu", "menuBar.cpu.enabled", false, MenuBarModule::cpu,
         ItemStyle::glyphValue, false},
        {"on stored for sensors", "menuBar.sensors.enabled", std::string("true"),
         MenuBarModule::sensors, ItemStyle::twoLine, true},
        {"garbage text for a bool reads false", "menuBar.network.enabled", std::string("abc"),
         MenuBarModule::network, ItemStyle::twoLine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<InMemoryUserDefaults>();
        store->setValue(c.key, c.stored);
        // Built after the value is stored, since loading happens here. The false flag is why the
        // battery rows expect the module to be off.
        MenuBarSettings settings(store, false);
        EXPECT_EQ(settings.style(c.module), c.style);
        EXPECT_EQ(settings.isEnabled(c.module), c.enabled);
        EXPECT_EQ(store->storedValue(c.key), c.stored);  // left as it was
    }
}

TEST_F(MenuBarSettingsTest, SettingAStyleTheModuleDoesNotSupportChangesAndWritesNothing) {
    MenuBarSettings settings(defaults, true);
    auto watcher = std::make_shared<Counter>();
    auto token = settings.observe(MenuBarSettings::Property::styles, watcher,
                                  [](Counter& c) { ++c.calls; });
    // Sensors do not offer sparkline, so the call is dropped whole: the style stays twoLine,
    // nothing is written and the watcher stays at 0. The supported glyphValue below goes through
    // all three.
    settings.setStyle(ItemStyle::sparkline, MenuBarModule::sensors);
    EXPECT_EQ(settings.style(MenuBarModule::sensors), ItemStyle::twoLine);
    EXPECT_EQ(defaults->writes(), 0);
    EXPECT_EQ(watcher->calls, 0);

    settings.setStyle(ItemStyle::glyphValue, MenuBarModule::sensors);
    EXPECT_EQ(settings.style(MenuBarModule::sensors), ItemStyle::glyphValue);
    EXPECT_EQ(defaults->string("menuBar.sensors.style"), "glyphValue");
    EXPECT_EQ(watcher->calls, 1);

    // A stored unsupported style is replaced when the user next picks one.
    defaults->setString("menuBar.battery.style", "sparkline");
    // This object loads battery as glyphValue because the stored sparkline is unsupported, but the
    // stored text stays until setStyle overwrites it.
    MenuBarSettings reloaded(defaults, true);
    reloaded.setStyle(ItemStyle::miniPie, MenuBarModule::battery);
    EXPECT_EQ(defaults->string("menuBar.battery.style"), "miniPie");
}

TEST_F(MenuBarSettingsTest, EnablingIsStoredLikeAnyValueAndReadAtTheNextLaunch) {
    MenuBarSettings settings(defaults, false);
    auto watcher = std::make_shared<Counter>();
    auto token = settings.observe(MenuBarSettings::Property::enabled, watcher,
                                  [](Counter& c) { ++c.calls; });
    settings.setEnabled(true, MenuBarModule::battery);  // no battery: stored all the same
    EXPECT_TRUE(settings.isEnabled(MenuBarModule::battery));
    EXPECT_EQ(watcher->calls, 1);
    settings.setEnabled(true, MenuBarModule::battery);
    EXPECT_EQ(watcher->calls, 1);  // unchanged: no notice
    // Two calls gave two writes but one notice: the write happens even when the value is
    // unchanged, and only the notice depends on a change.
    EXPECT_EQ(defaults->writes(), 2);

    // Without a battery the default is off, so true can only have come from the store.
    MenuBarSettings next(defaults, false);
    EXPECT_TRUE(next.isEnabled(MenuBarModule::battery));
}

TEST_F(MenuBarSettingsTest, AssigningTheSameCompactValueWritesAgainWithoutANotice) {
    MenuBarSettings settings(defaults, false);
    auto watcher = std::make_shared<Counter>();
    auto token = settings.observe(MenuBarSettings::Property::compactEnabled, watcher,
                                  [](Counter& c) { ++c.calls; });
    // Compact mode already loads as false, so this assignment changes nothing in memory, yet it
    // puts an explicit false in the store.
    settings.setCompactEnabled(false);
    EXPECT_EQ(defaults->writes(), 1);
    EXPECT_EQ(watcher->calls, 0);
    settings.setCompactEnabled(true);
    EXPECT_EQ(defaults->writes(), 2);
    EXPECT_EQ(watcher->calls, 1);
    EXPECT_EQ(defaults->storedValue("menuBar.compact.enabled"), UserDefaults::Value(true));
}

TEST_F(MenuBarSettingsTest, KeysNameTheModuleAndTheSuffix) {
    // The key text is what earlier launches saved under, so changing its format would make
    // existing settings load as defaults.
    EXPECT_EQ(MenuBarSettings::key(MenuBarModule::network, MenuBarSettings::styleSuffix),
              "menuBar.network.style");
    EXPECT_EQ(MenuBarSettings::key(MenuBarModule::battery, MenuBarSettings::enabledSuffix),
              "menuBar.battery.enabled");
}

}  // namespace
}  // namespace quillmere
