// Where the keyboard lands, as Debian's screen reader, Orca, tells it: a
// window opened on a page has it in the page; in the process table it reads
// the row with the keyboard, not the list; every stop of Tab says what it
// is.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "tests/Acceptance/OrcaSpeech.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::TemporaryDirectory;
using testing::waitUntil;

class FocusSpeechJourney : public ScreenReaderDesktop {};

// A window opened on a page has the keyboard in the page: Shift+Tab goes
// back to the sections, and Tab from there to the page again, whose stop
// says what it is: a page with no controls is a stop that scrolls it, named
// as the page.
TEST_F(FocusSpeechJourney, TheFirstStopAfterTheSectionsSaysWhatItIs) {
    auto app = launchRead("gpu", QStringLiteral("GPU & Neural Engine"));
    qsizetype before = orca->utterances().size();
    key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^List with")), before))
        << orca->said(before);
    before = orca->utterances().size();
    key(QStringLiteral("Tab"));
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^GPU")), before))
        << orca->said(before);
    quit(*app);
}

// In the process table Orca reads the row with the keyboard: after Down from
// the search, and when the keyboard comes back from a confirmation.
TEST_F(FocusSpeechJourney, TheProcessTableIsReadByTheRowWithTheKeyboard) {
    TemporaryDirectory folder;
    const QString program = QString::fromStdString((folder.path() / "qm-rowcheck").string());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess idle;
    idle.start(program, {QStringLiteral("600")});
    ASSERT_TRUE(idle.waitForStarted(5000));

    auto app = launchRead("processes", QStringLiteral("Processes"));
    // Opened on the page from outside, the page has the keyboard, in its
    // search: what is typed next searches, and does not choose a section.
    ASSERT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Search by name or PID"))))
        << orca->said();
    type(QStringLiteral("qm-rowcheck"));
    const QRegularExpression row(QStringLiteral("^qm-rowcheck, CPU"));
    // Once its row is listed.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& node : tree.nodes(QStringLiteral("Processes"))) {
                if (node.name.startsWith(QStringLiteral("qm-rowcheck, CPU"))) {
                    return true;
                }
            }
            return false;
        },
        20000));
    qsizetype before = orca->utterances().size();
    key(QStringLiteral("Down"));
    EXPECT_TRUE(orca->waitFor(row, before)) << orca->said(before);

    // Ctrl+Alt+Q asks; Escape answers Cancel. Without a window manager
    // nothing hands the keyboard back to the window when the dialog closes:
    // the journey does, as a click on it would. It is back on the row.
    key(QStringLiteral("ctrl+alt+q"));
    ASSERT_TRUE(
        waitUntil([&] { return focusedWindowTitle() != QStringLiteral("Processes"); }, 10000));
    ASSERT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Quit push button")), before))
        << orca->said(before);
    const QString dialog = focusedWindowTitle();
    before = orca->utterances().size();
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !windowShown(dialog); }, 10000)) << dialog.toStdString();
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^Processes$"), QStringLiteral("windowfocus"),
             QStringLiteral("--sync")});
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Processes")));
    EXPECT_TRUE(orca->waitFor(row, before)) << orca->said(before);

    idle.kill();
    idle.waitForFinished(5000);
    quit(*app);
}

// The Processes page's footer moves with every listing, once a second: a
// screen reader reads it when asked and is not told each new figure, which
// would talk over everything else.
TEST_F(FocusSpeechJourney, TheProcessesFooterIsNotSpokenWithEachListing) {
    auto app = launchRead("processes", QStringLiteral("Processes"));
    ASSERT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Search by name or PID"))))
        << orca->said();
    const qsizetype before = orca->utterances().size();
    // Three new figures in the footer, as assistive tools read it.
    const QString footer = QStringLiteral("Kernel and unlisted processes: ");
    QStringList figures;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& node : tree.nodes(QStringLiteral("Processes"))) {
                if (node.name.startsWith(footer) && !figures.contains(node.name)) {
                    figures << node.name;
                }
            }
            return figures.size() >= 3;
        },
        30000))
        << "the footer read " << figures.join(QStringLiteral(" | ")).toStdString();
    for (const QString& said : orca->utterances().mid(before)) {
        EXPECT_FALSE(said.contains(QStringLiteral("unlisted")) ||
                     said.contains(QStringLiteral("could not")))
            << "Orca said \"" << said.toStdString() << "\"";
    }
    quit(*app);
}

