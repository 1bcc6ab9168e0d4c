/*
 * Drives the process page through a harness: deliver hands over a listing of rows, in some tests
 * with the CPU share of unlisted processes and a count of unreadable ones, and the tests then read
 * what the table, footer, subtitle and accessibility tree make of it. Selection, search and quit
 * requests live in the harness's session, so a test can set them there and look at the widgets, or
 * act on the widgets and look there. Events are processed before a check where the page may take
 * up a change later. The tooltip and row label tests use ProcessTableItemModel alone, with no
 * page. The appearance and the clipboard belong to the whole application, so the tests that switch
 * the appearance put light back at their end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "App/Pages/ProcessTableColumns.h"
#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "tests/Pages/ProcessesPageFixture.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::ProcessesPageHarness;
using testing::sampleProcessRows;

// A minimal row with a fixed start of 77. The session identifies a process by pid and start
// together, so a test that selects or quits one of these rows has to pass 77 as well: pid 812 is
// ProcessRowID{812, 77}. The CPU value decides the place in the table where a test depends on row
// order: 0.5 stands above 0.1.
ProcessRow processRow(std::int32_t pid, std::string name, float cpu = 0.01f) {
    ProcessRow r;
    r.pid = pid;
    r.start = 77;
    r.name = std::move(name);
    r.cpu = cpu;
    return r;
}

// The footer's longest line, with processes that ended and others' disk
// figures unread, is whole at every width the window gives the page: beside
// the unlisted figure where there is room, else on a line of its own, and
// wrapped there when the page is narrower still.
TEST(ProcessesPageTests, FooterShowsAllItsTextsInFull) {
    for (const int width : {900, 560, 420}) {
        SCOPED_TRACE(width);
        ProcessesPageHarness h;
        h.resize(width, 640);
        auto rows = sampleProcessRows(30);
        // Two rows without disk figures add the disk part to the footer's text, which makes the
        // line long enough to strain the narrow widths.
        for (const std::size_t i : {1u, 4u}) {
            rows[i].diskReadPerSecond = std::nullopt;
            rows[i].diskWritePerSecond = std::nullopt;
        }
        h.deliver(rows);
        QApplication::processEvents();
        QWidget* footer = h.page->footer();
        // The search goes through nested widgets too, so labels inside a container of the footer
        // are measured as well. isVisibleTo asks whether a label would show if the footer did,
        // which does not depend on the window being on screen.
        for (QLabel* label : footer->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisibleTo(footer))
                continue;
            SCOPED_TRACE(label->text().toStdString());
            // A wrapped label may be narrower than its text on one line, so only its height is
            // checked, against the height the text needs at the width it was given. An unwrapped
            // label must have its full size hint in both directions, or its text is cut.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->height(), label->sizeHint().height());
                EXPECT_GE(label->width(), label->sizeHint().width());
            }
            // The label's position is relative to its direct parent, so it is mapped to the footer
            // before the comparison. A label can have its full size and still stick out of the
            // footer, which the size checks above would not notice.
            const QRect place(label->mapTo(footer, QPoint(0, 0)), label->size());
            EXPECT_TRUE(footer->rect().contains(place))
                << "at " << place.x() << "," << place.y() << " " << place.width() << "x"
                << place.height() << " in " << footer->width() << "x" << footer->height();
        }
        // The footer itself has to end inside the page: a wrapped line makes it taller, and that
        // height must not push it past the bottom edge.
        EXPECT_LE(footer->mapTo(h.page, QPoint(0, footer->height())).y(), h.page->height());
    }
}

// Before any listing the figure is a dash and not 0%, since nothing has been measured yet. The
// first delivery brings a share of 0.183, which is a fraction of one and reads as 18.3% CPU.
TEST(ProcessesPageTests, TheUnlistedFigureWaitsForTheFirstListing) {
    ProcessesPageHarness h;
    // Joins the texts of all the footer's labels, hidden ones included, so one substring check
    // covers the whole footer however the words are split among labels. It reads the labels afresh
    // at every call, so it can be used before and after a delivery.
    const auto footerTexts = [&] {
        QStringList texts;
        for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_TRUE(footerTexts().contains(QStringLiteral("Kernel and unlisted processes: \u2013")))
        << footerTexts().toStdString();
    EXPECT_FALSE(footerTexts().contains(QStringLiteral("% CPU"))) << footerTexts().toStdString();
    h.deliver(sampleProcessRows(3), 0.183f);
    EXPECT_TRUE(footerTexts().contains(QStringLiteral("Kernel and unlisted processes: 18.3% CPU")))
        << footerTexts().toStdString();
}

TEST(ProcessesPageTests, TheFooterCountsProcessesThatEndedOrCouldNotBeRead) {
    // The count is of listed processes whose details could not be read: on
    // Linux every user's processes are read, so these ended meanwhile or are
    // hidden from this user. None shows no count.
    const struct {
        int count;
        QString text;
    } cases[] = {
        {0, QString()},
        {1, "1 process ended or could not be read"},
        {2, "2 processes ended or could not be read"},
        {57, "57 processes ended or could not be read"},
    };
    // Each count gets a page of its own, so no text from an earlier count can be left in the
    // footer. The cases cover none, the singular at 1 and the plural from 2 on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ProcessesPageHarness h;
        h.deliver(sampleProcessRows(3), 0.183f, c.count);
        QStringList shown;
        for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
            // Hidden labels are left out because with a count of 0 it matters what a user sees,
            // not what text a hidden label may still hold.
            if (label->isVisibleTo(h.page) && !label->text().isEmpty()) {
                shown << label->text();
            }
        }
        const std::string all = shown.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(shown.join(QLatin1Char('|')).contains("system-owned")) << all;
        if (c.text.isEmpty()) {
            EXPECT_FALSE(shown.join(QLatin1Char('|')).contains("ended")) << all;
        } else {
            // On a list of strings, contains compares whole entries: the label has to say exactly
            // this and nothing more. The checks on the joined text above look for a fragment
            // anywhere instead, which suits words that must be absent.
            EXPECT_TRUE(shown.contains(c.text)) << all;
        }
    }
}

// The footer's figures move with every listing, once a second. A screen
// reader reads the newest when it asks and is not sent each one: nothing
// is told while the words stay, nor as the figures move, also where the
// count stands on a line of its own and wraps; the count's line coming and
// going is.
TEST(ProcessesPageTests, TheFooterTellsAScreenReaderNothingAsItsFiguresMove) {
    // Wide, the count beside the unlisted figure; narrow, on a line of its
    // own, wrapped.
    for (const int width : {900, 420}) {
        SCOPED_TRACE(width);
        ProcessesPageHarness h;
        h.resize(width, 640);
        h.deliver(sampleProcessRows(3), 0.183f, 57);
        QApplication::processEvents();
        // Finds a label by how its text begins. The pointers found here are used for the rest of
        // the test, so the footer has to update these same labels in place: events from a
        // replacement label would not be counted.
        const auto footerLine = [&](const QString& start) -> QLabel* {
            for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
                if (label->text().startsWith(start)) {
                    return label;
                }
            }
            return nullptr;
        };
        QLabel* unreadable = footerLine(QStringLiteral("57 processes"));
        QLabel* unlisted = footerLine(QStringLiteral("Kernel and unlisted"));
        ASSERT_TRUE(unreadable && unlisted);
        // Makes sure that each width really gives the layout it is meant to test: unwrapped at
        // 900, wrapped at 420. Without this, both rounds could run on the same layout and still
        // pass.
        ASSERT_EQ(unreadable->wordWrap(), width < 900) << "the count on a line of its own";

        // Listening starts only after the first delivery, so the events from building the footer
        // and first showing the count are not among those heard.
        testing::HeardAccessibility heard;
        // Adds up the events that would make a screen reader speak of either label: a changed name
        // or description, or the label appearing or going away. It counts everything heard since
        // the listener was made or last cleared.
        const auto renamed = [&] {
            std::size_t count = 0;
            for (QLabel* label : {unreadable, unlisted}) {
                for (const auto type : {QAccessible::NameChanged, QAccessible::DescriptionChanged,
                                        QAccessible::ObjectShow, QAccessible::ObjectHide}) {
                    count += heard.about(label, type).size();
                }
            }
            return count;
        };
        // Two deliveries with the same figures come first: rewriting an unchanged text must stay
        // silent too.
        h.deliver(sampleProcessRows(3), 0.183f, 57);
        h.deliver(sampleProcessRows(3), 0.183f, 57);
        EXPECT_EQ(renamed(), 0u) << heard.told();
        // The six rounds move both figures in small steps: the count goes from 57 to 62 and the
        // share from 0.183 to 0.233. The first round repeats the earlier figures, the other five
        // change them.
        for (int i = 0; i < 6; ++i) {
            h.deliver(sampleProcessRows(3), 0.183f + 0.01f * static_cast<float>(i), 57 + i);
        }
        EXPECT_EQ(renamed(), 0u) << heard.told();
        // Silence alone would also be met by a name that had gone stale. Asking for the names now
        // has to give the last round's figures, 57 + 5 = 62 and 0.183 + 0.05 = 23.3%.
        EXPECT_EQ(testing::spokenName(unreadable),
                  QStringLiteral("62 processes ended or could not be read"));
        EXPECT_EQ(testing::spokenName(unlisted),
                  QStringLiteral("Kernel and unlisted processes: 23.3% CPU"));

        heard.clear();
        // A count of 0 takes the line away, and this has to be heard exactly once, as a hide. A
        // name change beside it would mean the label was emptied aloud before it was hidden.
        h.deliver(sampleProcessRows(3), 0.183f, 0);
        EXPECT_EQ(heard.about(unreadable, QAccessible::ObjectHide).size(), 1u) << heard.told();
        EXPECT_EQ(heard.about(unreadable, QAccessible::NameChanged).size(), 0u) << heard.told();
    }
}

// Both kinds of unreadable process share one label: the 2 passed to deliver were not read at all,
// while rows 1, 4 and 7 are listed but lack disk figures, giving "3 others". The two parts are
// joined by a semicolon, and the pictures show the result in both appearances.
TEST(ProcessesPageTests, TheFooterCountsRowsWhoseDiskFiguresCouldNotBeRead) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Applied before the harness is made, so the page is built in this appearance from the
        // start. Switching under an open page has its own test further down.
        ApplicationAppearance::apply(dark ? Appearance::dark() : Appearance::light());
        ProcessesPageHarness h;
        // Other users' processes: their io files are closed to us.
        auto rows = sampleProcessRows(30);
        for (const std::size_t i : {1u, 4u, 7u}) {
            rows[i].diskReadPerSecond = std::nullopt;
            rows[i].diskWritePerSecond = std::nullopt;
        }
        h.deliver(rows, 0.183f, 2);
        QApplication::processEvents();
        QStringList shown;
        for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(h.page) && !label->text().isEmpty()) {
                shown << label->text();
                EXPECT_GE(label->width(), label->sizeHint().width()) << "not cut";
            }
        }
        EXPECT_TRUE(shown.contains(
            "2 processes ended or could not be read; disk figures of 3 others could not be read"))
            << shown.join(QLatin1Char('|')).toStdString();
        testing::saveScreenshot(
            testing::renderWidget(
                h, 1.0,
                toQColor(SystemColors::of(dark ? Appearance::dark() : Appearance::light())
                             .windowBackground)),
            dark ? "Pages/processes-unread-disk-dark" : "Pages/processes-unread-disk-light");
    }
    // The appearance outlives the harness, so without this the tests that run next in the same
    // process would start in dark.
    ApplicationAppearance::apply(Appearance::light());
}

// The subtitle tells how many processes there are, the table how many match the search: with 312
// delivered and "worker-10" searched, the subtitle stays at 312 while 10 rows remain. Before the
// first listing it says that reading is under way instead of counting 0, and a single process
// takes the singular.
TEST(ProcessesPageTests, SubtitleCountsEveryRowWhateverTheSearch) {
    ProcessesPageHarness h;
    EXPECT_EQ(h.page->subtitle(), "Reading processes…");
    EXPECT_EQ(h.page->table()->model()->rowCount(), 0);
    h.deliver(sampleProcessRows(312));
    // Set on the session and not typed, so this also covers the way from the session to the page:
    // the field below has to show the same text.
    h.session->setProcessSearch("worker-10");
    QApplication::processEvents();
    EXPECT_EQ(h.page->subtitle(), "312 processes");
    EXPECT_EQ(h.page->table()->model()->rowCount(), 10) << "worker-100 to worker-109";
    EXPECT_EQ(h.page->searchField()->text(), "worker-10");
    h.deliver(sampleProcessRows(1));
    EXPECT_EQ(h.page->subtitle(), "1 process");
}

// Quit needs a visible selection that may be ended, which excludes pid 1 and this very process.
// Revealing a program does it no harm, so it stays available for those two. A selection that the
// search hides counts as none for both buttons, so nobody acts on a row they cannot see.
TEST(ProcessesPageTests, ButtonsAndMenuFollowTheTargetAndWhoMayBeQuit) {
    struct Case {
        const char* label;
        std::int32_t selectedPID;  // 0: none
        const char* search;
        bool quit;
        bool reveal;
    };
    const Case cases[] = {
        {"nothing selected", 0, "", false, false},
        {"an ordinary process", 812, "", true, true},
        {"pid 1", 1, "", false, true},
        {"this app", static_cast<std::int32_t>(::getpid()), "", false, true},
        {"selected but hidden by the search", 812, "init", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessesPageHarness h;
        h.deliver({processRow(1, "init"), processRow(812, "Mail"),
                   processRow(static_cast<std::int32_t>(::getpid()), "quillmere")});
        if (c.selectedPID) {
            // The selection is made before the search is set. In the last case 812 is therefore
            // selected while it is still listed, and only then hidden by searching for "init".
            h.session->processTable.setSelection(ProcessRowID{c.selectedPID, 77});
        }
        h.session->setProcessSearch(c.search);
        QApplication::processEvents();
        EXPECT_EQ(h.page->quitButton()->isEnabled(), c.quit);
        EXPECT_EQ(h.page->revealButton()->isEnabled(), c.reveal);
    }
}

// The entries of a context menu as (title, enabled); a divider is empty.
std::vector<std::pair<QString, bool>> entriesOf(QMenu& menu) {
    std::vector<std::pair<QString, bool>> entries;
    for (QAction* action : menu.actions()) {
        // A separator is a QAction too and is enabled by default, so it is recorded as disabled
        // explicitly; it then compares equal to the empty pair in the expected list.
        entries.emplace_back(action->text(), !action->isSeparator() && action->isEnabled());
    }
    return entries;
}

// Finds an entry by its exact title, ellipsis included. A missing title is reported with
// ADD_FAILURE because the ASSERT macros return without a value and so cannot be used in a function
// that returns one.
QAction* entry(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
    return nullptr;
}

// Rows are addressed by their place in the table, and the busier process comes first: init with
// 0.5 is row 0, Mail with 0.1 is row 1. For pid 1 the two quit entries stay in the menu but are
// disabled, so the menu has the same shape for every process.
TEST(ProcessesPageTests, ContextMenuOffersQuitOnlyWhereAllowedAndCopiesThePid) {
    ProcessesPageHarness h;
    h.deliver({processRow(1, "init", 0.5f), processRow(812, "Mail", 0.1f)});
    const auto system = h.page->contextMenu(0);
    ASSERT_TRUE(system);
    const std::vector<std::pair<QString, bool>> systemEntries{{"Quit…", false},
                                                              {"Force Quit…", false},
                                                              {"", false},
                                                              {"Reveal in File Manager", true},
                                                              {"Copy PID", true}};
    EXPECT_EQ(entriesOf(*system), systemEntries);
    const auto mail = h.page->contextMenu(1);
    ASSERT_TRUE(mail);
    // Entry 0 is "Quit…", as in the list above; for Mail it is enabled.
    EXPECT_TRUE(entriesOf(*mail)[0].second);
    EXPECT_FALSE(h.page->contextMenu(5)) << "below the rows: no menu";

    entry(*mail, "Copy PID")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "812");
}

// A menu can stay open across several refreshes, so it has to keep the identity of its process and
// not a row number. A menu that looked up row 0 when clicked would act on 300 here, although it
// was opened on 200.
TEST(ProcessesPageTests, AnOpenMenuActsOnItsProcessAfterARefreshMovedTheRows) {
    ProcessesPageHarness h;
    h.deliver({processRow(200, "first", 0.5f), processRow(300, "second", 0.1f)});
    const auto menu = h.page->contextMenu(0);
    ASSERT_TRUE(menu);
    // The table refreshes under the open menu: 300 is now the top row.
    h.deliver({processRow(200, "first", 0.1f), processRow(300, "second", 0.5f)});
    // Proves that the rows did change places. If 200 were still on top, the checks below would
    // pass even for a menu that went by row.
    ASSERT_EQ(h.page->table()
                  ->model()
                  ->index(0, ProcessTableColumns::indexOf(ProcessColumn::pid))
                  .data()
                  .toString(),
              "300");

    entry(*menu, "Copy PID")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "200");
    entry(*menu, "Force Quit…")->trigger();
    // Force Quit only asks: it leaves a confirmation in the session that names the process by its
    // id, and that id is still 200.
    ASSERT_TRUE(h.session->processActions->confirmation());
    EXPECT_EQ(h.session->processActions->confirmation()->target.id.pid, 200);
}

// A plain quit also offers the harsher way, while a force quit has nothing further to offer. The
// request is made on the session directly, and the page has its dialog ready as soon as
// requestQuit returns, without a round of events.
TEST(ProcessesPageTests, ConfirmationOffersTheKindsButtonsAndCancelClearsIt) {
    struct Case {
        ProcessQuitKind kind;
        QStringList buttons;
    };
    const Case cases[] = {
        {ProcessQuitKind::quit, {"Quit", "Force Quit", "Cancel"}},
        {ProcessQuitKind::forceQuit, {"Force Quit", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.join(",").toStdString());
        ProcessesPageHarness h;
        h.deliver({processRow(812, "Mail")});
        h.session->processActions->requestQuit({{812, 77}, "Mail"}, c.kind);
        QMessageBox* dialog = h.page->confirmationDialog();
        ASSERT_NE(dialog, nullptr);
        QStringList texts;
        for (auto* button : dialog->buttons())
            texts << button->text();
        for (const QString& b : c.buttons)
            EXPECT_TRUE(texts.contains(b)) << b.toStdString();
        // Together with the loop above this fixes the exact set of buttons without depending on
        // their order, which differs between desktops.
        EXPECT_EQ(texts.size(), c.buttons.size());
        // Wide enough for a window manager to show its title whole: the
        // app's name, as it has no title of its own.
        QApplication::processEvents();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_GE(dialog->width(),
                  DialogTitle::barWidth(QGuiApplication::applicationDisplayName()));
        for (auto* button : dialog->buttons()) {
            if (button->text() == "Cancel")
                button->click();
        }
        // Cancel is given a round of events before the session is checked; by then the pending
        // confirmation has to be gone.
        QApplication::processEvents();
        EXPECT_EQ(h.session->processActions->confirmation(), std::nullopt);
    }
}

// Two kinds of trouble are shown differently. A refused action puts a notice on the page which the
// user can dismiss, while an unavailable feed hides the table and the footer until rows arrive
// again.
TEST(ProcessesPageTests, UnavailableFeedShowsOnlyTheReasonAndFailuresAreDismissable) {
    ProcessesPageHarness h;
    h.deliver({processRow(812, "Mail")});
    // Pid 1 may not be quit, so this request ends as a failure and not as a confirmation. That
    // gives the test a failure notice without signalling any process.
    h.session->processActions->requestQuit({{1, 77}, "init"}, ProcessQuitKind::quit);
    QApplication::processEvents();
    ASSERT_NE(h.page->failureNotice(), nullptr);
    h.page->failureNotice()->findChild<QPushButton*>()->click();
    QApplication::processEvents();
    // Dismiss has to clear the failure in the session as well as the notice on the page; if only
    // the notice went, the page would have reason to show it again at its next update.
    EXPECT_EQ(h.session->processActions->failure(), std::nullopt);
    EXPECT_EQ(h.page->failureNotice(), nullptr);

    h.unavailable("Process sampling is unavailable.");
    EXPECT_FALSE(h.page->table()->isVisibleTo(h.page));
    EXPECT_FALSE(h.page->footer()->isVisibleTo(h.page));
    h.deliver({processRow(812, "Mail")});
    EXPECT_TRUE(h.page->table()->isVisibleTo(h.page));
}

// The card says why processes cannot be read now, not why they could not
// the first time: a second reason replaces the first in the same card.
TEST(ProcessesPageTests, TheUnavailableCardSaysTheNewestReason) {
    ProcessesPageHarness h;
    h.unavailable("/proc/stat could not be read");
    // The list is kept so that its one card can be compared by address with the card found after
    // the second reason.
    const auto first = h.page->findChildren<UnavailableNotice*>();
    ASSERT_EQ(first.size(), 1);
    h.unavailable("/proc could not be listed");
    const auto shown = h.page->findChildren<UnavailableNotice*>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front()->reason(), "/proc could not be listed");
    EXPECT_EQ(shown.front(), first.front()) << "updated in place";
    EXPECT_TRUE(shown.front()->isVisibleTo(h.page));

    // Listed again, then unavailable for a third reason.
    const QPointer<UnavailableNotice> card = shown.front();
    h.deliver({processRow(812, "Mail")});
    // The page may either delete the card or just hide it once rows are back. The QPointer turns
    // null on deletion, so asking for visibility never touches a deleted card.
    EXPECT_TRUE(card.isNull() || !card->isVisibleTo(h.page));
    h.unavailable("Process sampling is unavailable.");
    const auto third = h.page->findChildren<UnavailableNotice*>();
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third.front()->reason(), "Process sampling is unavailable.");
    EXPECT_TRUE(third.front()->isVisibleTo(h.page));
    EXPECT_FALSE(h.page->table()->isVisibleTo(h.page));
}

// A failed action is told to a screen reader once, when it comes, through
// the app's announcement; nothing of it stays on the page for a reader to
// find again after Dismiss.
TEST(ProcessesPageTests, AFailureIsAnnouncedOnceAndLeavesNothingBehindAfterDismiss) {
    ProcessesPageHarness h;
    h.deliver({processRow(812, "Mail")});
    h.session->processActions->requestQuit({{1, 77}, "init"}, ProcessQuitKind::quit);
    QApplication::processEvents();
    // Kept as a copy, since the session's own failure is gone after Dismiss. Comparing the
    // announcements with a list of one checks the wording and that it was said once.
    const auto failure = h.session->processActions->failure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(h.announced, std::vector<std::string>{*failure});
    EXPECT_EQ(h.page->accessibleDescription(), "");

    h.page->failureNotice()->findChild<QPushButton*>()->click();
    QApplication::processEvents();
    EXPECT_EQ(h.announced.size(), 1u) << "Dismiss is not announced";
    EXPECT_EQ(h.page->accessibleDescription(), "");
}

// Guards what a refresh once a second depends on: rows that did not change are not repainted, and
// the selection belongs to a process and not to a row number. It watches the model's signals, as
// these decide what the view repaints and whether it can keep its selection.
TEST(ProcessesPageTests, ARefreshKeepsTheSelectionOnItsProcessAndTouchesOnlyChangedRows) {
    ProcessesPageHarness h;
    auto rows = sampleProcessRows(1000);
    h.deliver(rows);
    h.session->processTable.setSelection(ProcessRowID{rows[500].pid, rows[500].start});
    QApplication::processEvents();
    int changedRows = 0;
    int layouts = 0;
    auto* model = h.page->table()->model();
    // Connected after the first delivery, so filling the table is not counted. A signal covers the
    // rows from a to b inclusive, hence the + 1: a lone row 20 counts as 1. One broad signal from
    // row 0 to row 980 would count as 981 and fail the check.
    QObject::connect(
        model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& a, const QModelIndex& b) { changedRows += b.row() - a.row() + 1; });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    // Every twentieth row gains one mebibyte: rows 0, 20 and so on up to 980, which makes 1000 /
    // 20 = 50 changed rows.
    for (int i = 0; i < 1000; i += 20)
        rows[static_cast<std::size_t>(i)].footprint += 1 << 20;
    h.deliver(rows);
    EXPECT_EQ(changedRows, 50) << "the held order keeps every row in place";
    EXPECT_EQ(layouts, 0);
    const auto selected = h.page->table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    const int pidColumn = ProcessTableColumns::indexOf(ProcessColumn::pid);
    EXPECT_EQ(model->index(selected.front().row(), pidColumn).data().toString(),
              QString::number(rows[500].pid));

    // A process ends: the rows below move up and the selection follows.
    rows.erase(rows.begin());
    h.deliver(rows);
    // The move is reported as a layout change. A model reset would make the view's selection model
    // drop its selection, and the row could not be followed.
    EXPECT_EQ(layouts, 1);
    const auto after = h.page->table()->selectionModel()->selectedRows();
    ASSERT_EQ(after.size(), 1);
    // With the first row erased, the process that was rows[500] is now rows[499], so the same
    // process is expected as before.
    EXPECT_EQ(model->index(after.front().row(), pidColumn).data().toString(),
              QString::number(rows[499].pid));
}

// The label is built from the row alone, so no page is needed. CPU is a percentage here, unlike
// the fraction that deliver takes for the unlisted share. Memory counts in steps of 1024, so 180 *
// 1024 * 1024 reads 180 MB, while disk rates count in steps of 1000, so 12000 reads 12.0 KB/s. A
// disk rate of 0 is a real reading and is spoken as 0 B/s.
TEST(ProcessesPageTests, RowAccessibilityLabelReadsEveryCellInOrder) {
    ProcessesPageState::Row row;
    row.name = "Mail";
    row.pid = 812;
    row.cpu = 2.5;
    row.memory = 180ull * 1024 * 1024;
    row.watts = 0.4;
    row.diskRead = 12000;
    row.diskWrite = 0;
    EXPECT_EQ(ProcessTableItemModel::accessibilityLabel(row, true).toStdString(),
              "Mail, CPU 2.5%, Memory 180 MB, Energy 0.4 W, Disk Read 12.0 KB/s, Disk Write 0 B/s, "
              "PID 812");
    // Without a measurement the 0.4 is no reading and the column is not
    // shown: nothing of energy is read out.
    EXPECT_EQ(ProcessTableItemModel::accessibilityLabel(row, false).toStdString(),
              "Mail, CPU 2.5%, Memory 180 MB, Disk Read 12.0 KB/s, Disk Write 0 B/s, PID 812");
    // Another user's process: its disk figures were not read, and read out
    // as the placeholder, never as 0 B/s.
    row.diskRead = std::nullopt;
    row.diskWrite = std::nullopt;
    EXPECT_EQ(ProcessTableItemModel::accessibilityLabel(row, false).toStdString(),
              "Mail, CPU 2.5%, Memory 180 MB, Disk Read \u2013, Disk Write \u2013, PID 812");
}

// Where energy cannot be measured, the column is absent and not filled with dashes. The test skips
// itself where the process source does measure it.
TEST(ProcessesPageTests, WithoutEnergyMeasurementsThereIsNoEnergyColumnAndNoNote) {
    if (LinuxProcessSource::measuresEnergy) {
        GTEST_SKIP() << "process energy is measured here";
    }
    ProcessesPageHarness h;
    h.deliver(sampleProcessRows(5));
    auto* model = h.page->table()->model();
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c) {
        headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(headers,
              (QStringList{"Process", "CPU %", "Memory", "Disk Read", "Disk Write", "PID"}));
    // The sample rows carry all their figures, so a dash in any cell would mean a column that has
    // nothing to show.
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            EXPECT_NE(model->index(r, c).data().toString(), "\u2013") << r << "," << c;
        }
    }
    EXPECT_EQ(h.page->energyNote(), nullptr);
    for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("Energy")) << label->text().toStdString();
    }
}

TEST(ProcessesPageTests, FooterHelpSaysWhereOtherUsersProcessesAndKernelThreadsAre) {
    ProcessesPageHarness h;
    h.deliver(sampleProcessRows(5));
    QStringList tips;
    for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
        if (!label->toolTip().isEmpty())
            tips << label->toolTip();
    }
    // Without this the loop below would pass on a footer that has no help at all.
    ASSERT_FALSE(tips.isEmpty());
    for (const QString& tip : tips) {
        SCOPED_TRACE(tip.toStdString());
        // They are rows of the table here, not part of the sum.
        EXPECT_TRUE(tip.contains("kernel threads included, so they are listed in the table"));
        EXPECT_FALSE(tip.contains("Mac"));
    }
}

// Qt guesses whether a tooltip is rich text, so a process name that looks like HTML could be
// rendered instead of shown. The names cover tags, a bare ampersand with an image tag, a plain
// name, and two spaces in a row, which HTML would collapse into one if the tooltip were escaped
// without keeping them.
TEST(ProcessesPageTests, ProcessNamesInTooltipsAreNeverMarkup) {
    const char* const names[] = {"<b>big</b><i>x", "a & b <img src=x>", "plain-name",
                                 "two  spaces"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ProcessTableItemModel model;
        ProcessesPageState::Row row;
        row.name = name;
        model.setRows({row});
        const QString tip = model.index(0, 0).data(Qt::ToolTipRole).toString();
        // As a tooltip reads it: markup when it looks like markup.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip)) {
            shown.setHtml(tip);
        } else {
            shown.setPlainText(tip);
        }
        // What the reader sees must equal the name, character for character. Had "<b>big</b><i>x"
        // been taken as markup, this would read "bigx".
        EXPECT_EQ(shown.toPlainText().toStdString(), name);
        QTextCursor cursor(&shown);
        // A cursor's charFormat describes the character before it, so it has to step past the
        // first one. With the first name taken as markup, that character would be a bold b.
        cursor.movePosition(QTextCursor::NextCharacter);
        EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
        EXPECT_FALSE(cursor.charFormat().fontItalic());
    }
}

TEST(ProcessesPageTests, RowsShowTheIconOfTheirDesktopApplication) {
    // Declared before the harness, so the folder and the icon file in it are still there until the
    // page is gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString iconPath = folder.filePath("mail.png");
    QImage drawn(32, 32, QImage::Format_ARGB32);
    drawn.fill(Qt::red);
    ASSERT_TRUE(drawn.save(iconPath));

    ProcessesPageHarness h;
    // Registered under the pid of the first row and before the delivery. The application's name
    // then replaces the process's own: the row reads "Thunderbird" where the process is called
    // "thunderbird".
    h.fixture.applications->add({812, std::string("thunderbird"), std::string("Thunderbird"),
                                 IconRef{iconPath.toStdString()}});
    h.deliver({processRow(812, "thunderbird", 0.5f), processRow(900, "bash", 0.1f)});
    auto* model = h.page->table()->model();
    ASSERT_EQ(model->index(0, 0).data().toString(), "Thunderbird");
    const QImage icon = model->index(0, 0).data(Qt::DecorationRole).value<QImage>();
    ASSERT_FALSE(icon.isNull());
    // The middle pixel is read because the icon may be delivered in another size than the 32 by 32
    // drawn here, and scaling can soften edges but leaves the centre of a plain red square red.
    EXPECT_EQ(QColor(icon.pixel(icon.width() / 2, icon.height() / 2)), QColor(Qt::red));
    EXPECT_FALSE(model->index(1, 0).data(Qt::DecorationRole).isValid())
        << "no application: no icon";
}

// A screen reader's user cannot open the context menu by pointing at a row, so the actions hang on
// the row's accessible element itself. A disallowed action is left out here, where the menu shows
// it disabled: pid 1 offers no quitting at all.
TEST(ProcessesPageTests, EachRowOffersItsActionsToAssistiveTools) {
    ProcessesPageHarness h;
    h.deliver({processRow(812, "Mail", 0.5f), processRow(1, "init", 0.1f)});
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(h.page->table());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->childCount(), 3) << "the column header, then one element per row";

    struct Case {
        int child;
        QString name;
        QStringList actions;
    };
    const Case cases[] = {
        {1, "Mail", {"Quit", "Force Quit", "Reveal in File Manager", "Copy PID"}},
        {2, "init", {"Reveal in File Manager", "Copy PID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface* row = table->child(c.child);
        ASSERT_TRUE(row);
        // The one element speaks for the whole row: its name begins with the process and goes on
        // with the figures. As it has no children, a reader is not led through the cells one at a
        // time.
        EXPECT_TRUE(row->text(QAccessible::Name).startsWith(c.name + ", CPU "));
        EXPECT_EQ(row->childCount(), 0) << "the cell is one element";
        EXPECT_EQ(table->indexOfChild(row), c.child);
        ASSERT_TRUE(row->actionInterface());
        EXPECT_EQ(row->actionInterface()->actionNames(), c.actions);
    }

    // This element is kept across the delivery below. Child 1 is Mail now, and child 2 once init
    // uses more CPU, so doing "Quit" on the kept element shows that it holds on to its process and
    // not to its place.
    QAccessibleInterface* mail = table->child(1);
    mail->actionInterface()->doAction("Copy PID");
    EXPECT_EQ(QApplication::clipboard()->text(), "812");
    // The element follows its process when the rows move.
    h.deliver({processRow(812, "Mail", 0.1f), processRow(1, "init", 0.5f)});
    EXPECT_EQ(table->indexOfChild(mail), 2);
    mail->actionInterface()->doAction("Quit");
    // As from the menu, quitting through an assistive tool only raises the confirmation; nothing
    // is ended without it.
    ASSERT_TRUE(h.session->processActions->confirmation());
    EXPECT_EQ(h.session->processActions->confirmation()->target.id.pid, 812);
    EXPECT_EQ(h.session->processActions->confirmation()->kind, ProcessQuitKind::quit);
}

// The header exists without any rows, so nothing is delivered. The same explanation is given as
// tooltip and as accessible description, since a screen reader's user would not meet the tooltip
// by hovering.
TEST(ProcessesPageTests, TheMemoryHeaderSaysWhatItCounts) {
    ProcessesPageHarness h;
    auto* model = h.page->table()->model();
    const int memory = ProcessTableColumns::indexOf(ProcessColumn::memory);
    const QString tip = model->headerData(memory, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("alone holds")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("swapped out")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("resident")) << tip.toStdString();
    EXPECT_EQ(model->headerData(memory, Qt::Horizontal, Qt::AccessibleDescriptionRole), tip);
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid())
        << "the Process column says what it is";
}

TEST(ProcessesPageTests, EveryColumnKeepsItsOwnMinimumWidth) {
    ProcessesPageHarness h;
    h.deliver(sampleProcessRows(5));
    auto* header = h.page->table()->horizontalHeader();
    // QHeaderView has one minimum size for all its sections, so separate minimums have to be
    // enforced by the page's own table. The check follows each resize directly: the width must be
    // corrected by the time resizeSection returns. Column 0 is left for the narrow window below.
    for (int c = 1; c < ProcessTableColumns::count; ++c) {
        SCOPED_TRACE(c);
        header->resizeSection(c, 20);  // dragged far past its minimum
        EXPECT_EQ(header->sectionSize(c),
                  ProcessTableColumns::minimum[static_cast<std::size_t>(c)]);
    }
    // A narrow page squeezes the first column, which must still keep its minimum.
    h.resize(520, 640);
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(0), ProcessTableColumns::minimum[0]);
}

// A refresh comes every second, in the middle of typing, and must leave the focus, the text and
// the caret alone. The keys E and R are pressed with a delivery between them: "er" shows that the
// first letter stayed and that the second went in after it. Selected text would give "r", a caret
// moved to the start "re".
TEST(ProcessesPageTests, TypingInTheSearchSurvivesARefresh) {
    ProcessesPageHarness h;
    h.deliver(sampleProcessRows(30));
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before the field is focused.
    QApplication::setActiveWindow(&h);
    h.page->searchField()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), h.page->searchField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    h.deliver(sampleProcessRows(31));  // another count: the subtitle changes
    ASSERT_EQ(h.page->subtitle(), "31 processes");
    ASSERT_EQ(QApplication::focusWidget(), h.page->searchField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
    EXPECT_EQ(h.page->searchField()->text(), "er");
}

TEST(ProcessesPageTests, LeavingThePageFreesTheOrderAndTheSelection) {
    ProcessesPageHarness h;
    h.deliver({processRow(812, "Mail")});
    h.session->processTable.setSelection(ProcessRowID{812, 77});
    // Hiding is how the page learns that it was left. Both checks follow without a round of
    // events, so the state has to be released during the call; otherwise a return to the page
    // would start with an old order and selection.
    h.page->hide();
    EXPECT_EQ(h.session->processTable.selection(), std::nullopt);
    EXPECT_EQ(h.session->processTable.heldOrder(), std::nullopt);
}

TEST(ProcessesPageTests, TheOpenPageFollowsASwitchOfTheAppearance) {
    // Text colours can be translucent, while a contrast ratio needs opaque ones. This lays c over
    // the colour under it by its alpha: black at alpha 0.5 over white gives 1 * (1 - 0.5) = 0.5 in
    // each channel. An opaque colour comes out unchanged.
    const auto rgba = [](const QColor& c, const QColor& under) {
        const double a = c.alphaF();
        return Rgba{c.redF() * a + under.redF() * (1 - a),
                    c.greenF() * a + under.greenF() * (1 - a),
                    c.blueF() * a + under.blueF() * (1 - a), 1};
    };
    for (const bool toDark : {true, false}) {
        SCOPED_TRACE(toDark ? "light to dark" : "dark to light");
        const Appearance to = toDark ? Appearance::dark() : Appearance::light();
        // The page is built in the opposite appearance and switched only once it is filled. A
        // colour that was fixed while building would still belong to the old appearance and be
        // hard to read on the new window background.
        ApplicationAppearance::apply(toDark ? Appearance::light() : Appearance::dark());
        ProcessesPageHarness h;
        h.deliver(sampleProcessRows(30));
        QApplication::processEvents();
        ApplicationAppearance::apply(to);
        // Lets the page take up the new palette before its colours are read and its picture is
        // taken.
        QApplication::processEvents();
        const QColor window = toQColor(SystemColors::of(to).windowBackground);
        testing::saveScreenshot(
            testing::renderWidget(h, 1.0, window),
            toDark ? "Pages/processes-switched-to-dark" : "Pages/processes-switched-to-light");
        // The rows' text, the header's and the footer's read on the window.
        auto* table = h.page->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        // The header is a widget with its own palette, so it can miss a switch that the table
        // followed. Both Text and ButtonText are checked because table cells and header sections
        // are drawn with different roles.
        for (const QWidget* part : {static_cast<const QWidget*>(table),
                                    static_cast<const QWidget*>(table->horizontalHeader())}) {
            EXPECT_GE(contrastRatio(rgba(part->palette().color(QPalette::Text), window),
                                    rgba(window, window)),
                      4.5);
            EXPECT_GE(contrastRatio(rgba(part->palette().color(QPalette::ButtonText), window),
                                    rgba(window, window)),
                      4.5);
        }
        // Empty and hidden labels show no text and are skipped. The footer is held to a ratio of
        // 3.0, lower than the 4.5 asked of the table and its header.
        for (const QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || label->isHidden()) {
                continue;
            }
            EXPECT_GE(contrastRatio(rgba(label->palette().color(QPalette::WindowText), window),
                                    rgba(window, window)),
                      3.0)
                << label->text().toStdString();
        }
    }
    ApplicationAppearance::apply(Appearance::light());
}

}  // namespace
}  // namespace quillmere
