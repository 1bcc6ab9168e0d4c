/*
 * Drives OverviewConfiguration over an in-memory store to check its defaults, how it repairs
 * stored lists, and when it saves and notifies. Loading corrects the list in memory and writes
 * nothing back. Changes through setVisible, hide, setSize, move and resetToDefaults save at once
 * and fire onChange, whereas setTiles only notifies observers until save is called. Watched ties a
 * store, a configuration and two counters together, and reads the result back by building a second
 * configuration on the same store.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Pages/OverviewConfiguration.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using M = DashboardModule;
using S = TileSize;

// Fixtures write under the key the configuration itself uses, so planted bytes are what its
// constructor loads.
constexpr std::string_view key = OverviewConfiguration::storageKey;

std::vector<M> modules(const std::vector<TileConfig>& tiles) {
    std::vector<M> out;
    for (const auto& tile : tiles) {
        out.push_back(tile.module);
    }
    return out;
}

// Stores the bytes as data, not as a string, because the configuration ignores text under its key.
// This counts as one write on the store.
std::shared_ptr<InMemoryUserDefaults> storeWithBytes(std::string bytes) {
    auto store = std::make_shared<InMemoryUserDefaults>();
    store->setData(key, std::move(bytes));
    return store;
}

// Counts saves through onChange and changes through the observers.
struct Watched {
    // Shared with the configuration, so tests can inspect its writes and reloaded can read the
    // same contents. It has to be declared before config, which is built from it.
    std::shared_ptr<InMemoryUserDefaults> store;
    std::unique_ptr<OverviewConfiguration> config;
    int changes = 0;
    int notices = 0;
    // Declared last and so destroyed first, while the configuration and the counters used by the
    // callback still exist.
    ObserverToken token;

    // Both callbacks capture this, so a Watched must stay where it was built; after a move they
    // would still count into the old object. They are attached once the configuration is loaded,
    // so loading is not counted.
    explicit Watched(bool hasBattery = true, std::shared_ptr<InMemoryUserDefaults> s =
                                                 std::make_shared<InMemoryUserDefaults>())
        : store(std::move(s)), config(std::make_unique<OverviewConfiguration>(store, hasBattery)) {
        config->setOnChange([this] { ++changes; });
        token = config->observers().add(testing::whileTestRuns([this] { ++notices; }));
    }

    // Builds a fresh configuration with the same battery flag, so the result is what was stored
    // after the usual repairs on load.
    std::vector<TileConfig> reloaded() const {
        return OverviewConfiguration(store, config->hasBattery()).tiles();
    }
};

TEST(OverviewConfigurationTests, DefaultListsFollowTheBatteryFlag) {
    // Eleven tiles, of which only disk is hidden, leaving ten visible.
    const std::vector<TileConfig> withBattery = {
        {M::cpu, S::medium, true},       {M::memory, S::medium, true},
        {M::insights, S::medium, true},  {M::network, S::medium, true},
        {M::power, S::small, true},      {M::gpu, S::small, true},
        {M::sensors, S::small, true},    {M::battery, S::small, true},
        {M::processes, S::medium, true}, {M::cores, S::medium, true},
        {M::disk, S::small, false}};
    // Without a battery its tile is gone and cores takes that place, small instead of medium. Ten
    // tiles remain, nine of them visible.
    const std::vector<TileConfig> withoutBattery = {
        {M::cpu, S::medium, true},       {M::memory, S::medium, true},
        {M::insights, S::medium, true},  {M::network, S::medium, true},
        {M::power, S::small, true},      {M::gpu, S::small, true},
        {M::sensors, S::small, true},    {M::cores, S::small, true},
        {M::processes, S::medium, true}, {M::disk, S::small, false}};
    EXPECT_EQ(OverviewConfiguration::defaultTiles(true), withBattery);
    EXPECT_EQ(OverviewConfiguration::defaultTiles(false), withoutBattery);
}

TEST(OverviewConfigurationTests, FirstLaunchUsesTheDefaultsAndWritesNothing) {
    for (const bool battery : {true, false}) {
        SCOPED_TRACE(battery);
        auto store = std::make_shared<InMemoryUserDefaults>();
        OverviewConfiguration config(store, battery);
        EXPECT_EQ(config.tiles(), OverviewConfiguration::defaultTiles(battery));
        // Defaults are used without being stored, so a store without a saved list stays untouched
        // until the first change.
        EXPECT_EQ(store->writes(), 0);
    }
}

TEST(OverviewConfigurationTests, LoadRepairsWhatTheStoreHolds) {
    const auto defaultsWithBattery = OverviewConfiguration::defaultTiles(true);
    const auto defaultsWithout = OverviewConfiguration::defaultTiles(false);
    // Builds the expected list: the repaired stored tiles first, then each default tile whose
    // module is not among them, in default order. With a hidden large gpu as head and no battery,
    // this gives gpu, cpu, memory and so on to disk, without a second gpu.
    auto defaultsAfter = [](std::vector<TileConfig> head, bool battery) {
        for (const auto& tile : OverviewConfiguration::defaultTiles(battery)) {
            bool present = false;
            for (const auto& h : head)
                present = present || h.module == tile.module;
            if (!present)
                head.push_back(tile);
        }
        return head;
    };
    struct Case {
        const char* label;
        std::string bytes;
        bool battery;
        std::vector<TileConfig> expected;
    };
    // Two kinds of trouble are told apart. A well-formed list is repaired tile by tile: a size the
    // module does not allow is replaced, a later duplicate is dropped, and so is a battery tile on
    // a machine without one. A list that does not decode, because of an unknown module or size, a
    // missing field or a wrong type, is discarded whole, including its valid tiles. An empty array
    // ends up as the plain defaults.
    const Case cases[] = {
        {"one stored processes tile comes first and is repaired to medium",
         R"([{"module":"processes","size":"small","isVisible":true}])", true,
         defaultsAfter({{M::processes, S::medium, true}}, true)},
        {"battery dropped on a machine without one",
         R"([{"module":"battery","size":"large","isVisible":true},{"module":"gpu","size":"large","isVisible":false}])",
         false, defaultsAfter({{M::gpu, S::large, false}}, false)},
        {"first of a duplicate wins",
         R"([{"module":"cpu","size":"small","isVisible":false},{"module":"cpu","size":"large","isVisible":true}])",
         true, defaultsAfter({{M::cpu, S::small, false}}, true)},
        {"large cores becomes small", R"([{"module":"cores","size":"large","isVisible":true}])",
         true, defaultsAfter({{M::cores, S::small, true}}, true)},
        {"keys in any order, unknown keys ignored",
         R"([{"isVisible":false,"extra":1,"size":"medium","module":"disk"}])", true,
         defaultsAfter({{M::disk, S::medium, false}}, true)},
        {"an element without isVisible spoils the whole value",
         R"([{"module":"cpu","size":"small","isVisible":true},{"module":"gpu","size":"small"}])",
         true, defaultsWithBattery},
        {"unknown module", R"([{"module":"neural","size":"small","isVisible":true}])", false,
         defaultsWithout},
        {"unknown size", R"([{"module":"cpu","size":"huge","isVisible":true}])", true,
         defaultsWithBattery},
        {"visibility as text", R"([{"module":"cpu","size":"small","isVisible":"true"}])", true,
         defaultsWithBattery},
        {"object instead of array", R"({"module":"cpu","size":"small","isVisible":true})", true,
         defaultsWithBattery},
        {"garbage bytes", "\xff\xfe not json", true, defaultsWithBattery},
        {"empty array", "[]", false, defaultsWithout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto store = storeWithBytes(c.bytes);
        OverviewConfiguration config(store, c.battery);
        EXPECT_EQ(config.tiles(), c.expected);
        EXPECT_EQ(store->writes(), 1);  // only the fixture's own write
    }
}

TEST(OverviewConfigurationTests, TextUnderTheKeyIsNotTheStoredData) {
    auto store = std::make_shared<InMemoryUserDefaults>();
    // The text is a valid list that would put a visible disk tile first if it were read, so
    // getting the defaults shows that it was ignored.
    store->setString(key, R"([{"module":"disk","size":"small","isVisible":true}])");
    OverviewConfiguration config(store, true);
    EXPECT_EQ(config.tiles(), OverviewConfiguration::defaultTiles(true));
}

TEST(OverviewConfigurationTests, SavedBytesAreCompactJsonObjectsPerTile) {
    const auto bytes =
        OverviewConfiguration::encode({{M::cpu, S::medium, true}, {M::disk, S::small, false}});
    // The encoder returns an optional, which must hold a value before it is dereferenced below.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, R"([{"module":"cpu","size":"medium","isVisible":true},)"
                      R"({"module":"disk","size":"small","isVisible":false}])");
}

TEST(OverviewConfigurationTests, EveryUserChangeSavesOnceAndReloadsExactly) {
    struct Case {
        const char* label;
        std::function<void(OverviewConfiguration&)> change;
        // Holds only the leading modules; the rest of the list is not compared.
        std::vector<M> order;  // expected module order afterwards (empty: unchanged)
        std::function<bool(const std::vector<TileConfig>&)> check;
    };
    // Returns a default TileConfig when the module is absent, so the size or visibility checks
    // then run on default values.
    const auto tileOf = [](const std::vector<TileConfig>& tiles, M module) {
        for (const auto& t : tiles)
            if (t.module == module)
                return t;
        return TileConfig{};
    };
    // A moved tile takes the index its target had. Going forward, cpu moves from index 0 to 3, the
    // tiles between shift left, and it ends up after network. Going backward, network moves from 3
    // to 0 and ends up before cpu.
    const Case cases[] = {
        {"show the hidden disk tile",
         [](auto& c) { c.setVisible(M::disk, true); },
         {},
         [&](const auto& t) { return tileOf(t, M::disk).isVisible; }},
        {"hide memory",
         [](auto& c) { c.hide(M::memory); },
         {},
         [&](const auto& t) { return !tileOf(t, M::memory).isVisible; }},
        {"medium cores to small",
         [](auto& c) { c.setSize(S::small, M::cores); },
         {},
         [&](const auto& t) { return tileOf(t, M::cores).size == S::small; }},
        {"cpu forward onto network lands after it",
         [](auto& c) { c.move(M::cpu, M::network); },
         {M::memory, M::insights, M::network, M::cpu, M::power},
         nullptr},
        {"network backward onto cpu lands before it",
         [](auto& c) { c.move(M::network, M::cpu); },
         {M::network, M::cpu, M::memory, M::insights, M::power},
         nullptr},
        {"reset after a change",
         [](auto& c) {
             // Replacing the list makes the reset a real change. The assignment notifies but does
             // not save, so the reset accounts for the single save.
             c.setTiles({{M::disk, S::large, true}});
             c.resetToDefaults();
         },
         {},
         [](const auto& t) { return t == OverviewConfiguration::defaultTiles(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Watched w;
        c.change(*w.config);
        EXPECT_EQ(w.changes, 1);
        // At least one, not exactly one: the reset case changes the list twice and may notify for
        // each.
        EXPECT_GE(w.notices, 1);
        if (!c.order.empty()) {
            auto order = modules(w.config->tiles());
            // Cuts the list to the expected prefix; the expected orders are shorter than the
            // eleven default tiles, so this does not pad it.
            order.resize(c.order.size());
            EXPECT_EQ(order, c.order);
        }
        // The move cases pass nullptr, and calling an empty std::function would throw.
        if (c.check) {
            EXPECT_TRUE(c.check(w.config->tiles()));
        }
        EXPECT_EQ(w.reloaded(), w.config->tiles());
    }
}

TEST(OverviewConfigurationTests, ChangesThatChangeNothingNeitherSaveNorNotify) {
    struct Case {
        const char* label;
        bool battery;
        std::function<void(OverviewConfiguration&)> change;
    };
    // Some requests ask for what is already there, others cannot be carried out. A size the module
    // does not allow is ignored here rather than corrected as it is on load: cores stays medium
    // when large is asked for, while a stored large becomes small. The cases without a battery
    // name a module that has no tile.
    const Case cases[] = {
        {"show a visible tile", true, [](auto& c) { c.setVisible(M::cpu, true); }},
        {"hide a hidden tile", true, [](auto& c) { c.hide(M::disk); }},
        {"same size", true, [](auto& c) { c.setSize(S::medium, M::cpu); }},
        {"size the module does not allow", true,
         [](auto& c) { c.setSize(S::small, M::processes); }},
        {"large cores", true, [](auto& c) { c.setSize(S::large, M::cores); }},
        {"move onto itself", true, [](auto& c) { c.move(M::cpu, M::cpu); }},
        {"move a module without a tile", false, [](auto& c) { c.move(M::battery, M::cpu); }},
        {"move onto a module without a tile", false, [](auto& c) { c.move(M::cpu, M::battery); }},
        {"show a module without a tile", false, [](auto& c) { c.setVisible(M::battery, false); }},
        {"assign an equal list", true,
         [](auto& c) { c.setTiles(OverviewConfiguration::defaultTiles(true)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Watched w(c.battery);
        c.change(*w.config);
        EXPECT_EQ(w.changes, 0);
        EXPECT_EQ(w.notices, 0);
        // Watched starts from an empty store, so a single write would show up here.
        EXPECT_EQ(w.store->writes(), 0);
    }
}

TEST(OverviewConfigurationTests, AssigningTheListNotifiesButLeavesSavingToTheCaller) {
    Watched w;
    // A one-tile list is accepted as it stands; missing modules are not filled in on assignment.
    w.config->setTiles({{M::disk, S::large, true}});
    EXPECT_EQ(w.notices, 1);
    EXPECT_EQ(w.changes, 0);
    EXPECT_EQ(w.store->writes(), 0);
    w.config->save();
    EXPECT_EQ(w.changes, 1);
    // What was assigned is stored as is; the next load repairs it.
    EXPECT_EQ(OverviewConfiguration::decode(*w.store->data(key)),
              (std::vector<TileConfig>{{M::disk, S::large, true}}));
}

TEST(OverviewConfigurationTests, NeighboursWalkTheVisibleTilesOnly) {
    Watched w;
    // Leaves a gap between memory and network, so a step from either one has to pass over
    // insights.
    w.config->hide(M::insights);
    struct Case {
        M module;
        int offset;
        std::optional<M> expected;
    };
    // Steps off either end give nullopt: cpu is the first visible tile and cores the last, as only
    // the hidden disk follows it. A hidden module has no neighbours at all, which the insights and
    // disk rows check.
    const Case cases[] = {
        {M::cpu, -1, std::nullopt},  {M::cpu, +1, M::memory},      {M::memory, +1, M::network},
        {M::network, -1, M::memory}, {M::cores, +1, std::nullopt}, {M::insights, +1, std::nullopt},
        {M::disk, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)) + " " + std::to_string(c.offset));
        EXPECT_EQ(w.config->neighbour(c.module, c.offset), c.expected);
    }
}

TEST(OverviewConfigurationTests, VisibleModulesSkipHiddenTilesInOrder) {
    Watched w(false);
    // Puts the hidden disk tile at the very front, so the full list and the visible list start
    // with different modules.
    w.config->move(M::disk, M::cpu);
    w.config->hide(M::memory);
    EXPECT_EQ(w.config->visibleModules(),
              (std::vector<M>{M::cpu, M::insights, M::network, M::power, M::gpu, M::sensors,
                              M::cores, M::processes}));
    EXPECT_EQ(w.config->tiles().front().module, M::disk);
}

TEST(OverviewConfigurationTests, AllowedSizesAndAnnouncement) {
    // Insights has no small size and cores no large one, while gpu takes all three. The order
    // matters to the comparison.
    EXPECT_EQ(OverviewConfiguration::allowedSizes(M::insights),
              (std::vector<S>{S::medium, S::large}));
    EXPECT_EQ(OverviewConfiguration::allowedSizes(M::cores), (std::vector<S>{S::small, S::medium}));
    EXPECT_EQ(OverviewConfiguration::allowedSizes(M::gpu),
              (std::vector<S>{S::small, S::medium, S::large}));
    // The position is printed as passed in, so callers count from 1.
    EXPECT_EQ(OverviewConfiguration::moveAnnouncement("Memory", 3, 10),
              "Memory moved to position 3 of 10");
}

}  // namespace
}  // namespace quillmere
