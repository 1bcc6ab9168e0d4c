// Where the keyboard lands, as Debian's screen reader, Orca, tells it: in
// the process table it reads the row with the keyboard, not the list; every
// stop of Tab says what it is.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <memory>

#include "tests/Acceptance/OrcaSpeech.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::TemporaryDirectory;
using testing::waitUntil;

class FocusSpeechJourney : public ScreenReaderDesktop {};

// Tab from the sections goes to the page, and the stop says what it is: a
// page with no controls is a stop that scrolls it, named as the page.
TEST_F(FocusSpeechJourney, TheFirstStopAfterTheSectionsSaysWhatItIs) {
    auto app = launchRead("gpu", QStringLiteral("GPU & Neural Engine"));
    const qsizetype before = orca->utterances().size();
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
    // The page's first stop is its search.
    key(QStringLiteral("Tab"));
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

}  // namespace
}  // namespace quillmere::acceptance
