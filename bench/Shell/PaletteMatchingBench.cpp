// The palette's work on each keystroke: fold and split the query, score it
// against every text of the whole catalog, rank, and add the typed process
// search row. The catalog is the app's own on a machine with a battery, the
// menu bar, history, the welcome opener, the updater, the user's overview
// tiles and the debug command: the largest the palette gets.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/UpdateChecking.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Shell/CommandMatcher.h"
#include "App/Shell/CommandPaletteModel.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/Shell/ShellFakes.h"

namespace quillmere {
namespace {

struct FullCatalog {
    testing::SessionFixture fixture;
    std::shared_ptr<testing::FakeMenuBar> menuBar;
    std::shared_ptr<OverviewConfiguration> overview;
    std::shared_ptr<DesktopSession> session;
    std::vector<PaletteCommand> commands;

    FullCatalog() {
        fixture.withHistory();
        fixture.services->menuBarSettings =
            std::make_shared<MenuBarSettings>(fixture.defaults, true);
        menuBar = std::make_shared<testing::FakeMenuBar>(fixture.services->menuBarSettings, true);
        fixture.services->menuBar = menuBar;
        fixture.services->showWelcome = [] {};
        fixture.services->showSelfMonitor = [] {};
        fixture.services->updates = std::make_shared<testing::FakeUpdates>();
        overview = std::make_shared<OverviewConfiguration>(fixture.defaults, true);
        session = DesktopSession::create(
            fixture.models, overview, fixture.services, true, fixture.defaults,
            FrameClock::create(fixture.harness.executor), fixture.environment());
        commands = PaletteCommand::catalog(*session, true);
    }
    ~FullCatalog() { session->tearDown(); }
};

// The prefixes a user types on the way to a few commands, one per keystroke.
std::vector<std::string> keystrokes() {
    std::vector<std::string> out;
    for (const std::string query :
         {"chart mono", "cpu style bar", "pid find", "history", "ｃｐｕ", "Stop Recording"}) {
        for (std::size_t length = 1; length <= query.size(); ++length) {
            out.push_back(query.substr(0, length));
        }
    }
    return out;
}

// One model refresh per keystroke: what the palette does as the user types.
void BM_PaletteKeystroke(benchmark::State& state) {
    FullCatalog catalog;
    auto model = CommandPaletteModel::make(catalog.commands, catalog.fixture.defaults,
                                           [](const std::string&) {});
    const std::vector<std::string> typed = keystrokes();
    std::size_t next = 0;
    for (auto _ : state) {
        model->setQuery(typed[next]);
        benchmark::DoNotOptimize(model->results().data());
        next = (next + 1) % typed.size();
    }
    state.counters["commands"] = static_cast<double>(catalog.commands.size());
}
BENCHMARK(BM_PaletteKeystroke);

// The matcher alone against the prepared catalog.
void BM_MatcherResults(benchmark::State& state) {
    FullCatalog catalog;
    const auto entries = CommandMatcher::entries(catalog.commands);
    const std::vector<std::string> typed = keystrokes();
    const std::vector<std::string> recents{"page.cpu", "menuBar.pause",
                                           "appearance.palette.monochrome"};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandMatcher::results(typed[next], entries, recents));
        next = (next + 1) % typed.size();
    }
}
BENCHMARK(BM_MatcherResults);

// Opening the palette: the catalog's texts folded and split once.
void BM_PaletteOpen(benchmark::State& state) {
    FullCatalog catalog;
    for (auto _ : state) {
        auto model = CommandPaletteModel::make(PaletteCommand::catalog(*catalog.session, true),
                                               catalog.fixture.defaults, [](const std::string&) {});
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(BM_PaletteOpen);

}  // namespace
}  // namespace quillmere
