/*
 * Tests the search filter of the process list, which takes rows and a query and returns the rows
 * that match. Blanks around the query are dropped and case is folded, then a row stays if its name
 * contains the query or its pid equals it. Rows are built by hand and results compared as pid
 * lists, so the order is checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Desktop/ProcessRowFilter.h"

namespace quillmere {
namespace {

ProcessesPageState::Row row(std::int32_t pid, std::string name) {
    ProcessesPageState::Row r;
    // The start time does not matter to the filter, so all rows share 1.
    r.id = {pid, 1};
    r.pid = pid;
    r.name = std::move(name);
    return r;
}

std::vector<std::int32_t> pids(const std::vector<ProcessesPageState::Row>& rows) {
    std::vector<std::int32_t> out;
    for (const auto& r : rows) {
        out.push_back(r.pid);
    }
    return out;
}

TEST(ProcessRowFilterTests, KeepsRowsWhoseNameContainsTheQueryOrWhosePidIsIt) {
    const std::vector<ProcessesPageState::Row> rows = {
        row(1, "systemd"), row(42, "bash"),      row(420, "python3"),   row(7, "worker-42"),
        row(8, "Firefox"), row(9, "ÄRGER-Tool"), row(10, "Обновление"), row(11, "line\nbreak"),
    };
    struct Case {
        const char* label;
        const char* query;
        std::vector<std::int32_t> kept;
    };
    // Kept pids stand in row order, whichever way they matched. "42" keeps pid 42 as an exact pid
    // and pid 7 through "worker-42". "4" keeps just pid 7, since pids 42 and 420 merely begin with
    // it.
    const Case cases[] = {
        {"empty query keeps all", "", {1, 42, 420, 7, 8, 9, 10, 11}},
        {"only spaces keeps all", "   \t ", {1, 42, 420, 7, 8, 9, 10, 11}},
        {"no-break and ideographic spaces are blanks",
         "\xC2\xA0\xE3\x80\x80",
         {1, 42, 420, 7, 8, 9, 10, 11}},
        {"spaces around and other case", "  fIREfox ", {8}},
        // pid 420 matches only through its name, and "python3" has no 42.
        {"a pid and names containing it", "42", {42, 7}},
        {"a partial pid is no pid", "4", {7}},
        {"Latin-1 capitals fold", "ärger", {9}},
        {"Cyrillic capitals fold", "обнов", {10}},
        {"a line break is not trimmed", "\nbreak", {11}},
        {"a trailing line break stays part of the query", "bash\n", {}},
        {"nothing matches", "zsh", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pids(filteredProcessRows(rows, c.query)), c.kept);
    }
}

TEST(ProcessRowFilterTests, InvalidBytesCompareAsTheReplacementCharacter) {
    const std::vector<ProcessesPageState::Row> rows = {row(1,
                                                           "bad\xFF"
                                                           "name"),
                                                       row(2, "plain")};
    // The query's byte differs from the one in the name, yet they match, because both are invalid
    // UTF-8 and compare as the same replacement character.
    EXPECT_EQ(pids(filteredProcessRows(rows, "\xFE")), (std::vector<std::int32_t>{1}));
    // The bad byte does not spoil the rest of the name, which can still be searched.
    EXPECT_EQ(pids(filteredProcessRows(rows, "name")), (std::vector<std::int32_t>{1}));
}

}  // namespace
}  // namespace quillmere
