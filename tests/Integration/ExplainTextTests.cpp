/*
 * Pins the exact wording that ExplainText produces: one line per flagged finding, or a sentence
 * about current readings when nothing is flagged. Tests build a Reading by hand, pass it to
 * ExplainText::reading and compare the whole string, so any change in punctuation or spacing
 * fails. Expected text is assembled from shared opening and closing fragments plus the clause
 * under test. The tables put values on and around each cut-off, which makes them the place to look
 * before moving one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Integration/ExplainText.h"

namespace quillmere {
namespace {

using R = ExplainText::Reading;
// Expected at the end of a reading when its second argument is false. The leading space belongs to
// the fragment, since it follows a finished sentence.
const std::string turnOn = " Turn on Analyze in Background in Quillmere for a fuller answer.";
const std::string busyStart = "Nothing unusual has lasted long enough to flag, but ";

// Builds a reading whose only flagged part is the CPU, leaving memory and thermals absent so that
// the sentence holds a single clause. Process figures are fractions of one core, so 1.5 prints as
// 150%, while usage is a fraction of the whole.
R busyCPU(double usage, std::vector<R::Process> processes, std::optional<double> unattributed,
          std::optional<double> machine) {
    return R(R::CPU{usage, true}, std::nullopt, std::nullopt, std::move(processes), unattributed,
             machine, 0.5, 0.5);
}

// A newline separates findings, so one inside a title must not survive: it becomes U+FFFD, as does
// a tab in a detail. In these literals the letter after \xBD must not be a hex digit, or the
// compiler would read it as part of the escape.
TEST(ExplainTextFindings, OneSanitisedLinePerFinding) {
    EXPECT_EQ(ExplainText::findings({}), "");
    EXPECT_EQ(ExplainText::findings({{"CPU is busy.", {}}}), "CPU is busy.");
    EXPECT_EQ(ExplainText::findings({{"CPU is busy.", {"Since 10:00.", "Mostly Xcode."}},
                                     {"Memory is \ngrowing.", {"Tab\there."}}}),
              "CPU is busy. Since 10:00. Mostly Xcode.\n"
              "Memory is \xEF\xBF\xBDgrowing. Tab\xEF\xBF\xBDhere.");
}

TEST(ExplainTextReading, NothingPresent) {
    R r(0.5, 0.5);
    EXPECT_EQ(ExplainText::reading(r, true),
              "Nothing unusual has been flagged, and current readings aren't available.");
    EXPECT_EQ(ExplainText::reading(r, false),
              "Nothing unusual has been flagged, and current readings aren't available." + turnOn);
}

// The boolean flags choose the calm wording, not the level names: memory at "warning" is still
// listed as calm because its flag is false.
TEST(ExplainTextReading, CalmPartsAreListed) {
    R r(R::CPU{0.12, false}, R::Memory{"warning", false},
        R::Thermal{"nominal", std::nullopt, false, false}, std::nullopt, std::nullopt, std::nullopt,
        0.5, 0.5);
    EXPECT_EQ(ExplainText::reading(r, true),
              "Nothing unusual: CPU 12%, memory pressure warning, thermals nominal.");
}

// Thermal wording goes by precedence: throttling beats pressure, and pressure beats state. A
// pressure that is missing or "nominal" says nothing useful, so the state is named instead.
TEST(ExplainTextReading, BusyPhrases) {
    struct Case {
        const char* name;
        std::optional<R::Thermal> thermal;
        std::optional<R::Memory> memory;
        const char* phrase;
    };
    const Case cases[] = {
        {"ThermalNominalPressure", R::Thermal{"fair", "nominal", false, true}, std::nullopt,
         "the thermal state is fair"},
        {"ThermalNoPressure", R::Thermal{"serious", std::nullopt, false, true}, std::nullopt,
         "the thermal state is serious"},
        {"ThermalPressure", R::Thermal{"fair", "heavy", false, true}, std::nullopt,
         "thermal pressure is heavy"},
        {"Throttling", R::Thermal{"fair", "heavy", true, true}, std::nullopt,
         "the chip is throttling to stay cool"},
        {"MemoryWarning", std::nullopt, R::Memory{"warning", true}, "memory pressure is elevated"},
        {"MemoryCritical", std::nullopt, R::Memory{"critical", true}, "memory pressure is high"},
        {"ThermalThenMemory", R::Thermal{"fair", std::nullopt, true, true},
         R::Memory{"critical", true},
         "the chip is throttling to stay cool and memory pressure is high"},
    };
    for (const auto& c : cases) {
        R r(std::nullopt, c.memory, c.thermal, std::nullopt, std::nullopt, std::nullopt, 0.5, 0.5);
        EXPECT_EQ(ExplainText::reading(r, true), busyStart + c.phrase + " right now.") << c.name;
    }
    // With all three flagged, the order is fixed as thermal, memory, CPU, and "right now" appears
    // once, after the last clause.
    R all(R::CPU{0.9, true}, R::Memory{"warning", true},
          R::Thermal{"fair", "moderate", false, true}, std::nullopt, std::nullopt, std::nullopt,
          0.5, 0.5);
    EXPECT_EQ(ExplainText::reading(all, true),
              busyStart +
                  "thermal pressure is moderate, memory pressure is elevated, and CPU is at 90% "
                  "right now.");
}

TEST(ExplainTextReading, CPUClause) {
    struct Case {
        const char* name;
        R reading;
        const char* ending;
    };
    const Case cases[] = {
        {"NoProcesses", busyCPU(0.9, {}, std::nullopt, std::nullopt), " right now."},
        {"NoneBusy", busyCPU(0.9, {{"a", 0.4}, {"b", 0.3}}, std::nullopt, 4.0), " right now."},
        {"OneBusyNoMachine", busyCPU(0.9, {{"Xcode", 0.5}, {"b", 0.2}}, std::nullopt, std::nullopt),
         " right now; the busiest is Xcode (50%)."},
        {"ThreeBusyOnlyTwoNamed",
         busyCPU(0.9, {{"a", 1.5}, {"b", 1.0}, {"c", 0.75}}, std::nullopt, 8.0),
         " right now; the busiest are a (150%) and b (100%)."},
        {"ExactlyTheMajority", busyCPU(0.9, {{"a", 1.5}, {"b", 0.5}}, std::nullopt, 4.0),
         " right now, mostly a (150%) and b (50%)."},
        {"ShareIsNotClamped", busyCPU(0.9, {{"render", 7.25}}, std::nullopt, 8.0),
         " right now, mostly render (725%)."},
        {"UnattributedWins", busyCPU(0.9, {{"a", 0.5}}, 2.0, 3.0),
         " right now, mostly in the kernel's own work."},
        {"UnattributedEqualToMeaningfulCounts", busyCPU(0.9, {{"a", 0.25}}, 0.5, std::nullopt),
         " right now, mostly in the kernel's own work."},
        {"UnattributedBelowReadable", busyCPU(0.9, {{"a", 2.0}}, 1.0, 4.0),
         " right now, mostly a (200%)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExplainText::reading(c.reading, true), busyStart + "CPU is at 90%" + c.ending)
            << c.name;
    }
}

// Processes that ended between two readings took their last CPU with them;
// they are named only when many ended, and processes /proc hides whenever it
// hides some, as in the insights' explanations.
TEST(ExplainTextReading, EndedAndHiddenProcessesAreNamedAsInTheInsights) {
    struct Case {
        const char* name;
        double endedPerMinute;
        bool hidesProcesses;
        const char* ending;
    };
    // The cut-off for ended processes is inclusive: 29.5 a minute adds nothing, 30 adds the
    // phrase. Hidden processes need no such count, and their phrase comes before the ended one.
    const Case cases[] = {
        {"none ended", 0, false, " right now, mostly in the kernel's own work."},
        {"a few ended", 29.5, false, " right now, mostly in the kernel's own work."},
        {"thirty a minute", 30, false,
         " right now, mostly in the kernel's own work, or in processes that ended between "
         "readings."},
        {"many", 240, false,
         " right now, mostly in the kernel's own work, or in processes that ended between "
         "readings."},
        {"hidden", 0, true,
         " right now, mostly in the kernel's own work or in processes hidden from Quillmere."},
        {"hidden and many ended", 60, true,
         " right now, mostly in the kernel's own work or in processes hidden from Quillmere, or "
         "in processes that ended between readings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R r = busyCPU(0.9, {{"a", 0.5}}, 2.0, 3.0);
        r.endedPerMinute = c.endedPerMinute;
        r.hidesProcesses = c.hidesProcesses;
        EXPECT_EQ(ExplainText::reading(r, true), busyStart + "CPU is at 90%" + c.ending);
    }
    // Named processes leave no CPU to the ended ones.
    R named = busyCPU(0.9, {{"a", 2.0}}, 1.0, 4.0);
    // 90 is well past the cut-off of 30, so the missing phrase shows that the rate matters only
    // when unattributed CPU is being explained.
    named.endedPerMinute = 90;
    EXPECT_EQ(ExplainText::reading(named, true),
              busyStart + "CPU is at 90% right now, mostly a (200%).");
}

TEST(ExplainTextReading, NamesAreSanitised) {
    // The name holds a newline and a right-to-left override, U+202E, which could reorder the
    // displayed sentence. Each becomes one U+FFFD, so the override's three bytes count as a single
    // character.
    auto r = busyCPU(0.9, {{"evil\n\xE2\x80\xAEname", 0.8}}, std::nullopt, std::nullopt);
    EXPECT_EQ(
        ExplainText::reading(r, false),
        busyStart +
            "CPU is at 90% right now; the busiest is evil\xEF\xBF\xBD\xEF\xBF\xBDname (80%)." +
            turnOn);
}

// Two items are joined by "and" without a comma; from three up, a comma also precedes the "and".
TEST(ExplainTextNaturalList, Forms) {
    EXPECT_EQ(ExplainText::naturalList({}), "");
    EXPECT_EQ(ExplainText::naturalList({"a"}), "a");
    EXPECT_EQ(ExplainText::naturalList({"a", "b"}), "a and b");
    EXPECT_EQ(ExplainText::naturalList({"a", "b", "c"}), "a, b, and c");
    EXPECT_EQ(ExplainText::naturalList({"a", "b", "c", "d"}), "a, b, c, and d");
}

}  // namespace
}  // namespace quillmere
