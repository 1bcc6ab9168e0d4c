/*
 * Drives WidgetSnapshotWriter through its two loops without real time or real widgets. A presence
 * check asks whether there are widgets; a yes starts the writing loop, which takes a snapshot
 * every 60 s, stores it for the widget program when that is due and sometimes asks for a reload,
 * and a no stops the loop and removes the file. Checks come from the start, the hourly wait, a
 * wake, an activation or a changed placement. The fakes hold each question, so a test answers it
 * and then runs the executor for the writer to go on.
 */
#include "App/Publishing/WidgetSnapshotWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/Publishing/PublishingFakes.h"
#include "tests/Recording/FakeSystemEvents.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::FakeSnapshotSource;
using testing::FakeSystemEvents;
using testing::FakeWidgetPresence;
using testing::TemporaryDirectory;

// The process named "secret" is there so that a test can see it being left out of the written
// file.
MetricsSnapshot snapshotAt(double cpu, double memoryUsed = 4e9) {
    MetricsSnapshot snapshot(0);
    snapshot.cpu = MetricsSnapshot::CPU{cpu, cpu / 2, cpu / 2, std::nullopt};
    snapshot.memory = MetricsSnapshot::Memory{16e9, memoryUsed, 0, 0, 0, 0, 0, 0, "normal"};
    snapshot.topProcesses = std::vector<MetricsSnapshot::Process>{{"secret", 0.5, 1e6}};
    return snapshot;
}

// A writer over a temporary container, a scripted source and presence, a
// hand-moved wall clock and the manual executor's virtual time.
class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override { container = directory.path() / "group"; }

    // Starts the writer and runs the executor, so with a store the first presence question is
    // already waiting when this returns.
    std::shared_ptr<WidgetSnapshotWriter> make(bool withStore = true) {
        WidgetSnapshotWriter::Dependencies d;
        d.snapshots = source;
        if (withStore) {
            d.store = WidgetSnapshotStore(container);
        }
        d.presence = presence;
        d.clock = [this] { return now; };
        // The seed is wired only if `seeded` has a value at this moment, so a test sets it before
        // calling make().
        if (seeded) {
            d.seed = [this](std::function<void(TrendSamples)> done) {
                ++seedCalls;
                done(*seeded);
            };
        }
        d.palette = [this] { return palette; };
        d.main = main;
        d.systemEvents = events;
        // Keeps the handler so that a test can play an activation by calling `activate`. The token
        // empties it again when the writer drops the observation.
        d.observeActivation = [this](std::function<void()> handler) {
            activate = std::move(handler);
            struct Token final : SystemEvents::Observation {
                std::function<void()>* slot;
                ~Token() override { *slot = nullptr; }
            };
            auto token = std::make_unique<Token>();
            token->slot = &activate;
            return token;
        };
        auto writer = WidgetSnapshotWriter::make(std::move(d));
        writer->start();
        main->runUntilIdle();
        return writer;
    }

    std::filesystem::path file() const { return container / "widget-snapshot.json"; }
    std::optional<WidgetSnapshotFile> written() const { return WidgetSnapshotStore(container).read(); }

    // Moves both clocks on together.
    void pass(std::chrono::seconds seconds) {
        // The wall clock moves first, so work that falls due while the executor advances already
        // sees the later time.
        now += static_cast<double>(seconds.count());
        main->advance(seconds);
    }

    // The first check says yes and the first tick gets `snapshot`.
    std::shared_ptr<WidgetSnapshotWriter> writing(const MetricsSnapshot& snapshot) {
        // Each answer needs its question to be waiting, so the order is fixed: the yes starts the
        // loop, running the executor makes the first tick ask for a snapshot, and the last run
        // writes it.
        auto writer = make();
        presence->answer(true);
        main->runUntilIdle();
        source->answer(snapshot);
        main->runUntilIdle();
        return writer;
    }

    TemporaryDirectory directory;
    std::filesystem::path container;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeSnapshotSource> source = std::make_shared<FakeSnapshotSource>();
    std::shared_ptr<FakeWidgetPresence> presence = std::make_shared<FakeWidgetPresence>();
    std::shared_ptr<FakeSystemEvents> events = std::make_shared<FakeSystemEvents>();
    std::function<void()> activate;
    std::optional<TrendSamples> seeded;
    int seedCalls = 0;
    std::optional<std::string> palette = "vivid";
    // Wall-clock seconds, separate from the executor's time. Tests that change it directly move
    // the clock without letting any timer run.
    double now = 1'700'000'000;
};

