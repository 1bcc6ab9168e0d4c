/*
 * Pins down the exact text that SnapshotText makes from raw numbers, strings and whole snapshots.
 * Number formats and sanitizing are tested alone first, then status(), which joins sections into
 * rows, and value(), which gives one short text for one section. The later expectations are built
 * from the same formats, so a change in rounding shows up in several tests. The tables are looped
 * over with EXPECT, so one failing case does not hide the next.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Integration/SnapshotText.h"
#include "tests/Integration/SnapshotSamples.h"
#include "tests/Integration/TestFiles.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The replacement character U+FFFD in UTF-8: three bytes standing for one character.
const std::string fffd = "\xEF\xBF\xBD";

struct TextCase {
    double x;
    const char* text;
};

TEST(SnapshotTextNumbers, Percent) {
    // The fraction is scaled by 100 and halves round up, so 0.125 is 12.5 and gives 13%. Results
    // are held to 0 to 100, but infinity becomes a question mark instead of 100%.
    const TextCase cases[] = {{0.456, "46%"}, {1.2, "100%"},  {-0.1, "0%"},  {nan, "?%"},
                              {inf, "?%"},    {0.125, "13%"}, {0.005, "1%"}, {0, "0%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotText::percent(c.x), c.text) << c.x;
    }
}

TEST(SnapshotTextNumbers, Bytes) {
    // Units step by 1024 and the unit is chosen after rounding: 1023.5 rounds to 1024 and so reads
    // 1.00 KB, not 1024 B. Larger units show three significant digits. TB is the last unit, so
    // 5000 TB is not shortened further, and negative sizes count as 0.
    const TextCase cases[] = {
        {1023, "1023 B"},
        {1023.5, "1.00 KB"},
        {1536, "1.50 KB"},
        {10240, "10.0 KB"},
        {102400, "100 KB"},
        {-5, "0 B"},
        {inf, "? B"},
        {nan, "? B"},
        {0, "0 B"},
        {0.5, "1 B"},
        {1099511627776.0 * 5000, "5000 TB"},
        {1073741824, "1.00 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotText::bytes(c.x), c.text) << c.x;
    }
}

TEST(SnapshotTextNumbers, Rate) {
    // Rates step by 1000, unlike sizes. Again rounding comes before the choice of unit: 999.4
    // stays 999 B/s while 999.6 becomes 1.00 kB/s. GB/s is the last unit.
    const TextCase cases[] = {{999.4, "999 B/s"},   {999.6, "1.00 kB/s"}, {5e12, "5000 GB/s"},
                              {64000, "64.0 kB/s"}, {-inf, "? B/s"},      {1.5e6, "1.50 MB/s"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotText::rate(c.x), c.text) << c.x;
    }
}

TEST(SnapshotTextNumbers, Watts) {
    // One decimal is shown below 100 W and none from there on. Negative power is kept, not raised
    // to 0 as a size is.
    const TextCase cases[] = {{100, "100 W"}, {12.34, "12.3 W"}, {-1, "-1.0 W"},
                              {inf, "? W"},   {99.94, "99.9 W"}, {250.5, "251 W"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotText::watts(c.x), c.text) << c.x;
    }
}

TEST(SnapshotTextNumbers, WholeNumbers) {
    // Halves round away from zero on both sides. A small negative such as -0.4 must give 0 without
    // a minus sign, and huge values stop at 9e18, which still fits a signed 64-bit integer.
    const TextCase cases[] = {{2.5, "3"},
                              {-2.5, "-3"},
                              {-0.4, "0"},
                              {nan, "?"},
                              {1e300, "9000000000000000000"},
                              {-1e300, "-9000000000000000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotText::number(c.x), c.text) << c.x;
    }
    EXPECT_EQ(SnapshotText::twoDigits(5), "05");
    EXPECT_EQ(SnapshotText::twoDigits(0), "00");
    EXPECT_EQ(SnapshotText::twoDigits(10), "10");
}

TEST(SnapshotTextSanitizing, ReplacesControlAndBidiCharacters) {
    // Each forbidden character gives one U+FFFD, however many bytes it takes: the three bytes of
    // U+202E become a single replacement. An invalid byte such as FF is replaced too. The NUL case
    // passes a length of 5 because a plain literal would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"caf\xC3\xA9 \xF0\x9F\x94\xA5", "caf\xC3\xA9 \xF0\x9F\x94\xA5"},
        {"a\tb", "a" + fffd + "b"},
        {"line\nbreak\r", "line" + fffd + "break" + fffd},
        {"evil\xE2\x80\xAEtxt.exe", "evil" + fffd + "txt.exe"},  // U+202E
        {"\xE2\x81\xA6iso\xE2\x81\xA9", fffd + "iso" + fffd},    // U+2066, U+2069
        {"\xE2\x80\xAA\xE2\x80\xAD", fffd + fffd},               // U+202A, U+202D
        {"del\x7F", "del" + fffd},
        {"nel\xC2\x85", "nel" + fffd},  // U+0085
        {std::string("nul\0x", 5), "nul" + fffd + "x"},
        {"bad\xFF", "bad" + fffd},
        {"\xE2\x80\x8F rlm stays", "\xE2\x80\x8F rlm stays"},  // U+200F is not listed
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(SnapshotText::sanitized(in), out) << in;
        // The quick check must agree with the full one: it is true exactly when sanitizing changes
        // the text.
        EXPECT_EQ(SnapshotText::needsSanitizing(in), in != out) << in;
    }
}

TEST(SnapshotTextStatus, FullSnapshot) {
    // The fixture is compared byte for byte, including spacing and the final line feed.
    EXPECT_EQ(SnapshotText::status(testing::fullSnapshot()), testing::fixture("status-full.txt"));
}

TEST(SnapshotTextStatus, EmptySnapshotIsOneLineFeed) {
    EXPECT_EQ(SnapshotText::status(MetricsSnapshot(1)), "\n");
}

TEST(SnapshotTextStatus, RowsThatDependOnContent) {
    MetricsSnapshot snapshot(1);
    // Power with all four values absent and an empty fan list give no row, while an empty insight
    // list gives a row saying that nothing was found. Battery time is in minutes, so 5 reads 0:05.
    snapshot.power = S::Power{};
    snapshot.insights = std::vector<S::Insight>{};
    snapshot.battery = S::Battery{0.5, "charging", 5};
    snapshot.thermal = S::Thermal{"nominal", std::nullopt, true, std::nullopt};
    snapshot.fans = std::vector<S::Fan>{};
    EXPECT_EQ(SnapshotText::status(snapshot),
              "Battery   50%, charging, 0:05 left\n"
              "Thermal   nominal, throttling\n"
              "Insights  nothing unusual\n");
}

TEST(SnapshotTextStatus, NamesCannotBreakARow) {
    MetricsSnapshot snapshot(1);
    // The line feed, the tab and U+202E are each replaced, so a process name stays within its own
    // row.
    snapshot.topProcesses = std::vector<S::Process>{{"two\nlines\t\xE2\x80\xAE", 0.5, 1024}};
    snapshot.insights = std::vector<S::Insight>{{"k", "high", 1, "head\nline"}};
    EXPECT_EQ(SnapshotText::status(snapshot), "Insights  high: head" + fffd +
                                                  "line\n"
                                                  "Top CPU   two" +
                                                  fffd + "lines" + fffd + fffd +
                                                  "  50%  1.00 KB\n");
}

TEST(SnapshotTextValue, EverySection) {
    auto s = testing::fullSnapshot();
    // Expected texts follow from the sample: 20000000000 bytes divided by 1024 three times is
    // 18.63, shown as 18.6 GB. With one decimal an exact tie goes to the even digit, so 12.75 W
    // gives 12.8 but 1.25 W gives 1.2. Whole numbers round halves up instead: 2450.5 rpm gives
    // 2451.
    const std::pair<SnapshotSection, const char*> cases[] = {
        {SnapshotSection::cpu, "CPU 50%  user 38%  system 13%"},
        {SnapshotSection::memory, "Memory 18.6 GB used  pressure warning"},
        {SnapshotSection::network, "down 1.25 MB/s  up 64.0 kB/s"},
        {SnapshotSection::battery, "Battery 82%  discharging"},
        {SnapshotSection::power, "system 12.8 W  CPU 4.5 W  GPU 1.2 W"},
        {SnapshotSection::thermal, "fair"},
        {SnapshotSection::gpu, "GPU 30%"},
        {SnapshotSection::fans, "2400 rpm  2451 rpm"},
    };
    for (const auto& [section, text] : cases) {
        EXPECT_EQ(SnapshotText::value(s, section), std::optional<std::string>(text))
            << rawValue(section);
    }
    // These two sections are filled in the sample and still give no text, so nothing here means
    // unsupported as well as absent.
    EXPECT_EQ(SnapshotText::value(s, SnapshotSection::insights), std::nullopt);
    EXPECT_EQ(SnapshotText::value(s, SnapshotSection::processes), std::nullopt);
}

TEST(SnapshotTextValue, AbsentAndEmptyParts) {
    MetricsSnapshot snapshot(1);
    for (auto section : allSnapshotSections) {
        EXPECT_EQ(SnapshotText::value(snapshot, section), std::nullopt) << rawValue(section);
    }
    // Only the third value, the Neural Engine's, is set. A section that is present but has nothing
    // to show gives an empty string, which callers must tell apart from no value.
    snapshot.power = S::Power{std::nullopt, std::nullopt, 3.0, std::nullopt};
    snapshot.fans = std::vector<S::Fan>{};
    snapshot.thermal = S::Thermal{"serious", "heavy", true, 90};
    EXPECT_EQ(SnapshotText::value(snapshot, SnapshotSection::power), "")
        << "the Neural Engine alone gives an empty text";
    EXPECT_EQ(SnapshotText::value(snapshot, SnapshotSection::fans), "");
    // The pressure word "heavy" and the temperature are left out; only the level and the
    // throttling flag reach the text.
    EXPECT_EQ(SnapshotText::value(snapshot, SnapshotSection::thermal), "serious  throttling");
    // Only the escape character is replaced. The rest of the terminal sequence is ordinary
    // printable text and stays, but no longer acts as a command.
    snapshot.memory = S::Memory{1, 1, 1, 1, 1, 1, 1, 1, "odd\x1b[2Jword"};
    EXPECT_EQ(SnapshotText::value(snapshot, SnapshotSection::memory),
              "Memory 1 B used  pressure odd" + fffd + "[2Jword");
}

}  // namespace
}  // namespace quillmere
