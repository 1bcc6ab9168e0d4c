#include <gtest/gtest.h>

#include <unistd.h>

#include <QClipboard>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "tests/Pages/ProcessesPageFixture.h"

namespace quillmere {
namespace {

using testing::ProcessesPageHarness;
using testing::sampleProcessRows;

ProcessRow processRow(std::int32_t pid, std::string name, float cpu = 0.01f) {
    ProcessRow r;
    r.pid = pid;
    r.start = 77;
    r.name = std::move(name);
    r.cpu = cpu;
    return r;
}

TEST(ProcessesPageTests, FooterShowsAllItsTextsInFull) {
    ProcessesPageHarness h;
    h.show();
    h.deliver(sampleProcessRows(30));
    QApplication::processEvents();
    for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->isHidden()) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->height(), label->sizeHint().height());
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    EXPECT_GE(h.page->footer()->height(), h.page->footer()->minimumSizeHint().height());
}


TEST(ProcessesPageTests, SubtitleCountsEveryRowWhateverTheSearch) {
    ProcessesPageHarness h;
    EXPECT_EQ(h.page->subtitle(), "Reading processes…");
    EXPECT_EQ(h.page->table()->model()->rowCount(), 0);
    h.deliver(sampleProcessRows(312));
    h.session->setProcessSearch("worker-10");
    QApplication::processEvents();
    EXPECT_EQ(h.page->subtitle(), "312 processes");
    EXPECT_EQ(h.page->table()->model()->rowCount(), 10) << "worker-100 to worker-109";
    EXPECT_EQ(h.page->searchField()->text(), "worker-10");
}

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
            h.session->processTable.setSelection(ProcessRowID{c.selectedPID, 77});
        }
        h.session->setProcessSearch(c.search);
        QApplication::processEvents();
        EXPECT_EQ(h.page->quitButton()->isEnabled(), c.quit);
        EXPECT_EQ(h.page->revealButton()->isEnabled(), c.reveal);
    }
}

TEST(ProcessesPageTests, ContextMenuOffersQuitOnlyWhereAllowedAndCopiesThePid) {
    ProcessesPageHarness h;
    h.deliver({processRow(1, "init", 0.5f), processRow(812, "Mail", 0.1f)});
    const auto system = h.page->contextMenuEntries(0);
    ASSERT_EQ(system.size(), 5u);
    EXPECT_EQ(system[0], (std::pair<QString, bool>{"Quit…", false}));
    EXPECT_EQ(system[1], (std::pair<QString, bool>{"Force Quit…", false}));
    EXPECT_EQ(system[3], (std::pair<QString, bool>{"Reveal in File Manager", true}));
    EXPECT_TRUE(h.page->contextMenuEntries(1)[0].second);
    EXPECT_TRUE(h.page->contextMenuEntries(5).empty()) << "below the rows: no menu";

    h.page->copyPID(1);
    EXPECT_EQ(QApplication::clipboard()->text(), "812");
}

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
        for (auto* button : dialog->buttons()) texts << button->text();
        for (const QString& b : c.buttons) EXPECT_TRUE(texts.contains(b)) << b.toStdString();
        EXPECT_EQ(texts.size(), c.buttons.size());
        for (auto* button : dialog->buttons()) {
            if (button->text() == "Cancel") button->click();
        }
        QApplication::processEvents();
        EXPECT_EQ(h.session->processActions->confirmation(), std::nullopt);
    }
}

TEST(ProcessesPageTests, UnavailableFeedShowsOnlyTheReasonAndFailuresAreDismissable) {
    ProcessesPageHarness h;
    h.deliver({processRow(812, "Mail")});
    h.session->processActions->requestQuit({{1, 77}, "init"}, ProcessQuitKind::quit);
    QApplication::processEvents();
    ASSERT_NE(h.page->failureNotice(), nullptr);
    h.page->failureNotice()->findChild<QPushButton*>()->click();
    QApplication::processEvents();
    EXPECT_EQ(h.session->processActions->failure(), std::nullopt);
    EXPECT_EQ(h.page->failureNotice(), nullptr);

    h.unavailable("Process sampling is unavailable.");
    EXPECT_FALSE(h.page->table()->isVisibleTo(h.page));
    EXPECT_FALSE(h.page->footer()->isVisibleTo(h.page));
    h.deliver({processRow(812, "Mail")});
    EXPECT_TRUE(h.page->table()->isVisibleTo(h.page));
}

TEST(ProcessesPageTests, ARefreshKeepsTheSelectionOnItsProcessAndTouchesOnlyChangedRows) {
    ProcessesPageHarness h;
    auto rows = sampleProcessRows(1000);
    h.deliver(rows);
    h.session->processTable.setSelection(ProcessRowID{rows[500].pid, rows[500].start});
    QApplication::processEvents();
    int changedRows = 0;
    int layouts = 0;
    auto* model = h.page->table()->model();
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changedRows += b.row() - a.row() + 1; });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    for (int i = 0; i < 1000; i += 20) rows[static_cast<std::size_t>(i)].footprint += 1 << 20;
    h.deliver(rows);
    EXPECT_EQ(changedRows, 50) << "the held order keeps every row in place";
    EXPECT_EQ(layouts, 0);
    const auto selected = h.page->table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model->index(selected.front().row(), 6).data().toString(), QString::number(rows[500].pid));

    // A process ends: the rows below move up and the selection follows.
    rows.erase(rows.begin());
    h.deliver(rows);
    EXPECT_EQ(layouts, 1);
    const auto after = h.page->table()->selectionModel()->selectedRows();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(model->index(after.front().row(), 6).data().toString(), QString::number(rows[499].pid));
}

TEST(ProcessesPageTests, RowAccessibilityLabelReadsEveryCellInOrder) {
    ProcessesPageState::Row row;
    row.name = "Mail";
    row.pid = 812;
    row.cpu = 2.5;
    row.memory = 180ull * 1024 * 1024;
    row.watts = 0.4;
    row.diskRead = 12000;
    row.diskWrite = 0;
    EXPECT_EQ(ProcessTableItemModel::accessibilityLabel(row).toStdString(),
              "Mail, CPU 2.5%, Memory 180 MB, Energy 0.4 W, Disk Read 12.0 KB/s, Disk Write 0 B/s, PID 812");
}

TEST(ProcessesPageTests, LeavingThePageFreesTheOrderAndTheSelection) {
    ProcessesPageHarness h;
    h.deliver({processRow(812, "Mail")});
    h.session->processTable.setSelection(ProcessRowID{812, 77});
    h.page->hide();
    EXPECT_EQ(h.session->processTable.selection(), std::nullopt);
    EXPECT_EQ(h.session->processTable.heldOrder(), std::nullopt);
}

}  // namespace
}  // namespace quillmere
