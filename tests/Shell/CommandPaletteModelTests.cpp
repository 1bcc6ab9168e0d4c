/*
 * Checks the command palette's model without a window. One group stores and reads the recent
 * commands through in-memory defaults, the other drives a palette model built over a small
 * catalog. A fixture owns the shared defaults and the lists of what ran and what was searched, so
 * a test sends a query, a selection step or an activation into the model and then reads rows,
 * index, recents and those lists. The fixture must outlive its models and commands, because their
 * callbacks point back into it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Shell/CommandPaletteModel.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using Mode = CommandPaletteModel::Mode;

// Reduces rows to their ids, keeping the order, so one comparison checks both which rows are there
// and how they are ranked.
std::vector<std::string> ids(const std::vector<PaletteCommand>& commands) {
    std::vector<std::string> out;
    for (const PaletteCommand& command : commands) {
        out.push_back(command.id);
    }
    return out;
}

// Counts from zero: numbered(3) gives id.0, id.1, id.2, and a count of zero gives an empty list.
std::vector<std::string> numbered(int count, const std::string& prefix = "id.") {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(prefix + std::to_string(i));
    }
    return out;
}

TEST(CommandRecents, ReadsOnlyAListOfStringsAndAtMostTwenty) {
    struct Case {
        const char* name;
        // Empty here leaves the key unset, which is a different case from storing an empty list.
        std::optional<UserDefaults::Value> stored;
        std::vector<std::string> expected;
    };
    // One bad element rejects the whole list: ["page.cpu",3] loads as empty, not as page.cpu
    // alone. The stored type counts too, since bytes that spell valid JSON are still refused.
    const Case cases[] = {
        {"nothing", std::nullopt, {}},
        {"a list", std::string(R"(["page.memory","page.cpu"])"), {"page.memory", "page.cpu"}},
        {"empty list", std::string("[]"), {}},
        {"no JSON", std::string("page.cpu"), {}},
        {"an object", std::string(R"({"page.cpu":1})"), {}},
        {"a number inside", std::string(R"(["page.cpu",3])"), {}},
        {"a boolean", UserDefaults::Value(true), {}},
        {"an integer", UserDefaults::Value(std::int64_t{7}), {}},
        {"bytes", UserDefaults::Value(DefaultsData{R"(["page.cpu"])"}), {}},
        {"truncated", std::string(R"(["page.cpu")"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        if (c.stored) {
            defaults->setValue(CommandRecents::key, *c.stored);
        }
        EXPECT_EQ(CommandRecents{defaults}.load(), c.expected);
    }

    auto defaults = std::make_shared<InMemoryUserDefaults>();
    std::string many = "[";
    for (const std::string& id : numbered(25)) {
        // The text has length 1 only while it holds just the bracket, so the first id gets no
        // comma: ["id.0","id.1" and so on. A leading comma would make the JSON invalid and the
        // load empty.
        many += (many.size() > 1 ? ",\"" : "\"") + id + "\"";
    }
    defaults->setString(CommandRecents::key, many + "]");
    // Of 25 stored ids the first 20 are kept, id.0 to id.19, because the front of the list is the
    // most recent end.
    EXPECT_EQ(CommandRecents{defaults}.load(), numbered(20));
}

TEST(CommandRecents, RecordingMovesToTheFrontAndKeepsTwenty) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // The list lives in the defaults and not in this object, so a const one can record and a
    // second one over the same defaults reads the same list.
    const CommandRecents recents{defaults};
    recents.record("page.cpu");
    recents.record("menuBar.pause");
    recents.record("page.memory");
    // Already stored as the oldest entry, so it must move to the front and leave three ids, not
    // four.
    recents.record("page.cpu");
    EXPECT_EQ(recents.load(),
              (std::vector<std::string>{"page.cpu", "page.memory", "menuBar.pause"}));

    // Twenty stored: a new id drops the oldest.
    defaults->removeValue(CommandRecents::key);
    for (const std::string& id : numbered(20)) {
        recents.record(id);
    }
    recents.record("new");
    std::vector<std::string> expected{"new"};
    // Recording id.0 to id.19 in turn leaves id.19 in front. The new id takes the first place and
    // pushes out id.0, so 19 down to 1 remain and the total is again 20.
    for (int i = 19; i >= 1; --i) {
        expected.push_back("id." + std::to_string(i));
    }
    EXPECT_EQ(recents.load(), expected);

    // Garbage stored is replaced by a list of one.
    defaults->setString(CommandRecents::key, "{broken");
    recents.record("page.cpu");
    // Compares the raw stored text, so it also fixes the written form: a JSON array without
    // spaces.
    EXPECT_EQ(defaults->string(CommandRecents::key), std::string(R"(["page.cpu"])"));
}

// A small catalog that records what ran.
struct PaletteFixture {
    // Shared by every model this fixture makes, so a command recorded through one shows up among
    // the recents of the next.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::vector<std::string> ran;
    std::vector<std::string> searched;

    // The action keeps its own copy of the id but reaches the list through the fixture pointer.
    // The id is therefore copied twice and not moved, while the title, needed once, can be moved.
    PaletteCommand command(std::string id, std::string title, bool disabled = false) {
        PaletteCommand made;
        made.id = id;
        made.title = std::move(title);
        made.category = PaletteCommand::Category::page;
        made.action = PaletteCommand::Action::perform([this, id] { ran.push_back(id); });
        if (disabled) {
            // A reason being present is what disables a row. The action stays in place, so a
            // disabled command that ran by mistake would show up in the list of runs.
            made.disabledReason = "The compact item is on";
        }
        return made;
    }

    // The order matters: without recents or a query, the rows are expected in this order.
    std::vector<PaletteCommand> catalog() {
        return {command("page.cpu", "CPU"), command("page.memory", "Memory"),
                command("menuBar.style.cpu.sparkline", "CPU Style: Sparkline", true),
                command("menuBar.pause", "Pause Menu Bar Sampling"),
                PaletteCommand::findProcessCommand()};
    }

    std::shared_ptr<CommandPaletteModel> make(std::vector<PaletteCommand> commands) {
        // The search callback only notes the text it was given, so tests see exactly what the
        // model handed over.
        return CommandPaletteModel::make(
            std::move(commands), defaults,
            [this](const std::string& text) { searched.push_back(text); });
    }
    std::shared_ptr<CommandPaletteModel> make() { return make(catalog()); }
};

TEST(CommandPaletteModel, StartsWithRecentsThenTheCatalogAndNoTypedRow) {
    PaletteFixture f;
    // One recent is in the catalog and one is not. The known one moves to the front without
    // appearing twice and the unknown one is skipped, so five commands still give five rows.
    f.defaults->setString(CommandRecents::key, R"(["menuBar.pause","gone"])");
    auto model = f.make();
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->mode(), Mode::commands);
    EXPECT_EQ(ids(model->results()),
              (std::vector<std::string>{"menuBar.pause", "page.cpu", "page.memory",
                                        "menuBar.style.cpu.sparkline", "processes.find"}));
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_EQ(model->resultSummary(), "5 results");
}

TEST(CommandPaletteModel, TypingAppendsTheTypedProcessSearch) {
    PaletteFixture f;
    auto model = f.make();
    model->setQuery("  cpu \t");
    const auto rows = ids(model->results());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "page.cpu");
    EXPECT_EQ(rows.back(), "processes.find.typed");
    EXPECT_EQ(model->results().back().title, "Find Process \u201Ccpu\u201D");
    // This flag keeps the typed row out of the recents, where its text would be of no use later.
    EXPECT_FALSE(model->results().back().isRecorded);

    // Activating it searches for the trimmed text, closes, records nothing.
    EXPECT_TRUE(model->activate(model->results().back()));
    EXPECT_EQ(f.searched, std::vector<std::string>{"cpu"});
    EXPECT_EQ(CommandRecents{f.defaults}.load(), std::vector<std::string>{});

    // Whitespace only: the plain list, without the typed row. Line breaks
    // are not trimmed, so they make no typed row either (they are tokens'
    // separators, and the trimmed text keeps them).
    model->setQuery(" \t ");
    EXPECT_EQ(ids(model->results()).back(), "processes.find");
    // Nothing matches: the typed row alone.
    model->setQuery("zzz");
    EXPECT_EQ(ids(model->results()), std::vector<std::string>{"processes.find.typed"});
    EXPECT_EQ(model->resultSummary(), "1 result");
}

TEST(CommandPaletteModel, TrimsSpacesAndTabsButNotLineBreaks) {
    struct Case {
        const char* raw;
        const char* trimmed;
    };
    // Trimming reaches past ASCII: the no-break space U+00A0 and the ideographic space U+3000 go
    // as well. A line break stays, and inner spaces are untouched.
    const Case cases[] = {
        {"  Safari ", "Safari"},
        {"\tSafari\t", "Safari"},
        {"\u00A0Safari\u3000", "Safari"},
        {"\nSafari\n", "\nSafari\n"},
        {"two words", "two words"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(CommandPaletteModel::trimmed(c.raw), c.trimmed);
    }
}

TEST(CommandPaletteModel, SelectionStartsOnTheFirstEnabledRowAndStopsAtTheEnds) {
    PaletteFixture f;
    std::vector<PaletteCommand> allDisabled{f.command("a", "Style A", true),
                                            f.command("b", "Style B", true)};
    auto disabled = f.make(allDisabled);
    // With no enabled row to start on, the index falls back to 0, so a selected row may be
    // disabled and submitting has to check for it.
    EXPECT_EQ(disabled->selectedIndex(), 0);
    EXPECT_FALSE(disabled->submit());  // a disabled command does nothing
    EXPECT_TRUE(f.ran.empty());

    std::vector<PaletteCommand> mixed{f.command("a", "Style A", true), f.command("b", "Style B"),
                                      f.command("c", "Style C")};
    auto model = f.make(mixed);
    EXPECT_EQ(model->selectedIndex(), 1);
    model->moveSelection(+1);
    EXPECT_EQ(model->selectedIndex(), 2);
    model->moveSelection(+1);  // the last row stays
    EXPECT_EQ(model->selectedIndex(), 2);
    // Steps are clamped and do not wrap: 2 - 5 is -3, which becomes 0. Row 0 is disabled here, so
    // only the starting selection skips disabled rows; moving may land on them.
    model->moveSelection(-5);
    EXPECT_EQ(model->selectedIndex(), 0);
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedIndex(), 0);
    model->select(7);  // outside: nothing
    model->select(-1);
    EXPECT_EQ(model->selectedIndex(), 0);
    model->select(2);
    EXPECT_EQ(model->selectedCommand()->id, "c");

    // Typing reselects the first enabled row of the new list.
    model->setQuery("style");
    // The selection stood at 2 before typing, so 1 shows that it was chosen anew and not kept.
    EXPECT_EQ(model->selectedIndex(), 1);

    auto empty = f.make({});
    empty->moveSelection(1);
    // The index is 0 even without rows, so it cannot tell an empty list from a selected first row;
    // the null command does.
    EXPECT_EQ(empty->selectedIndex(), 0);
    EXPECT_EQ(empty->selectedCommand(), nullptr);
    EXPECT_FALSE(empty->submit());
    EXPECT_EQ(empty->resultSummary(), "0 results");
}

TEST(CommandPaletteModel, ReturnRunsTheSelectedCommandAfterRecordingIt) {
    PaletteFixture f;
    auto model = f.make();
    model->setQuery("memory");
    std::vector<std::string> recentsWhenRun;
    ASSERT_EQ(model->selectedCommand()->id, "page.memory");
    EXPECT_TRUE(model->submit());
    EXPECT_EQ(f.ran, std::vector<std::string>{"page.memory"});
    EXPECT_EQ(CommandRecents{f.defaults}.load(), std::vector<std::string>{"page.memory"});

    // Recorded before it runs: a command whose target is gone still counts.
    PaletteCommand orphan = f.command("menuBar.compact", "Use Compact Item");
    // The action reads the recents at the moment it runs. Reading them after activation could not
    // tell recording before the run from recording after it.
    orphan.action = PaletteCommand::Action::perform(
        [&] { recentsWhenRun = CommandRecents{f.defaults}.load(); });
    EXPECT_TRUE(model->activate(orphan));
    EXPECT_EQ(recentsWhenRun, (std::vector<std::string>{"menuBar.compact", "page.memory"}));

    // A disabled row clicked: nothing, not even a recent.
    EXPECT_FALSE(model->activate(f.command("x", "Disabled", true)));
    // A recorded "x" would now be in front, so the unchanged front shows that the refused command
    // left no trace.
    EXPECT_EQ(CommandRecents{f.defaults}.load().front(), "menuBar.compact");
}

TEST(CommandPaletteModel, FindProcessModeRoundTrip) {
    PaletteFixture f;
    auto model = f.make();
    model->setQuery("find");
    const PaletteCommand* find = model->selectedCommand();
    ASSERT_NE(find, nullptr);
    ASSERT_EQ(find->id, "processes.find");

    // The result says whether the palette should close, not whether something ran: here the
    // command does run and switches the mode, yet the result is false.
    EXPECT_FALSE(model->submit());  // stays open
    EXPECT_EQ(model->mode(), Mode::findProcess);
    EXPECT_EQ(model->query(), "");
    EXPECT_TRUE(model->results().empty());
    EXPECT_EQ(model->resultSummary(), "Find Process");
    // Entering the mode counts as using the command, unlike the typed search row, which is not
    // recorded.
    EXPECT_EQ(CommandRecents{f.defaults}.load(), std::vector<std::string>{"processes.find"});
    model->moveSelection(1);  // no rows: nothing
    EXPECT_EQ(model->selectedIndex(), 0);

    // Typing in this mode shows no rows.
    model->setQuery("Safari");
    EXPECT_TRUE(model->results().empty());

    // Escape goes back to the commands and keeps the palette open; a second
    // Escape closes it.
    EXPECT_FALSE(model->cancel());
    EXPECT_EQ(model->mode(), Mode::commands);
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(ids(model->results()).front(), "processes.find");  // now the most recent
    EXPECT_TRUE(model->cancel());

    // Return in the mode hands over the trimmed text, also an empty one.
    for (const char* typed : {"  Safari ", ""}) {
        SCOPED_TRACE(typed);
        // Each text gets its own model, because a submit that returns true ends the palette's use.
        auto again = f.make();
        again->activate(PaletteCommand::findProcessCommand());
        again->setQuery(typed);
        EXPECT_TRUE(again->submit());
    }
    EXPECT_EQ(f.searched, (std::vector<std::string>{"Safari", ""}));
}

TEST(CommandPaletteModel, NotifiesOnlyRealChanges) {
    PaletteFixture f;
    auto model = f.make();
    int query = 0;
    int mode = 0;
    int results = 0;
    int selected = 0;
    std::vector<ObserverToken> tokens;
    tokens.push_back(model->observe(CommandPaletteModel::Property::query,
                                    testing::whileTestRuns([&] { ++query; })));
    tokens.push_back(model->observe(CommandPaletteModel::Property::mode,
                                    testing::whileTestRuns([&] { ++mode; })));
    tokens.push_back(model->observe(CommandPaletteModel::Property::results,
                                    testing::whileTestRuns([&] { ++results; })));
    tokens.push_back(model->observe(CommandPaletteModel::Property::selectedIndex,
                                    testing::whileTestRuns([&] { ++selected; })));

    model->setQuery("");  // equal: silent
    // Neither counter can go below zero, so a sum of 0 means both stayed silent.
    EXPECT_EQ(query + results, 0);
    model->setQuery("cpu");
    EXPECT_EQ(query, 1);
    EXPECT_EQ(results, 1);
    model->refresh();  // every assignment of the rows notifies
    EXPECT_EQ(results, 2);
    model->moveSelection(-1);  // already at 0
    // Typing chose row 0, where the selection already was, and the step up was clamped there, so
    // neither counts as a change.
    EXPECT_EQ(selected, 0);
    model->moveSelection(1);
    EXPECT_EQ(selected, 1);
    model->activate(PaletteCommand::findProcessCommand());
    EXPECT_EQ(mode, 1);
    // The second query change is the clearing of "cpu" on entering the mode.
    EXPECT_EQ(query, 2);
}

}  // namespace
}  // namespace quillmere