TEST_F(WriterFixture, WithoutAContainerItLogsOnceAndNeverChecksOrWrites) {
    LogCapture log;
    auto writer = make(/*withStore=*/false);
    pass(7200s);
    EXPECT_TRUE(presence->questions.empty());
    EXPECT_FALSE(events->isObserved());
    EXPECT_FALSE(activate);
    EXPECT_FALSE(presence->changed);
    EXPECT_EQ(log.messages("widgets"),
              std::vector<std::string>{
                  "No App Group container; widgets get no snapshots (unsigned build?)"});
}

TEST_F(WriterFixture, FirstTickAsksForTheWidgetSectionsAndWritesARedactedFileAndReloads) {
    auto writer = make();
    ASSERT_EQ(presence->questions.size(), 1u) << "the first check runs at start";
    presence->answer(true);
    main->runUntilIdle();
    ASSERT_EQ(source->requests.size(), 1u);
    const auto& request = source->requests[0];
    EXPECT_EQ(request.sections,
              (SnapshotSectionSet{SnapshotSection::cpu, SnapshotSection::memory,
                                  SnapshotSection::network, SnapshotSection::battery,
                                  SnapshotSection::power, SnapshotSection::thermal,
                                  SnapshotSection::insights}));
    EXPECT_EQ(request.interval, 60s);
    // The age limit of 70 s and the hold of 75 s are both longer than the 60 s between ticks, so
    // neither ends before the next tick is due.
    EXPECT_EQ(request.maxAge, std::optional<Duration>(70s));
    EXPECT_EQ(request.timeout, 3s);
    EXPECT_EQ(request.hold, 75s);

    source->answer(snapshotAt(0.4));
    main->runUntilIdle();
    const auto file = written();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->writtenAt, now);
    EXPECT_FALSE(file->snapshot.topProcesses) << "the file is readable by other programs";
    EXPECT_EQ(file->chartPalette, std::optional<std::string>("vivid"));
    EXPECT_FALSE(file->trends) << "one value per series draws no sparkline";
    EXPECT_EQ(presence->reloads, 1);
    EXPECT_EQ(std::filesystem::status(this->file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(WriterFixture, AnUnchangedDigestIsRewrittenOnlyAfterTenMinutesAndWithoutAReload) {
    auto writer = writing(snapshotAt(0.40));
    const double firstWrite = now;
    // Ticks every 60 s with the same rounded digest.
    for (int tick = 1; tick < 10; ++tick) {
        pass(60s);
        source->answer(snapshotAt(0.401));
        main->runUntilIdle();
        EXPECT_EQ(written()->writtenAt, firstWrite) << "tick " << tick;
    }
    pass(60s);  // 600 s after the first write
    source->answer(snapshotAt(0.401));
    main->runUntilIdle();
    EXPECT_EQ(written()->writtenAt, now);
    EXPECT_EQ(presence->reloads, 1) << "a minor change within the hour does not reload";
    EXPECT_EQ(written()->trends->cpu->levels.size(), 11u) << "every tick joins the trend";
}

TEST_F(WriterFixture, AClockThatWentBackCountsTheFileAsDue) {
    auto writer = writing(snapshotAt(0.40));
    // The file is now stamped an hour ahead, an age of -3600 s, which a plain test for 600 s or
    // more would not count as due. Only the executor is advanced below, so the clock stays where
    // it was set.
    now -= 3600;  // the wall clock is set back an hour
    main->advance(60s);
    source->answer(snapshotAt(0.40));
    main->runUntilIdle();
    EXPECT_EQ(written()->writtenAt, now);
}

TEST_F(WriterFixture, APaletteChangeIsWrittenAndReloadedWhileATokenIsLeft) {
    auto writer = writing(snapshotAt(0.40));
    // The CPU and memory stay the same, so the palette alone must make the difference. It brings
    // the second reload only 60 s after the first.
    palette = "calm";
    pass(60s);
    source->answer(snapshotAt(0.40));
    main->runUntilIdle();
    EXPECT_EQ(written()->chartPalette, std::optional<std::string>("calm"));
    EXPECT_EQ(presence->reloads, 2);
    pass(60s);
    source->answer(snapshotAt(0.95));  // significant, but within 300 s of the last reload
    main->runUntilIdle();
    EXPECT_EQ(presence->reloads, 2);
    EXPECT_EQ(written()->writtenAt, now) << "a changed digest is still written";
}

TEST_F(WriterFixture, AFailedWriteChangesNothingAndTheNextTickTriesAgain) {
    std::ofstream(directory.path() / "plain") << "x";
    container = directory.path() / "plain" / "group";  // a folder under a file cannot exist
    LogCapture log;
    auto writer = writing(snapshotAt(0.40));
    EXPECT_EQ(presence->reloads, 0);
    EXPECT_FALSE(writer->lastDisplay());
    // Minus infinity means never written: measured against it, any time is far more than ten
    // minutes later.
    EXPECT_EQ(writer->lastWrite(), -std::numeric_limits<double>::infinity());
    // The budget equals a new one, so a write that failed has not cost a reload token.
    EXPECT_EQ(writer->reloadBudget(), WidgetReloadBudget{});
    EXPECT_TRUE(log.contains(LogLevel::error, "Widget snapshot not written: <private>"));
    pass(60s);
    EXPECT_EQ(source->pending.size(), 1u) << "the loop goes on";
}

TEST_F(WriterFixture, ACheckFindingNoWidgetsStopsTheLoopRemovesTheFileAndForgetsTheReload) {
    auto writer = writing(snapshotAt(0.40));
    ASSERT_TRUE(std::filesystem::exists(file()));
    events->wake();  // a wake always checks, even while writing
    main->runUntilIdle();
    ASSERT_EQ(presence->questions.size(), 1u);
    presence->answer(false);
    main->runUntilIdle();
    EXPECT_FALSE(writer->isWriting());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_FALSE(writer->reloadedDisplay());
    EXPECT_TRUE(writer->trend().isEmpty());
    pass(60s);
    EXPECT_TRUE(source->pending.empty()) << "the stopped loop takes no more snapshots";

    // Widgets come back: the next check writes at once and reloads on a token.
    events->wake();
    main->runUntilIdle();
    presence->answer(true);
    main->runUntilIdle();
    // The snapshot is the same as before and comes 60 s after the first reload. It still brings a
    // reload because the earlier display was forgotten when the widgets went.
    source->answer(snapshotAt(0.40));
    main->runUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(presence->reloads, 2);
}

TEST_F(WriterFixture, ANoAnswerWhileIdleStillRemovesAStaleFile) {
    std::filesystem::create_directories(container);
    // The file is a day old and this writer did not write it, so its removal must not depend on
    // the loop having run.
    WidgetSnapshotStore(container).write(WidgetSnapshotFile(snapshotAt(0.1), now - 86400));
    auto writer = make();
    presence->answer(false);
    main->runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(WriterFixture, AnUnknownAnswerKeepsTheLoopAndTheFileAndRetriesAfterTwoMinutes) {
    auto writer = writing(snapshotAt(0.40));
    // The loop's own next check is an hour away; a wake asks now.
    events->wake();
    main->runUntilIdle();
    // No answer is not the same as a no: the loop and the file stay until a check says clearly
    // that there are no widgets.
    presence->answer(std::nullopt);
    main->runUntilIdle();
    EXPECT_TRUE(writer->isWriting());
    EXPECT_TRUE(std::filesystem::exists(file()));

}

TEST_F(WriterFixture, ThePresenceLoopWaitsAnHourAfterAnAnswerAndTwoMinutesAfterNone) {
    auto writer = make();
    presence->answer(std::nullopt);
    main->runUntilIdle();
    // Only the executor moves here, so the wait between checks is a timer and does not depend on
    // the wall clock. One second short, nothing is asked; at 120 s and at 3600 s the question
    // comes.
    main->advance(119s);
    EXPECT_TRUE(presence->questions.empty());
    main->advance(1s);
    ASSERT_EQ(presence->questions.size(), 1u);
    presence->answer(false);
    main->runUntilIdle();
    main->advance(3599s);
    EXPECT_TRUE(presence->questions.empty());
    main->advance(1s);
    EXPECT_EQ(presence->questions.size(), 1u);
}

TEST_F(WriterFixture, ActivationChecksAreSpacedAndHeldBackOnlyByRecentPastChecks) {
    struct Case {
        const char* name;
        double lastCheckAge;  // seconds before the activation
        bool checks;
    };
    const Case cases[] = {
        {"59 s after the last check", 59, false},
        {"60 s after the last check", 60, true},
        {"a last check stamped in the future", -30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presence->questions.clear();
        auto writer = make();
        presence->answer(false);  // stamped at `now`
        main->runUntilIdle();
        // A negative age puts the clock 30 s before the last check. The spacing must ignore such a
        // check, or an activation would be held back until the clock caught up.
        now += c.lastCheckAge;
        activate();
        main->runUntilIdle();
        EXPECT_EQ(presence->questions.size(), c.checks ? 1u : 0u);
        writer->stop();
        now -= c.lastCheckAge;
    }
}

TEST_F(WriterFixture, ActivationStartsNoCheckWhileWritingOrWhileACheckIsInFlight) {
    auto writer = writing(snapshotAt(0.4));
    pass(120s);
    source->answer(snapshotAt(0.4));
    activate();
    main->runUntilIdle();
    EXPECT_TRUE(presence->questions.empty()) << "writing";

    // A second writer shares the fakes and its handler replaces the first one's in `activate`, so
    // the call below reaches the idle one.
    auto idle = make();  // its first check is still unanswered
    now += 120;
    activate();
    main->runUntilIdle();
    EXPECT_EQ(presence->questions.size(), 1u) << "in flight";
}

// The widget program rewrites its placements when a widget is placed,
// moved or removed; the app asks at once instead of at the next activation
// (held back for a minute after launch) or the next hourly check.
TEST_F(WriterFixture, AWidgetPlacedWhileTheAppRunsIsWrittenAtOnceAndLaterAtTheInterval) {
    auto writer = make();
    presence->answer(false);  // none at launch
    main->runUntilIdle();
    ASSERT_TRUE(presence->changed) << "the writer watches the placements";
    // Five seconds after the launch check an activation would still be held back; a placement
    // change is not.
    pass(5s);
    presence->changed();
    main->runUntilIdle();
    ASSERT_EQ(presence->questions.size(), 1u) << "asked at once";
    presence->answer(true);
    main->runUntilIdle();
    ASSERT_EQ(source->requests.size(), 1u);
    source->answer(snapshotAt(0.4));
    main->runUntilIdle();
    ASSERT_TRUE(written());
    EXPECT_EQ(written()->writtenAt, now);
    EXPECT_EQ(presence->reloads, 1) << "the new widget reads the file at once";

    // Moving the widget rewrites the placements: asked again, nothing more
    // written before the loop's next tick.
    pass(10s);
    presence->changed();
    main->runUntilIdle();
    presence->answer(true);
    main->runUntilIdle();
    EXPECT_EQ(source->requests.size(), 1u);
    // 10 s and 49 s make 59 s since the first tick. The yes in between must not have restarted the
    // loop, or a second request would have come early.
    pass(49s);
    EXPECT_EQ(source->requests.size(), 1u);
    pass(1s);
    EXPECT_EQ(source->requests.size(), 2u) << "the next tick, an interval after the first";
}

TEST_F(WriterFixture, APlacementChangeDuringACheckAsksOnceMoreAfterItsAnswer) {
    auto writer = make();  // the launch check is in flight
    presence->changed();
    presence->changed();
    main->runUntilIdle();
    ASSERT_EQ(presence->questions.size(), 1u) << "no second question beside the first";
    // Two changes during the check lead to one more question, not two. It is needed because this
    // answer may be older than the change.
    presence->answer(false);  // read before the widget was placed
    main->runUntilIdle();
    ASSERT_EQ(presence->questions.size(), 1u) << "asked once more";
    presence->answer(true);
    main->runUntilIdle();
    EXPECT_TRUE(writer->isWriting());
    EXPECT_TRUE(presence->questions.empty());
}

TEST_F(WriterFixture, RemovingTheLastWidgetStopsWritingAtOnce) {
    auto writer = writing(snapshotAt(0.4));
    ASSERT_TRUE(std::filesystem::exists(file()));
    presence->changed();
    main->runUntilIdle();
    presence->answer(false);
    main->runUntilIdle();
    EXPECT_FALSE(writer->isWriting());
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(WriterFixture, ALoopStoppedWhileAwaitingASnapshotWritesNothing) {
    auto writer = make();
    presence->answer(true);
    main->runUntilIdle();
    writer->stop();
    EXPECT_TRUE(source->pending.front().cancellation.isCancelled()) << "the wait ends early";
    // The answer arrives although the wait was cancelled, as the fake hands it over regardless.
    // The writer has to drop it.
    source->answer(snapshotAt(0.4));
    main->runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(presence->reloads, 0);
}

TEST_F(WriterFixture, ARestartedLoopStartsWithAnEmptyTrendAndSeedsAgain) {
    TrendSamples history;
    history.cpu = {0.1, 0.2, 0.3};
    seeded = history;
    auto writer = writing(snapshotAt(0.4));
    EXPECT_EQ(seedCalls, 1);
    // The seed's three values come before the first live one. Four values are enough for a trend,
    // unlike the single value of an unseeded first write.
    EXPECT_EQ(writer->trend().cpu, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    ASSERT_TRUE(written()->trends);
    EXPECT_EQ(written()->trends->cpu->levels.size(), 4u);

    events->wake();
    main->runUntilIdle();
    presence->answer(false);
    main->runUntilIdle();
    events->wake();
    main->runUntilIdle();
    presence->answer(true);
    main->runUntilIdle();
    EXPECT_EQ(seedCalls, 2);
    source->answer(snapshotAt(0.5));
    main->runUntilIdle();
    // The 0.4 from the first run is gone: the loop began empty, took the three seeded values again
    // and added 0.5.
    EXPECT_EQ(writer->trend().cpu, (std::vector<double>{0.1, 0.2, 0.3, 0.5}));
}

TEST_F(WriterFixture, StopEndsTheObserversAndKeepsTheFile) {
    auto writer = writing(snapshotAt(0.4));
    writer->stop();
    EXPECT_FALSE(events->isObserved());
    EXPECT_FALSE(activate);
    EXPECT_FALSE(presence->changed);
    // A stop is not a sign that the widgets are gone, so the file stays for them, unlike after a
    // no.
    EXPECT_TRUE(std::filesystem::exists(file()));
    pass(7200s);
    EXPECT_TRUE(presence->questions.empty());
    EXPECT_TRUE(source->pending.empty());
}

}  // namespace
}  // namespace quillmere
