// What Debian's screen reader, Orca, says of the app as a person who cannot
// see the screen takes it: the window it opens on.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>

#include <sqlite3.h>

#include "App/Pages/ProcessTableColumns.h"
#include "tests/Acceptance/OrcaSpeech.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::TemporaryDirectory;
using testing::waitUntil;

// Runs `sql` on the database at `file`; whether all of it ran.
bool execute(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ran = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

class SpeechJourney : public ScreenReaderDesktop {
protected:
    // The app with its window open on that page, once Orca knows.
    std::unique_ptr<AppProcess> launchOn(const std::string& section, const QString& title,
                                         const std::string& settings = {}) {
        auto app = launchRead(section, title, settings);
        // The sidebar's entry of the page has the focus first; a walk with
        // Tab starts once Orca was told so.
        EXPECT_TRUE(orca->waitForFocus(QRegularExpression(
            QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$'))))
            << orca->said();
        return app;
    }
};

TEST_F(SpeechJourney, OrcaReadsTheWindowTheAppOpens) {
    auto app = launchOn("insights", QStringLiteral("Insights & Alerts"));
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Insights & Alerts"))))
        << orca->said();
    quit(*app);
}

// The duration picker, reached with Tab, is read with its label and its
// value, and Down is told as the new value.
TEST_F(SpeechJourney, ThePickerIsHeardWithItsLabelAndValueAndItsChange) {
    auto app = launchOn("insights", QStringLiteral("Insights & Alerts"));
    const auto label = tabTo(QRegularExpression(QStringLiteral("^CPU Above duration")));
    ASSERT_TRUE(label);  // tabTo says where it stopped
    // Orca reads the label and the value as two utterances, one after the
    // other.
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^for 5 minutes")), *label + 1))
        << orca->said(*label);

    // The new value, and nothing before it.
    const qsizetype before = orca->utterances().size();
    key(QStringLiteral("Down"));
    const auto value = orca->waitFor(QRegularExpression(QStringLiteral("^for 10 minutes")), before);
    EXPECT_TRUE(value) << orca->said(before);
    EXPECT_EQ(value, orca->waitFor(QRegularExpression(QStringLiteral(".")), before))
        << orca->said(before);
    EXPECT_TRUE(waitUntil(
        [&] { return setting(QStringLiteral("insights.rules")).contains(QStringLiteral("600")); },
        10000))
        << "rules: " << setting(QStringLiteral("insights.rules")).toStdString();
    quit(*app);
}

// The Settings page's pickers are heard as the alert pickers are: by their
// label, with the chosen value after it.
TEST_F(SpeechJourney, TheSettingsPickersAreHeardWithTheirLabelAndValue) {
    auto app = launchOn("settings", QStringLiteral("Settings"),
                        "menuBar.cpu.enabled=true\nmenuBar.cpu.style=glyphValue");
    const auto label = tabTo(QRegularExpression(QStringLiteral("^CPU style")));
    ASSERT_TRUE(label);  // tabTo says where it stopped
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Icon and Value")), *label + 1))
        << orca->said(*label);
    quit(*app);
}

// What the pages announce is spoken without moving the focus: a sort chosen
// with the pointer, and with the keyboard on the column header the column
// reached and the new order.
TEST_F(SpeechJourney, ANewSortOrderIsSpoken) {
    const QString title = QStringLiteral("Processes");
    auto app = launchOn("processes", title);
    // The header is one element: its columns lie where the table fits them.
    const auto header = settledPlace(QStringLiteral("Sort By"), {}, title);
    ASSERT_TRUE(header) << "no column header";
    const auto widths = ProcessTableColumns::fit(header->width(), ProcessTableColumns::ideal);
    const int memory = ProcessTableColumns::indexOf(ProcessColumn::memory);
    const int left = std::accumulate(widths.begin(), widths.begin() + memory, header->left());
    const qsizetype before = orca->utterances().size();
    click(left + widths[static_cast<std::size_t>(memory)] / 2, header->center().y());
    EXPECT_TRUE(
        orca->waitFor(QRegularExpression(QStringLiteral("Sorted by Memory, descending")), before))
        << orca->said(before);

    // The click leaves the keyboard in the table; the header is the stop
    // before it.
    const qsizetype focus = orca->focused().size();
    key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(orca->waitForFocus(QRegularExpression(QStringLiteral("^Sort By$")), focus))
        << orca->said(before);
    const qsizetype moved = orca->utterances().size();
    key(QStringLiteral("Right"));
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("Disk Read")), moved))
        << orca->said(moved);
    const qsizetype sorted = orca->utterances().size();
    key(QStringLiteral("space"));
    EXPECT_TRUE(
        orca->waitFor(QRegularExpression(QStringLiteral("Disk Read, sorted descending")), sorted))
        << orca->said(sorted);
    quit(*app);
}

// A tile moved from the keyboard is told where it now stands, and the
// keyboard stays on it.
TEST_F(SpeechJourney, AMovedTileIsSpoken) {
    const QString title = QStringLiteral("Overview");
    auto app = launchOn("overview", title);
    ASSERT_TRUE(tabTo(QRegularExpression(QStringLiteral("^CPU"))));
    const qsizetype before = orca->utterances().size();
    key(QStringLiteral("ctrl+alt+Right"));
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("CPU moved to position 2 of \\d+")),
                              before))
        << orca->said(before);
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString tiles = setting(QStringLiteral("desktop.overview.tiles"));
            return tiles.indexOf(QStringLiteral("cpu")) > tiles.indexOf(QStringLiteral("memory"));
        },
        10000))
        << setting(QStringLiteral("desktop.overview.tiles")).toStdString();
    quit(*app);
}