// Orca as a person who has it say where an item stands ("2 of 5").
class PositionSpeechJourney : public ScreenReaderDesktop {
protected:
    PositionSpeechJourney() { positions = OrcaSpeech::Positions::spoken; }

    // The place Orca says after the utterance at `from`: "2 of 5" gives
    // {2, 5}.
    std::optional<std::pair<int, int>> placeSaid(qsizetype from) {
        static const QRegularExpression place(QStringLiteral("^(\\d+) of (\\d+)\\.?$"));
        const auto at = orca->waitFor(place, from);
        if (!at) {
            return std::nullopt;
        }
        const QRegularExpressionMatch match = place.match(orca->utterances()[*at]);
        return std::pair{match.captured(1).toInt(), match.captured(2).toInt()};
    }
};

// The CPU page's Top Processes list is one Tab stop, heard with its number
// of rows and the row's place; Down walks its rows, each with its place, and
// one Tab leaves it.
TEST_F(PositionSpeechJourney, TopProcessesRowsAreHeardWithTheirPlace) {
    auto app = launchRead("cpu", QStringLiteral("CPU"));
    // Until the first listing the list has no row, and is no stop.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& node : tree.nodes(QStringLiteral("CPU"))) {
                if (node.role == QStringLiteral("list item") &&
                    node.name.endsWith(QLatin1Char('%'))) {
                    return true;
                }
            }
            return false;
        },
        20000))
        << "the list has no rows";
    const qsizetype said = orca->utterances().size();
    const auto row = tabTo(QRegularExpression(QStringLiteral("%$")));
    ASSERT_TRUE(row);
    const auto rows =
        orca->waitFor(QRegularExpression(QStringLiteral("^List with (\\d+) items?")), said);
    ASSERT_TRUE(rows) << orca->said(said);
    const int count = QRegularExpression(QStringLiteral("(\\d+)"))
                          .match(orca->utterances()[*rows])
                          .captured(1)
                          .toInt();
    EXPECT_EQ(placeSaid(*row), std::pair(1, count)) << orca->said(said);
    if (count > 1) {
        const qsizetype before = orca->utterances().size();
        key(QStringLiteral("Down"));
        const auto place = placeSaid(before);
        ASSERT_TRUE(place) << orca->said(before);
        EXPECT_EQ(place->second, count) << orca->said(before);
        EXPECT_GE(place->first, 2) << orca->said(before);
    }
    const qsizetype focused = orca->focused().size();
    key(QStringLiteral("Tab"));
    EXPECT_TRUE(orca->waitForFocus(QRegularExpression(QStringLiteral("^Sections$")), focused))
        << "one Tab did not leave the list\n"
        << orca->said(said);
    quit(*app);
}

// History's range choices: the group is named as the keyboard comes into
// it, once; each choice is heard with its place among the five.
TEST_F(PositionSpeechJourney, TheRangeChoicesAreHeardWithTheirPlaceAndTheGroupOnce) {
    auto app = launchRead("history", QStringLiteral("History"));
    const qsizetype said = orca->utterances().size();
    const auto first = tabTo(QRegularExpression(QStringLiteral("^5 Min")));
    ASSERT_TRUE(first);
    EXPECT_EQ(placeSaid(*first), std::pair(1, 5)) << orca->said(said);
    const qsizetype before = orca->utterances().size();
    const qsizetype focused = orca->focused().size();
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(orca->waitForFocus(QRegularExpression(QStringLiteral("^15 Min")), focused))
        << orca->said(before);
    EXPECT_EQ(placeSaid(before), std::pair(2, 5)) << orca->said(before);
    // Within the group its name is not said again.
    const QStringList heard = orca->utterances();
    EXPECT_EQ(heard.mid(said).filter(QRegularExpression(QStringLiteral("^Range\\b"))).size(), 1)
        << orca->said(said);
    quit(*app);
}

}  // namespace
}  // namespace quillmere::acceptance
