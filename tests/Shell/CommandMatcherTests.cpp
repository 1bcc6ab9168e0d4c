#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/CommandMatcher.h"

namespace quillmere {
namespace {

PaletteCommand named(std::string id, std::string title,
                     PaletteCommand::Category category = PaletteCommand::Category::app,
                     std::vector<std::string> keywords = {}) {
    PaletteCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    command.category = category;
    command.keywords = std::move(keywords);
    return command;
}

std::vector<std::string> ids(const std::vector<PaletteCommand>& commands) {
    std::vector<std::string> out;
    for (const PaletteCommand& command : commands) {
        out.push_back(command.id);
    }
    return out;
}

CommandMatcher::SearchText textOf(const std::string& raw) {
    return CommandMatcher::SearchText(CommandMatcher::fold(raw), 0);
}

TEST(CommandMatcherFolding, ForgivesCaseAccentsAndWidthButNothingElse) {
    struct Case {
        const char* input;
        const char* folded;
    };
    const Case cases[] = {
        {"CPU", "cpu"},
        {"\uFF43\uFF50\uFF55", "cpu"},  // full-width letters
        {"\uFF23\uFF30\uFF35", "cpu"},  // full-width capitals
        {"Stra\u00DFe", "strasse"},     // full case folding
        {"Caf\u00E9", "cafe"},          // precomposed accent
        {"Cafe\u0301", "cafe"},         // combining accent
        {"\uFF76", "\u30AB"},           // half-width katakana
        {"Chart Colors: Monochrome", "chart colors: monochrome"},
        {"Find Process\u2026", "find process\u2026"},  // punctuation stays
        {"GPU & Neural Engine", "gpu & neural engine"},
        {"x\u00B2", "x\u00B2"},  // a superscript is no width form
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(CommandMatcher::fold(c.input), c.folded);
    }
}

TEST(CommandMatcherFolding, CountsUserPerceivedCharacters) {
    EXPECT_EQ(CommandMatcher::characters("chart colors: monochrome").size(), 24u);
    // An emoji with a skin tone and a flag are one character each.
    EXPECT_EQ(CommandMatcher::characters("a\U0001F44D\U0001F3FDb\U0001F1E9\U0001F1EA").size(), 4u);
    // Canonically equivalent spellings make equal characters.
    EXPECT_EQ(CommandMatcher::characters("e\u0301"), CommandMatcher::characters("\u00E9"));
}

TEST(CommandMatcherFolding, WordStartsFollowLettersAndNumbers) {
    struct Case {
        const char* text;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"chart colors: monochrome", {0, 6, 14}},
        {"pause menu bar sampling", {0, 6, 11, 15}},
        {"camelCase", {0}},  // a change of case is no word start
        {"  two  words", {2, 7}},
        {"gpu & neural engine", {0, 6, 13}},
        {"v2.1-beta", {0, 3, 5}},
        {"\u2026", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommandMatcher::wordStarts(CommandMatcher::characters(c.text)), c.starts);
    }
}

TEST(CommandMatcherScore, RanksPrefixWordStartSubstringAndScatteredLetters) {
    struct Case {
        const char* token;
        const char* title;
        std::optional<int> score;
    };
    const Case cases[] = {
        {"hist", "History", 997},  // prefix: 1000 - (7 - 4)
        {"cpu", "CPU", 1000},
        {"menu", "Pause Menu Bar Sampling", 799},  // second word
        {"pms", "Pause Menu Bar Sampling", 417},   // 400 + 30 - 13
        {"enu", "Pause Menu Bar Sampling", 600},   // inside a word
        {"zzz", "Pause Menu Bar Sampling", std::nullopt},
        {"sp", "Pause Menu Bar Sampling", 400 - 17},  // s at 3, p at 18, no word start
        {"cpus", "CPU", std::nullopt},                // longer than the text
        {"c", "Chart Colors: Monochrome", 1000 - 23},
        {"ampl", "Pause Menu Bar Sampling", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " / " + c.title);
        EXPECT_EQ(CommandMatcher::score(c.token, textOf(c.title)), c.score);
    }
}

TEST(CommandMatcherScore, PrefixLengthAndWordOrdinalAreCapped) {
    const std::string longTitle = "a" + std::string(150, 'b');
    EXPECT_EQ(CommandMatcher::score("a", textOf(longTitle)), 901);
    std::string manyWords;
    for (int i = 0; i < 60; ++i) {
        manyWords += "w" + std::to_string(i) + " ";
    }
    manyWords += "target";
    EXPECT_EQ(CommandMatcher::score("target", textOf(manyWords)), 750);
}

TEST(CommandMatcherResults, AveragesTokensOverOneTextAndTakesTheBestText) {
    const auto entries = CommandMatcher::entries({
        named("appearance.palette.monochrome", "Chart Colors: Monochrome",
              PaletteCommand::Category::appearance, {"palette", "theme"}),
        named("processes.find", "Find Process\u2026", PaletteCommand::Category::processes,
              {"search", "pid", "app"}),
    });
    // Title text (981 + 798) / 2 beats the category text (799 + 797) / 2 - 50.
    const auto& monochrome = entries[0];
    ASSERT_EQ(monochrome.texts.size(), 4u);
    EXPECT_EQ(monochrome.texts[1].folded, "appearance chart colors: monochrome");
    EXPECT_EQ(monochrome.texts[1].penalty, 50);
    EXPECT_EQ(monochrome.texts[2].folded, "palette chart colors: monochrome");
    EXPECT_EQ(monochrome.texts[2].penalty, 100);

    // Spread over a keyword and the title: only the keyword text matches
    // both tokens well; the title text cannot match "pid" at all.
    EXPECT_EQ(CommandMatcher::score("pid", entries[1].texts[0]), std::nullopt);
    EXPECT_EQ(CommandMatcher::score("pid", entries[1].texts[1]), 399);
    EXPECT_EQ(CommandMatcher::score("pid", entries[1].texts[3]), 986);
    EXPECT_EQ(CommandMatcher::score("find", entries[1].texts[3]), 799);

    // Two entries that both match: 889 for the chart colours, 792 for the
    // process search (its keyword text), so that order whatever the catalog.
    const auto reversed = CommandMatcher::entries({entries[1].command, entries[0].command});
    EXPECT_EQ(ids(CommandMatcher::results("chart mono", reversed, {})),
              std::vector<std::string>{"appearance.palette.monochrome"});
    EXPECT_EQ(ids(CommandMatcher::results("pid find", reversed, {})),
              std::vector<std::string>{"processes.find"});
    // Tokens from two different keywords never meet in one text.
    EXPECT_TRUE(CommandMatcher::results("search pid", reversed, {}).empty());
}

TEST(CommandMatcherResults, OrdersByScoreThenRecentBonusThenCatalog) {
    // Scores against "me":
    const auto entries = CommandMatcher::entries({
        named("a", "Alpha Memory"),  // word start, ordinal 1: 799
        named("b", "Beta Memory"),   // 799 as well: a tie, catalog order
        named("c", "Memory"),        // prefix: 996
        named("d", "Nothing here"),  // no match
    });
    EXPECT_EQ(ids(CommandMatcher::results("me", entries, {})),
              (std::vector<std::string>{"c", "a", "b"}));
    // The most recent of two equals gains 40 and moves ahead; an unknown id
    // changes nothing.
    EXPECT_EQ(ids(CommandMatcher::results("me", entries, {"gone", "b"})),
              (std::vector<std::string>{"c", "b", "a"}));
    // The bonus shrinks with the rank: rank 0 gives 40, rank 19 gives 2,
    // rank 20 and beyond nothing.
    std::vector<std::string> recents(20, "filler");
    recents[19] = "a";
    EXPECT_EQ(ids(CommandMatcher::results("me", entries, recents)),
              (std::vector<std::string>{"c", "a", "b"}));
    recents.push_back("b");
    recents[19] = "x";
    EXPECT_EQ(ids(CommandMatcher::results("me", entries, recents)),
              (std::vector<std::string>{"c", "a", "b"}));
    // 799 + 2 × (20 − 0) = 839 is still below the prefix's 996.
    EXPECT_EQ(ids(CommandMatcher::results("me", entries, {"a"}))[0], "c");
}

TEST(CommandMatcherResults, EmptyQueriesListRecentsFirstThenTheCatalog) {
    const auto entries = CommandMatcher::entries(
        {named("one", "One"), named("two", "Two"), named("three", "Three")});
    struct Case {
        const char* query;
        std::vector<std::string> recents;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {}, {"one", "two", "three"}},
        {"", {"three", "gone", "two"}, {"three", "two", "one"}},
        {" \t\n\u3000", {"two"}, {"two", "one", "three"}},  // whitespace only
        {"", {"two", "two"}, {"two", "one", "three"}},      // a stored duplicate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(CommandMatcher::results(c.query, entries, c.recents)), c.expected);
    }
}

