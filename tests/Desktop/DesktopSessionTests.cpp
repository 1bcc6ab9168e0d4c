/*
 * Drives a DesktopSession through a fixture that stands in for its stored defaults, models,
 * overview, palette services and display link. Model notices mark states as changed, and a tick of
 * the link, fired by hand, carries the changes into them; visibility decides whether the link runs
 * and which sampling leases are held. The journal records each lease taken or released, and taking
 * its entries empties it, so every check sees only what happened since the last one. Tests end a
 * session with tearDown, which gives back its leases and cuts its ties to the models.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "App/Desktop/DesktopSession.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::SessionFixture;
using Strings = std::vector<std::string>;

TEST(DesktopSessionTests, RestoresTheStoredSectionWithoutWritingIt) {
    struct Case {
        std::optional<std::string> stored;
        DesktopSection expected;
    };
    // A missing or unknown value falls back to the overview, and the match is case-sensitive:
    // "Memory" is unknown where "memory" is not.
    const Case cases[] = {
        {std::nullopt, DesktopSection::overview},
        {"cores", DesktopSection::overview},
        {"Memory", DesktopSection::overview},
        {"memory", DesktopSection::memory},
        {"insights", DesktopSection::insights},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(nothing)"));
        SessionFixture f;
        if (c.stored) {
            f.defaults->setString(DesktopSession::selectionKey, *c.stored);
        }
        // Counted after the case stores its own value, so that only writes made by the session
        // itself can change the number.
        const int writes = f.defaults->writes();
        auto session = f.makeSession();
        EXPECT_EQ(session->selection(), c.expected);
        EXPECT_EQ(f.defaults->writes(), writes);
        EXPECT_TRUE(f.journal->entries.empty()) << "no lease before the window shows";
        session->tearDown();
    }
}

TEST(DesktopSessionTests, ASelectionChangePersistsCallsBackAndMovesTheLeases) {
    SessionFixture f;
    auto session = f.makeSession();
    Strings calls;
    session->onSelectionChange = [&](DesktopSection s) { calls.emplace_back(rawValue(s)); };
    session->setVisible(true);
    EXPECT_EQ(f.journal->take(), Strings{"take cpu 2"}) << "the overview's cpu tile";

    const int writes = f.defaults->writes();
    // Choosing the section already shown does nothing: no write, no callback, no lease traffic.
    session->setSelection(DesktopSection::overview);
    EXPECT_EQ(f.defaults->writes(), writes);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(f.journal->take().empty());

    session->setSelection(DesktopSection::network);
    EXPECT_EQ(f.defaults->string(DesktopSession::selectionKey), "network");
    EXPECT_EQ(calls, Strings{"network"});
    // The new lease is taken before the old one is released, so the order of the two entries
    // matters.
    EXPECT_EQ(f.journal->take(), (Strings{"take network 1", "release cpu 2"}));
    session->tearDown();
}

TEST(DesktopSessionTests, OverviewChangesAndVisibilityDriveTheLeases) {
    SessionFixture f;
    auto session = f.makeSession();
    // The change is remembered though no lease follows: showing the window then takes memory, not
    // the default cpu tile.
    f.overview->change({DashboardModule::memory});
    EXPECT_TRUE(f.journal->take().empty()) << "hidden: nothing to sample";

    session->setVisible(true);
    EXPECT_TRUE(session->windowVisible());
    EXPECT_EQ(f.journal->take(), Strings{"take memory 2"});
    // Only the difference is leased. Memory stays held, so it is neither released nor taken again.
    f.overview->change({DashboardModule::memory, DashboardModule::network});
    EXPECT_EQ(f.journal->take(), Strings{"take network 2"});
    session->setVisible(false);
    EXPECT_EQ(f.journal->take(), (Strings{"release memory 2", "release network 2"}));
    session->setVisible(false);
    EXPECT_TRUE(f.journal->take().empty());
    session->tearDown();
}

TEST(DesktopSessionTests, ShowInHistoryPicksTheFirstRangeThatHoldsTheDate) {
    struct Case {
        std::chrono::seconds ago;
        HistoryRange range;
    };
    // The age is padded by a fifth before a range is picked: 4 min is 240 s, padded to 288 s, and
    // fits in 300 s, while 251 s becomes 301.2 s and needs the next range. The limit is inclusive,
    // as 5 h padded to exactly 6 h shows, and a date in the future takes the shortest range.
    const Case cases[] = {
        {4min, HistoryRange::fiveMinutes},           // 288 s
        {4min + 11s, HistoryRange::fifteenMinutes},  // 301.2 s
        {5h, HistoryRange::sixHours},                // 21600 s exactly
        {6h, HistoryRange::day},
        {-1h, HistoryRange::fiveMinutes},            // in the future
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago.count());
        SessionFixture f;
        // Has to come before makeSession: a session made without it has a null history for its
        // whole test.
        f.withHistory();
        auto session = f.makeSession();
        ASSERT_TRUE(session->history);
        const auto date = f.now - c.ago;
        session->showInHistory(date);
        EXPECT_EQ(session->history->range(), c.range);
        EXPECT_EQ(session->history->selection(), date);
        EXPECT_EQ(session->history->processFocus(), ProcessFocus::time(date));
        EXPECT_EQ(session->selection(), DesktopSection::history);
        session->tearDown();
    }
}

TEST(DesktopSessionTests, WithoutHistoryControlHistoryNavigationOnlySwitchesTheSection) {
    SessionFixture f;
    auto session = f.makeSession();
    EXPECT_EQ(session->history, nullptr);
    EXPECT_EQ(session->insights, nullptr);
    session->showInHistory(f.now - 1h);
    EXPECT_EQ(session->selection(), DesktopSection::history);
    // Leaves the history section first; otherwise the last check would pass on what showInHistory
    // had already selected.
    session->setSelection(DesktopSection::cpu);
    session->showHistoryRange(HistoryRange::day);
    EXPECT_EQ(session->selection(), DesktopSection::history);
    session->tearDown();
}

TEST(DesktopSessionTests, ShowHistoryRangeRefocusesOnTheSelectedMoment) {
    SessionFixture f;
    f.withHistory();
    auto session = f.makeSession();
    // With no moment selected there is nothing to focus on, so the process list covers the whole
    // range.
    session->showHistoryRange(HistoryRange::sixHours);
    EXPECT_EQ(session->history->processFocus(), ProcessFocus::wholeRange());
    session->history->setSelection(f.now - 1h);
    session->showHistoryRange(HistoryRange::day);
    EXPECT_EQ(session->history->range(), HistoryRange::day);
    EXPECT_EQ(session->history->processFocus(), ProcessFocus::time(f.now - 1h));
    session->tearDown();
}

TEST(DesktopSessionTests, ShowProcessFiltersAndSelectsTheRowOnceTheTableHasIt) {
    SessionFixture f;
    auto session = f.makeSession();
    // The pid becomes the search text, and it is also kept as a pending focus because the table
    // cannot select a row it does not have yet.
    session->showProcess(123);
    EXPECT_EQ(session->processSearch(), "123");
    EXPECT_EQ(session->selection(), DesktopSection::processes);
    EXPECT_EQ(session->processTable.focusPID, 123);
    EXPECT_EQ(session->processTable.focusMisses, 1) << "the table had no rows yet";

    ProcessesPageState::Row other;
    other.id = {7, 1};
    other.pid = 7;
    ProcessesPageState::Row wanted;
    wanted.id = {123, 99};
    wanted.pid = 123;
    // An update without the wanted pid leaves the focus pending. The next one holds pid 123, so
    // its full row id is selected and the focus is used up.
    session->processTable.update({other});
    EXPECT_EQ(session->processTable.selection(), std::nullopt);
    session->processTable.update({other, wanted});
    EXPECT_EQ(session->processTable.selection(), wanted.id);
    EXPECT_EQ(session->processTable.focusPID, std::nullopt);
    session->tearDown();
}

TEST(DesktopSessionTests, PaletteOpensThroughTheServicesAndFindsProcesses) {
    SessionFixture f;
    auto session = f.makeSession();
    auto view = std::make_shared<int>(0);
    // The counter plays the view: the callback receives it by reference and adds one for each
    // palette change.
    auto token = session->observe(DesktopSession::Property::palette, view, [](int& n) { ++n; });
    session->openPalette(true);
    // The cast gives null unless the palette came from the fixture's own factory, so it also
    // proves where the palette was made.
    auto* palette = dynamic_cast<testing::FakePalette*>(session->palette().get());
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->includeDebug);
    session->findProcess("Safari");
    EXPECT_EQ(session->processSearch(), "Safari");
    EXPECT_EQ(session->selection(), DesktopSection::processes);
    session->setPalette(nullptr);
    // One change for the palette opening, one for it going away.
    EXPECT_EQ(*view, 2);

    // Without a factory, opening must leave the palette null instead of calling an empty function.
    f.services->makePalette = nullptr;
    session->openPalette(false);
    EXPECT_EQ(session->palette(), nullptr);
    token.cancel();
    session->tearDown();
}

TEST(DesktopSessionTests, AReturnToTheScreenRefreshesOnlyWhatChangedWhileHidden) {
    SessionFixture f;
    auto session = f.makeSession();
    session->setVisible(true);
    auto& link = f.links.latest();
    // Spends the refresh that the first showing asks for, so later revisions count only what
    // follows.
    ASSERT_TRUE(link.fire());
    session->setVisible(false);

    // Two different models change while the link is paused. The sensors state is fed by the
    // thermal one.
    f.notify(*f.models.memory);
    f.notify(*f.models.silicon.thermal);
    EXPECT_FALSE(link.fire()) << "a hidden window never refreshes";
    EXPECT_EQ(session->memory->revision(), 0);

    session->setVisible(true);
    ASSERT_TRUE(link.fire());
    EXPECT_EQ(session->memory->revision(), 1);
    EXPECT_EQ(session->sensors->revision(), 1);
    EXPECT_EQ(session->memory->value().unavailableReason, "reason 1");
    // States whose models stayed silent keep revision 0: showing the window again does not refresh
    // everything.
    for (std::int64_t revision :
         {session->cpu->revision(), session->network->revision(), session->battery->revision(),
          session->clusters->revision(), session->gpu->revision(), session->power->revision(),
          session->disk->revision()}) {
        EXPECT_EQ(revision, 0);
    }
    // The process feeds forget their readings unannounced while nothing
    // holds them: those two are read again on every showing, the first one
    // included.
    EXPECT_EQ(session->processes->revision(), 2);
    EXPECT_EQ(session->processList->revision(), 2);
    // With nothing left to refresh, the link pauses itself until the next change.
    EXPECT_TRUE(link.isPaused());
    session->tearDown();
}

// One reading of the process sampler: `pid` at the top of the CPU list and
// alone in the full listing.
ProcessSample processSample(std::int32_t pid) {
    // One sample serves both feeds: the top list and the full listing carry the same pid, so a
    // test can tell from either which reading it sees.
    ProcessSample sample;
    sample.top.topCPU = {ProcessUsage{pid, "worker-" + std::to_string(pid), 0.5f, 1 << 20, 0}};
    sample.top.processCount = 1;
    ProcessListing listing;
    ProcessRow row;
    row.pid = pid;
    row.start = 1;
    row.name = "worker-" + std::to_string(pid);
    listing.rows = {row};
    sample.listing = listing;
    return sample;
}

// The window read processes while it held the feeds, then let them go (it
// was hidden, or closed). Shown or opened again, it lists none of the
// processes read back then, which may have ended since: the states wait for
// a fresh reading, as a popover opened again does.
TEST(DesktopSessionTests, AWindowShownAgainWaitsForFreshProcessesInsteadOfTheKeptOnes) {
    SessionFixture f;
    auto& top = f.models.processes->feed();
    auto& list = f.models.processList->feed();
    // Stamps each reading with a higher number than the last: the first delivery uses 1 and 2, the
    // second 3 and 4.
    std::uint64_t clock = 0;
    auto deliver = [&](std::int32_t pid) {
        top.receive(ProcessesModel::Feed::Reading::value(processSample(pid), ++clock));
        list.receive(ProcessListModel::Feed::Reading::value(processSample(pid), ++clock));
    };
    auto session = f.makeSession();
    // The window's leases of the real feeds, as the app takes them.
    auto topLease = top.lease(3s);
    auto listLease = f.models.processList->lease(2s);
    session->setVisible(true);
    auto& link = f.links.latest();
    deliver(812);
    link.fire();
    // Old readings must really be there before the cases run, or finding the lists empty later
    // would prove nothing.
    ASSERT_TRUE(session->processList->value().isLoaded);
    ASSERT_EQ(session->processTable.rows().size(), 1u);
    ASSERT_TRUE(session->processes->value().has_value());

    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // Hiding keeps the session and its states; closing replaces both. The new session also gets a
    // new link, which is why the loop asks for the latest one instead of using the reference
    // above.
    const Case cases[] = {
        {"hidden and shown again", [&] { session->setVisible(false); }},
        {"closed and opened again",
         [&] {
             session->tearDown();
             session = f.makeSession();
         }},
    };
    std::int32_t pid = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        // Both leases go before either is taken again. An overlap would leave a feed held
        // throughout, and it would keep its old reading.
        topLease.release();
        listLease->release();
        topLease = top.lease(3s);
        listLease = f.models.processList->lease(2s);
        session->setVisible(true);
        f.links.latest().fire();
        EXPECT_FALSE(session->processList->value().isLoaded) << "Reading processes…";
        EXPECT_TRUE(session->processTable.rows().empty());
        EXPECT_EQ(session->processes->value(), std::nullopt);

        // The pids run 901, then 902, so neither can be mistaken for 812 or for the reading of the
        // round before.
        deliver(++pid);
        f.links.latest().fire();
        ASSERT_EQ(session->processTable.rows().size(), 1u);
        EXPECT_EQ(session->processTable.rows().front().pid, pid) << "the fresh listing";
        ASSERT_TRUE(session->processes->value().has_value());
        EXPECT_EQ(session->processes->value()->topCPU.front().pid, pid);
    }
    topLease.release();
    listLease->release();
    session->tearDown();
}

TEST(DesktopSessionTests, StatesFedByTwoModelsHearBoth) {
    SessionFixture f;
    auto session = f.makeSession();
    session->setVisible(true);
    auto& link = f.links.latest();
    link.fire();
    // One battery notice has to raise two states, since power shows the battery too.
    f.notify(*f.models.battery);
    link.fire();
    EXPECT_EQ(session->battery->revision(), 1);
    EXPECT_EQ(session->power->revision(), 1);
    EXPECT_EQ(session->power->value().battery.unavailableReason, "reason 1");
    f.notify(*f.models.disk.available);
    link.fire();
    EXPECT_EQ(session->disk->revision(), 1);
    // The fixture numbers its notices across models: the battery's was the first, so this one is
    // the second.
    EXPECT_EQ(session->disk->value().available.unavailableReason, "reason 2");
    session->tearDown();
}

TEST(DesktopSessionTests, TearDownReleasesEveryLeaseUnbindsAndDropsTheLink) {
    SessionFixture f;
    // Set before the session exists, so the first showing leases these modules. The sensors module
    // alone holds two leases, thermal and sensors.
    f.overview->modules = {DashboardModule::sensors, DashboardModule::processes};
    auto session = f.makeSession();
    session->setVisible(true);
    session->openPalette(false);
    f.journal->take();
    // The link source keeps its own pointer to the link, so this reference outlives the handle
    // that tearDown drops.
    auto& link = f.links.latest();

    session->tearDown();
    EXPECT_EQ(session->palette(), nullptr);
    EXPECT_EQ(f.journal->take(),
              (Strings{"release processes 3", "release silicon thermal 5",
                       "release silicon sensors 5"}));
    EXPECT_TRUE(link.invalidated);
    EXPECT_EQ(session->clock()->link(), nullptr);
    for (bool bound : {session->cpu->isBound(), session->memory->isBound(),
                       session->network->isBound(), session->battery->isBound(),
                       session->processes->isBound(), session->processList->isBound(),
                       session->clusters->isBound(), session->gpu->isBound(),
                       session->sensors->isBound(), session->power->isBound(),
                       session->disk->isBound()}) {
        EXPECT_FALSE(bound);
    }
    // The session is still alive here, so silence shows that tearDown ended the subscription, not
    // that the listener was destroyed.
    f.overview->change({DashboardModule::cpu});
    EXPECT_TRUE(f.journal->take().empty()) << "the overview no longer reaches the session";

    // A callback or model still holding a shared pointer to the session would keep this from
    // expiring after the reset.
    std::weak_ptr<DesktopSession> weak = session;
    session.reset();
    EXPECT_TRUE(weak.expired()) << "nothing keeps a closed session alive";
}

}  // namespace
}  // namespace quillmere