// An event picked on the History page is explained, and the explanation is
// spoken once it is in.
TEST_F(SpeechJourney, TheExplanationOfAPickedEventIsSpoken) {
    // A first run makes the history file; then it holds a reading and a
    // wake two minutes ago.
    writeOwnSettings("history.enabled=true");
    {
        auto app = launch();
        ASSERT_TRUE(app->waitForLog("History recording started")) << app->log().toStdString();
        quit(*app);
    }
    const auto now = static_cast<long long>(QDateTime::currentSecsSinceEpoch());
    const long long at = (now - 120) / 10 * 10;
    ASSERT_TRUE(execute(historyDatabase(),
                        "INSERT OR IGNORE INTO series (metric, field, label, unit, scale) "
                        "VALUES ('cpu', 'total', '', 'fraction', 0.0001);"
                        "INSERT INTO rollup_10s (series_id, ts, min, avg, max, count) "
                        "SELECT id, " +
                            std::to_string(at) +
                            ", 2000, 2500, 3000, 10 FROM series "
                            "WHERE metric = 'cpu' AND field = 'total' AND label = '';"
                            "INSERT INTO event (ts, kind, severity) VALUES (" +
                            std::to_string(at) + ", 3, 0);"));

    auto app = launchOn("history", QStringLiteral("History"), "history.enabled=true");
    // The event's marker, picked with the pointer.
    std::optional<QRect> marker;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : tree.nodes(QStringLiteral("History"))) {
                if (node.name.startsWith(QStringLiteral("Wake at ")) && !node.extents.isEmpty()) {
                    marker = node.extents;
                }
            }
            return marker.has_value();
        },
        15000));
    const qsizetype before = orca->utterances().size();
    click(marker->center().x(), marker->center().y());
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("Your computer woke at")), before))
        << orca->said(before);
    quit(*app);
}

// A process action that fails says why, spoken once it is known: here the
// process ended while its quit waited for the confirmation.
TEST_F(SpeechJourney, AFailedProcessActionIsSpoken) {
    TemporaryDirectory folder;
    const QString program = QString::fromStdString((folder.path() / "qm-speechcheck").string());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess idle;
    idle.start(program, {QStringLiteral("600")});
    ASSERT_TRUE(idle.waitForStarted(5000));

    const QString title = QStringLiteral("Processes");
    auto app = launchOn("processes", title);
    // Opened on the page, the window has the keyboard in its search.
    ASSERT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Search")))) << orca->said();
    type(QStringLiteral("qm-speechcheck"));
    // Down in the search selects the first row once the search has found it.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto nodes = tree.nodes(title);
            return std::any_of(nodes.begin(), nodes.end(), [](const AccessibleTree::Node& node) {
                return node.name.startsWith(QStringLiteral("qm-speechcheck"));
            });
        },
        15000));
    key(QStringLiteral("Down"));
    key(QStringLiteral("ctrl+alt+q"));
    ASSERT_TRUE(waitUntil([&] { return focusedWindowTitle() != title; }, 10000));
    idle.kill();
    ASSERT_TRUE(idle.waitForFinished(5000));
    const qsizetype before = orca->utterances().size();
    key(QStringLiteral("Return"));
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("is no longer running")), before))
        << orca->said(before);
    quit(*app);
}

}  // namespace
}  // namespace quillmere::acceptance