TEST(CommandMatcherResults, QueryFormsAreFoldedAndSplitOnAnyWhitespace) {
    const auto entries =
        CommandMatcher::entries({named("page.cpu", "CPU"), named("x", "Pause Menu Bar Sampling")});
    for (const char* query : {"cpu", "CPU", "\uFF43\uFF50\uFF55", " cpu\t"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(ids(CommandMatcher::results(query, entries, {})),
                  std::vector<std::string>{"page.cpu"});
    }
    for (const char* query : {"pause\tbar", "pause\nbar", "pause\u00A0bar", "PAUSE  BAR"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(ids(CommandMatcher::results(query, entries, {})), std::vector<std::string>{"x"});
    }
    EXPECT_TRUE(CommandMatcher::results("qqq", entries, {}).empty());
}

TEST(CommandMatcherResults, CategoryAndKeywordMatchesAreCappedBelowTitleMatches) {
    // "panel" begins the category text of one and the keyword text of
    // another; the third has it as a word of its title.
    const auto entries = CommandMatcher::entries({
        named("keyword", "Zeta", PaletteCommand::Category::app, {"panel"}),
        named("category", "Yotta", PaletteCommand::Category::menuBar),
        named("title", "Open Panel"),
    });
    EXPECT_EQ(ids(CommandMatcher::results("panel", entries, {})),
              (std::vector<std::string>{"category", "keyword", "title"}));
    // Category "panel yotta" (11): 1000 - 6 - 50 = 944; keyword "panel zeta"
    // (10): 1000 - 5 - 100 = 895; title "open panel": word start 799.
}

}  // namespace
}  // namespace quillmere
