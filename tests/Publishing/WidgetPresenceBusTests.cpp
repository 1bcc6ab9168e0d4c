/*
 * Runs SystemWidgetPresence against real files and a private session bus. It is checked in three
 * roles: telling the widget program to reload, answering from the placement file whether there are
 * widgets, and reporting changes of that file. Answers come through the manual executor, so a test
 * has to run it before looking; bus messages and file changes come from outside, so those tests
 * wait for them instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fstream>

#include "App/Publishing/Qt/SystemWidgetPresence.h"
#include "Platform/ManualExecutor.h"
#include "Widgets/Qt/ReloadListener.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using testing::waitUntil;

TEST(SystemWidgetPresence, AReloadFromTheAppsNameReachesTheWidgetProgram) {
    testing::PrivateSessionBus bus;
    auto app = bus.connect(QStringLiteral("app"));
    auto widgets = bus.connect(QStringLiteral("widgets"));
    // The name has to be owned by the app's connection before the reload is sent, because the test
    // is about a reload coming from that name.
    ASSERT_TRUE(app.registerService(QStringLiteral("com.kestrova.quillmere")));
    int heard = 0;
    ReloadListener listener(widgets, [&heard] { ++heard; });
    auto main = std::make_shared<ManualExecutor>();
    SystemWidgetPresence presence(std::nullopt, app, main);
    presence.reloadAllTimelines();
    EXPECT_TRUE(waitUntil([&] { return heard == 1; }));
}

TEST(SystemWidgetPresence, PresenceIsWhatThePlacementFileSays) {
    testing::TemporaryDirectory directory;
    const auto file = directory.path() / "widget-placements.json";
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"no file: no widget was ever placed", std::nullopt, false},
        {"the last widget went", R"({"placements":[]})", false},
        {"one metric widget",
         R"({"placements":[{"id":"a","kind":"com.kestrova.quillmere.metric","family":"small","metric":"cpu"}]})",
         true},
        {"a file we cannot read", "{not json", std::nullopt},
    };
    auto main = std::make_shared<ManualExecutor>();
    SystemWidgetPresence presence(WidgetPlacementFile(directory.path()), QDBusConnection(QString()),
                                  main);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts without the file of the row before; removing one that is not there is
        // no error.
        std::filesystem::remove(file);
        if (c.contents) {
            std::ofstream(file) << *c.contents;
        }
        // The outer optional says whether the callback has run, the inner one is the answer. An
        // unreadable file gives an answer of nothing, which a single optional could not tell from
        // no answer yet.
        std::optional<std::optional<bool>> answer;
        presence.hasWidgets([&answer](std::optional<bool> a) { answer = a; });
        EXPECT_FALSE(answer) << "answered on a later turn";
        main->runUntilIdle();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
    }
    presence.reloadAllTimelines();  // no bus: nothing sent, nothing thrown
}

// The widget program replaces the placement file by a rename; the app
// learns of every such change, also when the shared folder did not exist
// yet, and not of its own snapshot writes beside the file.
TEST(SystemWidgetPresence, TellsOfEveryNewPlacementFileAndOfNothingElse) {
    testing::TemporaryDirectory directory;
    const auto container = directory.path() / "data" / "group";
    // Neither `data` nor `group` exists yet, so the watch has to start on a folder that is still
    // missing.
    const WidgetPlacementFile placements(container);
    auto main = std::make_shared<ManualExecutor>();
    SystemWidgetPresence presence(placements, QDBusConnection(QString()), main);
    int changes = 0;
    auto watch = presence.observeChanges([&changes] { ++changes; });
    ASSERT_TRUE(watch);
    const WidgetPlacement widget{"a",
                                 "com.kestrova.quillmere.metric",
                                 WidgetFamily::small,
                                 WidgetMetric::cpu,
                                 std::nullopt,
                                 std::nullopt};

    // The first widget ever: the folder comes with the file.
    placements.write({widget});
    EXPECT_TRUE(waitUntil([&] { return changes == 1; })) << changes;

    // The app's own writes in the folder are no change of the placements.
    std::ofstream(container / "widget-snapshot.json") << "{}";
    std::filesystem::rename(container / "widget-snapshot.json", container / "moved.json");
    // There is no event to wait for when nothing should happen, so the test lets a fixed time pass
    // before it checks the count.
    testing::settle(300);
    EXPECT_EQ(changes, 1);

    // Another widget, then none.
    auto second = widget;
    second.id = "b";
    placements.write({widget, second});
    EXPECT_TRUE(waitUntil([&] { return changes == 2; })) << changes;
    placements.write({});
    EXPECT_TRUE(waitUntil([&] { return changes == 3; })) << changes;

    // The shared folder removed and made again.
    std::filesystem::remove_all(container);
    // Removing the folder is a change in itself. It must be seen before the file is written again,
    // or the two changes could merge and the count would miss the expected 5.
    EXPECT_TRUE(waitUntil([&] { return changes == 4; })) << changes;
    // The same observation has to find the folder made anew; the test does not subscribe again.
    placements.write({widget});
    EXPECT_TRUE(waitUntil([&] { return changes == 5; })) << changes;

    // Once the observation ends, nothing more.
    watch.reset();
    // This write would count if the observation had not ended, since it replaces the file like the
    // others.
    placements.write({});
    testing::settle(300);
    EXPECT_EQ(changes, 5);
}

TEST(SystemWidgetPresence, WithoutAnAppGroupFolderPresenceIsUnknown) {
    auto main = std::make_shared<ManualExecutor>();
    SystemWidgetPresence presence(std::nullopt, QDBusConnection(QString()), main);
    std::optional<std::optional<bool>> answer;
    presence.hasWidgets([&answer](std::optional<bool> a) { answer = a; });
    main->runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_FALSE(presence.observeChanges([] {})) << "nothing to watch";
}

}  // namespace
}  // namespace quillmere
