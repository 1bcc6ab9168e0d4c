/*
 * Checks how the settings object moves values between memory and a key-value store, with an
 * in-memory store that counts its writes. Values are read from the store when the object is built;
 * a setter changes the value in memory, writes to the store and tells observers of that property
 * if the value differs. A second settings object built on the same store therefore stands in for
 * the next launch of the app. One table with a row per property drives the load and assignment
 * tests, while further tables cover unusable stored values, incomplete rule lists and the rounding
 * done by a stepper range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Foundation/StepperRange.h"
#include "Platform/RecordingSinks.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using Value = UserDefaults::Value;
using Property = AppSettings::Property;
using Keys = AppSettings::Keys;
using Kind = AlertRule::Kind;

// Seeds through the constructor and not through setValue, so writes() still stands at 0 and a test
// can assert that loading wrote nothing.
std::shared_ptr<InMemoryUserDefaults> storeWith(std::map<std::string, Value, std::less<>> values) {
    return std::make_shared<InMemoryUserDefaults>(std::move(values));
}

// Wraps the bytes so that the Value holds data and not text. The two are told apart on loading:
// the same rules JSON stored as plain text reads as the defaults.
Value data(std::string bytes) {
    return DefaultsData{std::move(bytes)};
}

// One row per property: how to assign it its default and another value, and
// how that other value is stored.
struct PropertyCase {
    const char* name;
    Property property;
    // A view, so the text behind it must outlive the static table. The store's map is keyed by
    // std::string, hence the explicit copy wherever a test seeds it.
    std::string_view key;
    // Must assign exactly what an empty store reads as, since the assignment test relies on this
    // being no change and so raising no notice.
    std::function<void(AppSettings&)> assignDefault;
    std::function<void(AppSettings&)> assignOther;
    // Has to be false for the default value; otherwise the load test would pass without the stored
    // value having been read.
    std::function<bool(const AppSettings&)> holdsOther;
    // Serves both as the seed for loading and as the exact result expected after assignOther, so
    // its type matters too: the port is an std::int64_t and the rules are data.
    Value storedOther;
};

// A new property needs a row here to be covered by the load and assignment tests. The table is
// built on the first call and shared by reference afterwards.
const std::vector<PropertyCase>& propertyCases() {
    // Static because the captureless lambdas below use it after this function has returned. It
    // holds one rule of each kind in the default order, so loading gives it back unchanged; a
    // shorter list would be filled up with defaults and holdsOther would fail on reload.
    static const std::vector<AlertRule> otherRules = {
        {Kind::cpuAbove, false, 0.75, 60},
        {Kind::memoryPressure, true, 2, 30},
        {Kind::batteryBelow, true, 0.1, 0},
    };
    static const std::vector<PropertyCase> cases = {
        {"showInDock", Property::showInDock, Keys::showInDock,
         [](AppSettings& s) { s.setShowInDock(false); }, [](AppSettings& s) { s.setShowInDock(true); },
         [](const AppSettings& s) { return s.showInDock(); }, Value(true)},
        {"density", Property::density, Keys::density,
         [](AppSettings& s) { s.setDensity(Theme::Density::comfortable); },
         [](AppSettings& s) { s.setDensity(Theme::Density::compact); },
         [](const AppSettings& s) { return s.density() == Theme::Density::compact; },
         Value(std::string("compact"))},
        {"chartPalette", Property::chartPalette, Keys::chartPalette,
         [](AppSettings& s) { s.setChartPalette(Theme::ChartPalette::standard); },
         [](AppSettings& s) { s.setChartPalette(Theme::ChartPalette::colorBlindSafe); },
         [](const AppSettings& s) { return s.chartPalette() == Theme::ChartPalette::colorBlindSafe; },
         Value(std::string("colorBlindSafe"))},
        {"historyEnabled", Property::historyEnabled, Keys::historyEnabled,
         [](AppSettings& s) { s.setHistoryEnabled(false); },
         [](AppSettings& s) { s.setHistoryEnabled(true); },
         [](const AppSettings& s) { return s.historyEnabled(); }, Value(true)},
        {"historyProcesses", Property::historyProcesses, Keys::historyProcesses,
         [](AppSettings& s) { s.setHistoryProcesses(false); },
         [](AppSettings& s) { s.setHistoryProcesses(true); },
         [](const AppSettings& s) { return s.historyProcesses(); }, Value(true)},
        {"insightsInBackground", Property::insightsInBackground, Keys::insightsInBackground,
         [](AppSettings& s) { s.setInsightsInBackground(false); },
         [](AppSettings& s) { s.setInsightsInBackground(true); },
         [](const AppSettings& s) { return s.insightsInBackground(); }, Value(true)},
        {"insightNotifications", Property::insightNotifications, Keys::insightNotifications,
         [](AppSettings& s) { s.setInsightNotifications(false); },
         [](AppSettings& s) { s.setInsightNotifications(true); },
         [](const AppSettings& s) { return s.insightNotifications(); }, Value(true)},
        {"alertRules", Property::alertRules, Keys::alertRules,
         [](AppSettings& s) { s.setAlertRules(AlertRule::defaults()); },
         [](AppSettings& s) { s.setAlertRules(otherRules); },
         [](const AppSettings& s) { return s.alertRules() == otherRules; },
         data(encodeAlertRules(otherRules))},
        {"endpointEnabled", Property::endpointEnabled, Keys::endpointEnabled,
         [](AppSettings& s) { s.setEndpointEnabled(false); },
         [](AppSettings& s) { s.setEndpointEnabled(true); },
         [](const AppSettings& s) { return s.endpointEnabled(); }, Value(true)},
        {"endpointPort", Property::endpointPort, Keys::endpointPort,
         [](AppSettings& s) { s.setEndpointPort(9273); },
         [](AppSettings& s) { s.setEndpointPort(8080); },
         [](const AppSettings& s) { return s.endpointPort() == 8080; }, Value(std::int64_t{8080})},
        {"welcomeShown", Property::welcomeShown, Keys::welcomeShown,
         [](AppSettings& s) { s.setWelcomeShown(false); },
         [](AppSettings& s) { s.setWelcomeShown(true); },
         [](const AppSettings& s) { return s.welcomeShown(); }, Value(true)},
    };
    return cases;
}

TEST(AppSettingsTests, AnEmptyStoreGivesTheDefaultsAndIsNotWritten) {
    auto store = storeWith({});
    const AppSettings settings(store);
    EXPECT_FALSE(settings.showInDock());
    EXPECT_EQ(settings.density(), Theme::Density::comfortable);
    EXPECT_EQ(settings.chartPalette(), Theme::ChartPalette::standard);
    EXPECT_FALSE(settings.historyEnabled());
    EXPECT_FALSE(settings.historyProcesses());
    EXPECT_FALSE(settings.insightsInBackground());
    EXPECT_FALSE(settings.insightNotifications());
    EXPECT_EQ(settings.alertRules(), AlertRule::defaults());
    EXPECT_FALSE(settings.endpointEnabled());
    EXPECT_EQ(settings.endpointPort(), 9273);
    EXPECT_FALSE(settings.welcomeShown());
    // Compares the shared pointers, not their contents: the settings hand back the very store they
    // were given.
    EXPECT_EQ(settings.defaults(), store);
    EXPECT_EQ(store->writes(), 0);
}

// Each row gets a fresh store holding just its own key. The predicate must hold both before and
// after the key is removed, which shows that getters answer from memory and do not go back to the
// store.
TEST(AppSettingsTests, StoredValuesAreReadOnceAtConstruction) {
    for (const auto& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        auto store = storeWith({{std::string(c.key), c.storedOther}});
        const AppSettings settings(store);
        EXPECT_TRUE(c.holdsOther(settings));
        store->removeValue(c.key);  // a later change of the store is not seen
        EXPECT_TRUE(c.holdsOther(settings));
    }
}

TEST(AppSettingsTests, UnusableStoredValuesFallBackAndStayAsTheyAre) {
    const struct {
        const char* name;
        std::string_view key;
        Value stored;
        // Gives the expected reading, which is not the default in each row: 1024 and 65535 are the
        // accepted ends of the port range, and the text "8080" reads as 8080, while 1023 and 65536
        // fall back to 9273.
        std::function<bool(const AppSettings&)> readsAsDefault;
    } cases[] = {
        {"port 1023", Keys::endpointPort, std::int64_t{1023},
         [](const AppSettings& s) { return s.endpointPort() == 9273; }},
        {"port 1024", Keys::endpointPort, std::int64_t{1024},
         [](const AppSettings& s) { return s.endpointPort() == 1024; }},
        {"port 65535", Keys::endpointPort, std::int64_t{65535},
         [](const AppSettings& s) { return s.endpointPort() == 65535; }},
        {"port 65536", Keys::endpointPort, std::int64_t{65536},
         [](const AppSettings& s) { return s.endpointPort() == 9273; }},
        {"negative port", Keys::endpointPort, std::int64_t{-8080},
         [](const AppSettings& s) { return s.endpointPort() == 9273; }},
        {"port as text", Keys::endpointPort, std::string("8080"),
         [](const AppSettings& s) { return s.endpointPort() == 8080; }},
        {"port as words", Keys::endpointPort, std::string("eighty"),
         [](const AppSettings& s) { return s.endpointPort() == 9273; }},
        {"Compact with a capital", Keys::density, std::string("Compact"),
         [](const AppSettings& s) { return s.density() == Theme::Density::comfortable; }},
        {"density not text", Keys::density, true,
         [](const AppSettings& s) { return s.density() == Theme::Density::comfortable; }},
        {"palette unknown", Keys::chartPalette, std::string("rainbow"),
         [](const AppSettings& s) { return s.chartPalette() == Theme::ChartPalette::standard; }},
        {"palette monochrome", Keys::chartPalette, std::string("monochrome"),
         [](const AppSettings& s) { return s.chartPalette() == Theme::ChartPalette::monochrome; }},
        {"a boolean as abc", Keys::historyEnabled, std::string("abc"),
         [](const AppSettings& s) { return !s.historyEnabled(); }},
        {"a boolean as text true", Keys::historyEnabled, std::string("true"),
         [](const AppSettings& s) { return s.historyEnabled(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = storeWith({{std::string(c.key), c.stored}});
        const AppSettings settings(store);
        EXPECT_TRUE(c.readsAsDefault(settings));
        // The comparison covers type as well as content, so a port stored as the text "8080" must
        // remain text and not be rewritten as a number after it was understood.
        EXPECT_EQ(store->storedValue(c.key), c.stored);
        EXPECT_EQ(store->writes(), 0);
    }
}

// A readable list is merged into the defaults kind by kind, but one bad element discards the whole
// list. A lone disabled memoryPressure rule replaces defaults[1] and leaves the other two as they
// were; the same rule followed by an unknown diskFull rule yields plain defaults.
TEST(AppSettingsTests, StoredRulesAreMadeWholeOnePerKindInTheDefaultOrder) {
    const auto defaults = AlertRule::defaults();
    const AlertRule disabledPressure{Kind::memoryPressure, false, 1, 45};
    const struct {
        const char* name;
        // No value means the key is absent from the store, which is a different case from a stored
        // empty array even though both lead to the defaults.
        std::optional<Value> stored;
        std::vector<AlertRule> expected;
    } cases[] = {
        {"nothing stored", std::nullopt, defaults},
        {"only a disabled memory-pressure rule",
         data(R"([{"kind":"memoryPressure","isEnabled":false,"threshold":1,"duration":45}])"),
         {defaults[0], disabledPressure, defaults[2]}},
        {"out of order, two of a kind: the first wins",
         data(R"([{"kind":"batteryBelow","isEnabled":false,"threshold":0.2,"duration":5},)"
              R"({"kind":"cpuAbove","isEnabled":true,"threshold":0.5,"duration":10},)"
              R"({"kind":"cpuAbove","isEnabled":false,"threshold":0.6,"duration":20}])"),
         {{Kind::cpuAbove, true, 0.5, 10}, defaults[1], {Kind::batteryBelow, false, 0.2, 5}}},
        {"an unknown kind spoils the list",
         data(R"([{"kind":"memoryPressure","isEnabled":false,"threshold":1,"duration":45},)"
              R"({"kind":"diskFull","isEnabled":true,"threshold":1,"duration":1}])"),
         defaults},
        {"a missing key spoils the list",
         data(R"([{"kind":"memoryPressure","isEnabled":false,"threshold":1}])"), defaults},
        {"a wrong type spoils the list",
         data(R"([{"kind":"memoryPressure","isEnabled":"no","threshold":1,"duration":45}])"),
         defaults},
        {"malformed JSON", data(R"([{"kind":)"), defaults},
        {"not an array", data(R"({"kind":"memoryPressure"})"), defaults},
        {"an empty array", data("[]"), defaults},
        {"text rather than data",
         Value(std::string(
             R"([{"kind":"memoryPressure","isEnabled":false,"threshold":1,"duration":45}])")),
         defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = storeWith({});
        if (c.stored) {
            store->setValue(Keys::alertRules, *c.stored);
        }
        // The static loader and the constructor are both checked, so they cannot drift apart in
        // how they repair a list.
        EXPECT_EQ(AppSettings::loadAlertRules(*store), c.expected);
        EXPECT_EQ(AppSettings(store).alertRules(), c.expected);
    }
}

// Observers are attached to all the properties in the table, not just the one assigned, so that a
// notice sent for the wrong property is caught too.
TEST(AppSettingsTests, EveryAssignmentIsWrittenThroughAndOnlyAChangeIsTold) {
    for (const auto& c : propertyCases()) {
        SCOPED_TRACE(c.name);
        auto store = storeWith({});
        AppSettings settings(store);
        // A key appears only when a callback runs, so an empty map means that no observer at all
        // was called.
        std::map<Property, int> notices;
        std::vector<ObserverToken> tokens;
        for (const auto& other : propertyCases()) {
            tokens.push_back(settings.observe(other.property, testing::whileTestRuns([&notices, p = other.property] {
                ++notices[p];
            })));
        }

        c.assignDefault(settings);
        EXPECT_TRUE(notices.empty()) << "an equal value tells nobody";
        EXPECT_EQ(store->writes(), 1) << "but is written again";
        EXPECT_TRUE(store->storedValue(c.key).has_value());

        c.assignOther(settings);
        EXPECT_TRUE(c.holdsOther(settings));
        // Comparing the whole map demands one notice for this property and none for another;
        // checking only its own count would miss a stray one.
        EXPECT_EQ(notices, (std::map<Property, int>{{c.property, 1}}));
        EXPECT_EQ(store->storedValue(c.key), c.storedOther);
        EXPECT_EQ(store->writes(), 2);

        // Repeating the same value brings the writes to 3 while the notices stay at 1: writing
        // happens on each assignment, telling only on a change.
        c.assignOther(settings);
        EXPECT_EQ(notices[c.property], 1);
        EXPECT_EQ(store->writes(), 3);

        // What was written is what the next launch reads.
        EXPECT_TRUE(c.holdsOther(AppSettings(store)));
    }
}

// The range is applied on loading, not in the setter. Port 80 is held and stored as given, but a
// new settings object finds it below 1024 and reads 9273.
TEST(AppSettingsTests, AnyPortMayBeAssignedButTheNextLaunchReadsOnlyAUsableOne) {
    auto store = storeWith({});
    AppSettings settings(store);
    settings.setEndpointPort(80);
    EXPECT_EQ(settings.endpointPort(), 80);
    EXPECT_EQ(store->storedValue(Keys::endpointPort), Value(std::int64_t{80}));
    EXPECT_EQ(AppSettings(store).endpointPort(), 9273);
}

TEST(AppSettingsTests, RulesThatCannotBeEncodedAreKeptInMemoryButNotStored) {
    auto store = storeWith({});
    AppSettings settings(store);
    // Puts a good list in the store first, so the later comparison can tell "left alone" from
    // "never written" or "removed".
    settings.setAlertRules(AlertRule::defaults());
    const auto stored = store->storedValue(Keys::alertRules);
    int notices = 0;
    auto token = settings.observe(Property::alertRules, testing::whileTestRuns([&] { ++notices; }));

    std::vector<AlertRule> rules = AlertRule::defaults();
    // JSON has no number form for NaN, which is what makes this list impossible to encode.
    rules[0].threshold = std::numeric_limits<double>::quiet_NaN();
    LogCapture log;
    settings.setAlertRules(rules);
    // NaN is not equal to itself, so comparing the lists with == would fail even if the rule had
    // been kept.
    EXPECT_TRUE(std::isnan(settings.alertRules()[0].threshold));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(store->storedValue(Keys::alertRules), stored) << "the last good list stays stored";
    // A change that is not kept says so.
    EXPECT_TRUE(log.contains(LogLevel::error, "Alert rules not saved: <private>"))
        << ::testing::PrintToString(log.messages("settings"));
}

// What a stepper takes from outside: a finite value, brought into its range
// and onto its grid; anything else is refused.
TEST(StepperRangeTests, AValueFromOutsideIsTakenOnlyWhenFiniteAndLandsOnTheGrid) {
    // The steps are 50, 55, and so on up to 100. So 87 goes to 85, being 2 away from it and 3 from
    // 90, and 92.5 lies exactly between 90 and 95 and goes up.
    const StepperRange percent{50, 100, 5};
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double wanted;
        // No value means refused, which differs from being clamped: 250 is finite and becomes 100,
        // but infinity is not turned into the maximum.
        std::optional<double> accepted;
    } cases[] = {
        {"on the grid", 85, 85},
        {"a hair off the grid", 70.000001, 70},
        {"between two steps, nearer the lower", 87, 85},
        {"halfway between two steps goes up", 92.5, 95},
        {"below the range", 12, 50},
        {"above the range", 250, 100},
        {"the maximum", 100, 100},
        {"not a number", nan, std::nullopt},
        {"infinity", infinity, std::nullopt},
        {"minus infinity", -infinity, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percent.accepted(c.wanted), c.accepted);
    }
}

TEST(AppSettingsTests, ObserversOfOneSettingHearOnlyItAndCanBeCancelled) {
    auto settings = std::make_shared<AppSettings>(storeWith({}));
    struct Page {
        int refreshes = 0;
    };
    auto page = std::make_shared<Page>();
    // The page is passed as the observer's owner and reaches the callback as a reference.
    // Capturing the shared pointer in the lambda instead would keep the page alive and defeat the
    // last part of this test.
    auto token = settings->observe(Property::density, page, [](Page& p) { ++p.refreshes; });
    settings->setChartPalette(Theme::ChartPalette::monochrome);
    settings->setDensity(Theme::Density::compact);
    EXPECT_EQ(page->refreshes, 1);
    token.cancel();
    // Going from compact back to comfortable is a real change, so the unchanged count is due to
    // the cancel and not to an equal value.
    settings->setDensity(Theme::Density::comfortable);
    EXPECT_EQ(page->refreshes, 1);

    // A page that is gone is not called, even without a cancel.
    auto gone = settings->observe(Property::density, page, [](Page& p) { ++p.refreshes; });
    page.reset();
    // Again a real change, from comfortable to compact, so an observer still attached to a living
    // page would be called here.
    settings->setDensity(Theme::Density::compact);
}

}  // namespace
}  // namespace quillmere
