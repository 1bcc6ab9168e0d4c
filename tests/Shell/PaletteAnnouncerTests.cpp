/*
 * Checks how PaletteAnnouncer delays and merges the spoken result count, and which texts a palette
 * row shows and gives to a screen reader. Time comes from a ManualExecutor, so a wait ends only
 * when a test advances it. The announcer asks for the current summary through one callback and
 * speaks through another, and the fixture supplies both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/PaletteAnnouncer.h"
#include "App/Shell/PaletteRowText.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

struct AnnouncerFixture {
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::string summary = "12 results";
    std::vector<std::string> spoken;
    // Both callbacks refer to this fixture, so it has to stay where it was built. Being declared
    // last, the announcer is destroyed first, while the executor and the strings it uses still
    // exist.
    std::unique_ptr<PaletteAnnouncer> announcer = std::make_unique<PaletteAnnouncer>(
        main, [this] { return summary; },
        [this](const std::string& text) { spoken.push_back(text); });

    // The announcer is not handed the text. The summary has to be replaced before update, so that
    // the new value is there when it asks.
    void change(std::string next) {
        summary = std::move(next);
        announcer->update();
    }
};

TEST(PaletteAnnouncer, SpeaksTheCountOnceItSettles) {
    AnnouncerFixture f;
    f.announcer->start();
    // Pins the wait at 400 ms: silent at 399, spoken one millisecond later.
    f.main->advance(399ms);
    EXPECT_TRUE(f.spoken.empty());
    f.main->advance(1ms);
    EXPECT_EQ(f.spoken, std::vector<std::string>{"12 results"});

    // Three changes within 0.4 s: only the last is spoken, 0.4 s after it.
    f.change("5 results");
    f.main->advance(100ms);
    f.change("2 results");
    f.main->advance(100ms);
    f.change("1 result");
    // The changes fall at 0, 100 and 200 ms, and this step ends at 599. A wait left over from the
    // first change would have run out at 400 and been caught by the size check.
    f.main->advance(399ms);
    EXPECT_EQ(f.spoken.size(), 1u);
    f.main->advance(1ms);
    EXPECT_EQ(f.spoken, (std::vector<std::string>{"12 results", "1 result"}));

    // Typing that leaves the count alone says nothing.
    f.change("1 result");
    f.main->advance(2s);
    EXPECT_EQ(f.spoken.size(), 2u);

    // Into the process search and back.
    f.change("Find Process");
    f.main->advance(400ms);
    f.change("12 results");
    f.main->advance(400ms);
    // "12 results" is spoken a second time because it differs from the last spoken text, so the
    // comparison is not with everything said before.
    EXPECT_EQ(f.spoken,
              (std::vector<std::string>{"12 results", "1 result", "Find Process", "12 results"}));
}

TEST(PaletteAnnouncer, RemovalDropsWhatIsPending) {
    AnnouncerFixture f;
    f.announcer->start();
    // Halfway through the 400 ms wait, so something is still pending when stop is called.
    f.main->advance(200ms);
    f.announcer->stop();
    f.main->advance(1s);
    EXPECT_TRUE(f.spoken.empty());
    // Not shown: changes schedule nothing.
    f.change("3 results");
    f.main->advance(1s);
    EXPECT_TRUE(f.spoken.empty());

    // Destroyed with a wait pending: nothing runs afterwards.
    f.announcer->start();
    // The executor outlives the announcer here, so a wait it still holds must not reach the
    // destroyed object.
    f.announcer.reset();
    f.main->advance(1s);
    EXPECT_TRUE(f.spoken.empty());
}

TEST(PaletteRowText, TrailingTextAndWhatAScreenReaderHears) {
    struct Case {
        const char* name;
        bool checked;
        std::optional<std::string> reason;
        const char* trailing;
        const char* value;
        const char* hint;
    };
    // A disabled row shows its reason in place of the category, while the spoken value keeps the
    // category and adds Unavailable, leaving the reason to the hint. When both states apply,
    // Selected option comes before Unavailable.
    const Case cases[] = {
        {"plain", false, std::nullopt, "Panel", "Panel", ""},
        {"checked", true, std::nullopt, "Panel", "Panel, Selected option", ""},
        {"disabled", false, "The compact item is on", "The compact item is on",
         "Panel, Unavailable", "The compact item is on"},
        {"both", true, "CPU is not in the panel", "CPU is not in the panel",
         "Panel, Selected option, Unavailable", "CPU is not in the panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteCommand command;
        command.category = PaletteCommand::Category::menuBar;
        command.isChecked = c.checked;
        command.disabledReason = c.reason;
        EXPECT_EQ(PaletteRowText::trailing(command), c.trailing);
        EXPECT_EQ(PaletteRowText::accessibilityValue(command), c.value);
        EXPECT_EQ(PaletteRowText::accessibilityHint(command), c.hint);
    }
}

}  // namespace
}  // namespace quillmere
