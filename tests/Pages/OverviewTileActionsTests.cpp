/*
 * Checks the helpers behind a tile's actions: titles and hints, dropping a dragged tile, shifting
 * by one place and announcing a move. Each works on an OverviewConfiguration over an empty store,
 * so the default tiles apply unless a test assigns its own list. Announced positions count visible
 * tiles from 1, which is why a hidden tile can move without having a place to announce.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Pages/OverviewTileActions.h"

namespace quillmere {
namespace {

using M = DashboardModule;
using S = TileSize;
namespace Actions = OverviewTileActions;

std::vector<M> order(const OverviewConfiguration& config, std::size_t count) {
    std::vector<M> out;
    for (const auto& tile : config.tiles())
        out.push_back(tile.module);
    // The minimum keeps resize from growing the list with made-up default modules when it is
    // shorter than count.
    out.resize(std::min(count, out.size()));
    return out;
}

TEST(OverviewTileActionsTests, TitlesNameTheSectionTheTileOpens) {
    struct Case {
        M module;
        bool battery;
        std::string open;
        std::string hint;
    };
    // Cores has no page of its own and opens CPU; the name of the power page depends on the
    // battery flag.
    const Case cases[] = {
        {M::cpu, true, "Open CPU", "Opens the CPU page"},
        {M::cores, false, "Open CPU", "Opens the CPU page"},
        {M::power, true, "Open Battery & Power", "Opens the Battery & Power page"},
        {M::power, false, "Open Power", "Opens the Power page"},
        {M::insights, true, "Open Insights & Alerts", "Opens the Insights & Alerts page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        EXPECT_EQ(Actions::openTitle(c.module, c.battery), c.open);
        EXPECT_EQ(Actions::accessibilityHint(c.module, c.battery), c.hint);
    }
}

TEST(OverviewTileActionsTests, DropsMoveTheDraggedTileAndAnnounceItsPlace) {
    struct Case {
        const char* label;
        bool battery;
        M target;
        std::string payload;
        std::optional<std::string> announcement;
        std::vector<M> order;
    };
    // The payload must match the module's raw value exactly, so "cpu" works and "CPU" does not. A
    // nullopt result means nothing moved, while an empty string means the tile moved but is
    // hidden. Moving cpu onto network puts it fourth among ten visible tiles, or nine without a
    // battery.
    const Case cases[] = {
        {"cpu onto network, with a battery",
         true,
         M::network,
         "cpu",
         "CPU moved to position 4 of 10",
         {M::memory, M::insights, M::network, M::cpu}},
        {"cpu onto network, without",
         false,
         M::network,
         "cpu",
         "CPU moved to position 4 of 9",
         {M::memory, M::insights, M::network, M::cpu}},
        {"onto itself", true, M::cpu, "cpu", std::nullopt, {M::cpu, M::memory}},
        {"not a module", true, M::cpu, "CPU", std::nullopt, {M::cpu, M::memory}},
        {"empty text", true, M::cpu, "", std::nullopt, {M::cpu, M::memory}},
        {"a hidden tile moves silently", true, M::cpu, "disk", "", {M::disk, M::cpu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OverviewConfiguration config(std::make_shared<InMemoryUserDefaults>(), c.battery);
        EXPECT_EQ(Actions::drop(config, c.target, c.payload), c.announcement);
        EXPECT_EQ(order(config, c.order.size()), c.order);
    }
}

TEST(OverviewTileActionsTests, ShiftsSkipHiddenTiles) {
    // A, H (hidden), B: A rightwards gives H, B, A; B leftwards gives B, A, H.
    auto fresh = [] {
        auto config =
            std::make_unique<OverviewConfiguration>(std::make_shared<InMemoryUserDefaults>(), true);
        // The assigned list is kept as it is, so exactly these three tiles take part.
        config->setTiles(
            {{M::cpu, S::medium, true}, {M::disk, S::small, false}, {M::memory, S::medium, true}});
        return config;
    };
    auto a = fresh();
    EXPECT_TRUE(Actions::shift(*a, M::cpu, +1));
    EXPECT_EQ(order(*a, 3), (std::vector<M>{M::disk, M::memory, M::cpu}));
    auto b = fresh();
    EXPECT_TRUE(Actions::shift(*b, M::memory, -1));
    EXPECT_EQ(order(*b, 3), (std::vector<M>{M::memory, M::cpu, M::disk}));
    auto edge = fresh();
    // At the first or last visible tile, or for a hidden one, there is no neighbour to move past,
    // so the shift fails and the order must stay as it was.
    EXPECT_FALSE(Actions::shift(*edge, M::cpu, -1));
    EXPECT_FALSE(Actions::shift(*edge, M::memory, +1));
    EXPECT_FALSE(Actions::shift(*edge, M::disk, +1));
    EXPECT_EQ(order(*edge, 3), (std::vector<M>{M::cpu, M::disk, M::memory}));
}

TEST(OverviewTileActionsTests, AKeyboardMoveAnnouncesThePlaceAmongVisibleTiles) {
    OverviewConfiguration config(std::make_shared<InMemoryUserDefaults>(), true);
    // The place is worked out after the callback has run: memory goes from second to first.
    const auto text =
        Actions::announcedMove(config, M::memory, [&] { Actions::shift(config, M::memory, -1); });
    EXPECT_EQ(text, "Memory moved to position 1 of 10");
    // The callback hides the tile, which leaves no visible place to announce.
    const auto hidden = Actions::announcedMove(config, M::memory, [&] { config.hide(M::memory); });
    EXPECT_EQ(hidden, std::nullopt);
}

}  // namespace
}  // namespace quillmere
