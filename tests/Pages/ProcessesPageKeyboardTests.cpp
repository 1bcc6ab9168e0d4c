// The Processes page from the keyboard alone: Tab passes the table on to the
// next control while the arrows move in it, Down leads from the search into
// the rows, and the Menu key and Shift+F10 open the selected row's menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

#include "App/Pages/ProcessTableColumns.h"
#include "App/Pages/Qt/ProcessTableView.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "tests/Pages/ProcessesPageFixture.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::ProcessesPageHarness;
using testing::sampleProcessRows;

class ProcessesPageKeyboardTests : public ::testing::Test {
protected:
    void SetUp() override {
        h.deliver(sampleProcessRows(12));
        QApplication::setActiveWindow(&h);
        QApplication::processEvents();
    }

    QTableView& table() { return *h.page->table(); }
    int currentRow() { return table().currentIndex().row(); }
    std::optional<std::int32_t> selectedPID() {
        const auto& id = h.session->processTable.selection();
        return id ? std::optional(id->pid) : std::nullopt;
    }
    std::int32_t pidOfRow(int row) {
        return table()
            .model()
            ->index(row, ProcessTableColumns::indexOf(ProcessColumn::pid))
            .data()
            .toString()
            .toInt();
    }
    void focusRow(int row) {
        // A menu that closed leaves no window active here.
        QApplication::setActiveWindow(&h);
        table().setCurrentIndex(table().model()->index(row, 0));
        table().setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), &table());
    }

    // What `ask` opened: the menu's place in the table's viewport and the
    // PID its "Copy PID" copies; none when no menu came up.
    struct OpenedMenu {
        QPoint position;
        QString copiedPID;
    };
    std::optional<OpenedMenu> menuOpenedBy(const std::function<void()>& ask) {
        QApplication::clipboard()->clear();
        std::optional<OpenedMenu> opened;
        // The menu runs its own loop; the check runs inside it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            opened = OpenedMenu{table().viewport()->mapFromGlobal(menu->pos()), QString()};
            for (QAction* action : menu->actions()) {
                if (action->text() == "Copy PID") {
                    action->trigger();
                }
            }
            menu->close();
        });
        ask();
        QApplication::processEvents();
        if (opened) {
            opened->copiedPID = QApplication::clipboard()->text();
        }
        return opened;
    }

    ProcessesPageHarness h;
};

TEST_F(ProcessesPageKeyboardTests, TabLeavesTheTableWhileTheArrowsMoveInIt) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool leaves;
        int rowAfter;
    };
    const Case cases[] = {
        {"Tab goes on to the next control", Qt::Key_Tab, Qt::NoModifier, true, 3},
        {"Shift+Tab goes back", Qt::Key_Backtab, Qt::ShiftModifier, true, 3},
        {"Ctrl+Tab walks no cells", Qt::Key_Tab, Qt::ControlModifier, false, 3},
        {"Down moves to the next row", Qt::Key_Down, Qt::NoModifier, false, 4},
        {"Up moves to the row before", Qt::Key_Up, Qt::NoModifier, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        focusRow(3);
        QTest::keyClick(&table(), c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget() != &table(), c.leaves);
        EXPECT_EQ(currentRow(), c.rowAfter);
        EXPECT_EQ(table().currentIndex().column(), 0) << "the focus is on a row, not a cell";
    }
}

TEST_F(ProcessesPageKeyboardTests, DownFromTheSearchEntersTheRowsKeepingTheSelectedProcess) {
    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&search, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), &table());
    EXPECT_EQ(selectedPID(), pidOfRow(0)) << "without a selection, the first row";

    QTest::keyClick(&table(), Qt::Key_Down);
    QTest::keyClick(&table(), Qt::Key_Down);
    ASSERT_EQ(selectedPID(), pidOfRow(2));
    search.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&search, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), &table());
    EXPECT_EQ(selectedPID(), pidOfRow(2)) << "the selected process stays selected";
    EXPECT_EQ(search.text(), "");
}

TEST_F(ProcessesPageKeyboardTests, DownFromTheSearchWithoutMatchesKeepsTheFocusThere) {
    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QApplication::processEvents();
    QTest::keyClicks(&search, "no-such-process");
    QApplication::processEvents();
    ASSERT_EQ(table().model()->rowCount(), 0);
    QTest::keyClick(&search, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), &search);
}

// A table without rows has no current row to show where the keyboard is:
// it wears the focus ring round its body while it has the keyboard.
TEST_F(ProcessesPageKeyboardTests, TheEmptyTableWearsTheFocusRingWithTheKeyboard) {
    const QColor ring = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QTest::keyClicks(&search, "no-such-process");
    QApplication::processEvents();
    ASSERT_EQ(table().model()->rowCount(), 0);
    QWidget* body = table().viewport();
    const QPoint edge = body->mapTo(&h, QPoint(0, body->height() / 2));

    table().setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = testing::renderWidget(h);
    testing::saveScreenshot(focused, "Pages/processes-empty-table-focused");
    EXPECT_TRUE(testing::pixelNear(focused, edge, ring, 40));
    search.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(testing::pixelNear(testing::renderWidget(h), edge, ring, 40));
}

TEST_F(ProcessesPageKeyboardTests, TheMenuKeyAndShiftF10OpenTheSelectedRowsMenuUnderIt) {
    struct Case {
        const char* name;
        std::function<void(QTableView&)> ask;
    };
    const Case cases[] = {
        {"Shift+F10",
         [](QTableView& table) { QTest::keyClick(&table, Qt::Key_F10, Qt::ShiftModifier); }},
        // What the platform sends the focused widget for the Menu key: a
        // keyboard menu event at a point of its own choosing.
        {"the Menu key",
         [](QTableView& table) {
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                     table.mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(&table, &event);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        focusRow(5);
        const auto opened = menuOpenedBy([&] { c.ask(table()); });
        ASSERT_TRUE(opened) << "no menu opened";
        EXPECT_EQ(opened->copiedPID, QString::number(pidOfRow(5)));
        const QRect row = table().visualRect(table().model()->index(5, 0));
        EXPECT_TRUE(row.adjusted(0, 0, 0, 2).contains(opened->position))
            << "at " << opened->position.x() << "," << opened->position.y();
    }
}

// The column header is a stop of Tab between the buttons and the rows. On
// it, Left and Right (Home and End) pick a column and Space or Return sorts
// by it as a click would: a column sorted by again turns around, numbers
// start with the largest, names and PIDs with the smallest.
TEST_F(ProcessesPageKeyboardTests, TheColumnHeaderSortsFromTheKeyboard) {
    QWidget* header = table().horizontalHeader();
    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(h.page->quitButton()->isEnabled());
    QTest::keyClick(&search, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), header) << "past the buttons, which have no process";

    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        ProcessColumn column;
        bool descending;
    } steps[] = {
        {"it starts on the column sorted by, CPU: Space turns it around",
         {Qt::Key_Space},
         ProcessColumn::cpu,
         false},
        {"Right, Space: Memory, largest first",
         {Qt::Key_Right, Qt::Key_Space},
         ProcessColumn::memory,
         true},
        {"Home, Return: Process, A to Z",
         {Qt::Key_Home, Qt::Key_Return},
         ProcessColumn::name,
         false},
        {"Left stays on the first column",
         {Qt::Key_Left, Qt::Key_Space},
         ProcessColumn::name,
         true},
        {"End, Enter: PID, lowest first", {Qt::Key_End, Qt::Key_Enter}, ProcessColumn::pid, false},
        {"Right stays on the last column",
         {Qt::Key_Right, Qt::Key_Space},
         ProcessColumn::pid,
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        for (const Qt::Key key : step.keys) {
            QTest::keyClick(header, key);
        }
        ASSERT_FALSE(h.session->processTable.sortOrder().empty());
        const ProcessSortKey first = h.session->processTable.sortOrder().front();
        EXPECT_EQ(first.column, step.column);
        EXPECT_EQ(first.descending, step.descending);
        EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(),
                  ProcessTableColumns::indexOf(step.column));
        EXPECT_EQ(QApplication::focusWidget(), header) << "the keyboard stays on the header";
    }
    // The rows follow: PIDs from the largest down.
    for (int row = 0; row + 1 < table().model()->rowCount(); ++row) {
        EXPECT_GT(pidOfRow(row), pidOfRow(row + 1)) << "row " << row;
    }

    // Tab goes on into the rows, Shift+Tab comes back to the header.
    QTest::keyClick(header, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &table());
    QTest::keyClick(&table(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), header);
}

// To a screen reader the column header says the column the keyboard is on
// and, for the one the rows are sorted by, their direction; so does the
// model's header data. A new order is told once: by the description of the
// focused header when the keyboard sorts, by an announcement when a click
// does.
TEST_F(ProcessesPageKeyboardTests, TheHeaderTellsTheSortedColumnAndItsDirectionOnce) {
    QHeaderView* header = table().horizontalHeader();
    const QAbstractItemModel* model = table().model();
    const int cpu = ProcessTableColumns::indexOf(ProcessColumn::cpu);
    const int memory = ProcessTableColumns::indexOf(ProcessColumn::memory);
    const int pid = ProcessTableColumns::indexOf(ProcessColumn::pid);
    const auto spoken = [&](int section) {
        return model->headerData(section, Qt::Horizontal, Qt::AccessibleTextRole).toString();
    };
    EXPECT_EQ(spoken(cpu), "CPU %, sorted descending");
    EXPECT_EQ(spoken(memory), "Memory");

    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&search, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), header);
    const struct {
        const char* name;
        Qt::Key key;
        QString description;
    } steps[] = {
        {"on the sorted column", Qt::Key_unknown, "CPU %, sorted descending"},
        {"Space turns it around", Qt::Key_Space, "CPU %, sorted ascending"},
        {"Right: another column", Qt::Key_Right, "Memory"},
        {"Return sorts by it", Qt::Key_Return, "Memory, sorted descending"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key != Qt::Key_unknown) {
            QTest::keyClick(header, step.key);
        }
        EXPECT_EQ(header->accessibleDescription(), step.description);
    }
    EXPECT_EQ(spoken(cpu), "CPU %") << "no longer sorted by";
    EXPECT_TRUE(h.announced.empty()) << "the focused header told it";

    // A click while the keyboard is in the rows.
    focusRow(0);
    const QPoint middle(header->sectionViewportPosition(pid) + header->sectionSize(pid) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(spoken(pid), "PID, sorted ascending");
    EXPECT_EQ(h.announced, std::vector<std::string>{"Sorted by PID, ascending"});
    h.deliver(sampleProcessRows(12));
    EXPECT_EQ(h.announced.size(), 1u) << "a refresh in the same order says nothing";
}

// The failure notice is drawn between the header and the table, and Tab
// meets it there. Its Dismiss, by key or by pointer, hands the keyboard to
// the table; a failure that replaces it keeps the keyboard on its notice.
TEST_F(ProcessesPageKeyboardTests, TheFailureNoticeComesBeforeTheTableAndHandsItTheKeyboard) {
    QWidget* header = table().horizontalHeader();
    const auto dismiss = [this] {
        QWidget* notice = h.page->failureNotice();
        return notice ? notice->findChild<QPushButton*>() : nullptr;
    };
    h.session->processActions->setFailure("\u201Cfirefox\u201D is no longer running.");
    QApplication::processEvents();
    ASSERT_TRUE(dismiss());
    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(h.page->revealButton()->isEnabled());
    QTest::keyClick(&search, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dismiss()) << "past the buttons, which have no process";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), header);

    dismiss()->setFocus(Qt::TabFocusReason);
    h.session->processActions->setFailure("\u201Cbash\u201D is no longer running.");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dismiss()) << "on the notice that replaced it";

    const struct {
        const char* name;
        std::function<void(QPushButton*)> press;
    } presses[] = {
        {"Space", [](QPushButton* b) { QTest::keyClick(b, Qt::Key_Space); }},
        {"the pointer", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        h.session->processActions->setFailure("\u201Cpython3\u201D is no longer running.");
        QApplication::processEvents();
        QPushButton* button = dismiss();
        ASSERT_TRUE(button);
        button->setFocus(Qt::TabFocusReason);
        press.press(button);
        QApplication::processEvents();
        EXPECT_EQ(h.page->failureNotice(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), &table());
    }
}

// With the keyboard on Dismiss, the next request (Ctrl+Alt+Q, confirmed)
// clears the notice first: the table holds the keyboard meanwhile, and the
// request's own failure hands it to its notice's Dismiss. A notice the user
// dismissed, or a keyboard that went elsewhere since, keeps it where it is.
TEST_F(ProcessesPageKeyboardTests, AFailureOfTheNextRequestTakesTheKeyboardBackToItsNotice) {
    const auto dismiss = [this] {
        QWidget* notice = h.page->failureNotice();
        return notice ? notice->findChild<QPushButton*>() : nullptr;
    };
    enum class Between { nothing, dismissed, searched };
    const struct {
        const char* name;
        Between between;
        bool onTheNotice;
    } cases[] = {
        {"the request's failure", Between::nothing, true},
        {"after Dismiss", Between::dismissed, false},
        {"after the keyboard went to the search", Between::searched, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.session->processActions->setFailure("\u201Cfirefox\u201D is no longer running.");
        QApplication::processEvents();
        ASSERT_TRUE(dismiss());
        dismiss()->setFocus(Qt::TabFocusReason);
        if (c.between == Between::dismissed) {
            QTest::keyClick(dismiss(), Qt::Key_Space);
        } else {
            // The next request clears the failure before it asks.
            h.session->processActions->setFailure(std::nullopt);
        }
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), &table());
        if (c.between == Between::searched) {
            h.page->searchField()->setFocus(Qt::TabFocusReason);
            table().setFocus(Qt::TabFocusReason);
        }
        h.session->processActions->setFailure("\u201Cbash\u201D is no longer running.");
        QApplication::processEvents();
        ASSERT_TRUE(dismiss());
        EXPECT_EQ(QApplication::focusWidget(),
                  c.onTheNotice ? static_cast<QWidget*>(dismiss()) : &table());
        h.session->processActions->setFailure(std::nullopt);
        QApplication::processEvents();
    }
}

// The row with the keyboard is what a screen reader reads: the last focus
// the table tells is its current row, whether the keyboard came down from
// the search or back from elsewhere (a confirmation); a current row without
// the keyboard is no focus at all.
TEST_F(ProcessesPageKeyboardTests, TheRowWithTheKeyboardIsTheFocusAScreenReaderHears) {
    testing::HeardAccessibility heard;
    const auto lastFocus = [&]() -> std::optional<int> {
        std::optional<int> last;
        for (const auto& event : heard.events()) {
            if (event.type == QAccessible::Focus) {
                last = event.object == &table() ? event.child : -2;
            }
        }
        return last;
    };
    QLineEdit& search = *h.page->searchField();
    search.setFocus();
    QApplication::processEvents();
    heard.clear();
    table().setCurrentIndex(table().model()->index(4, 0));
    QApplication::processEvents();
    EXPECT_TRUE(heard.about(&table(), QAccessible::Focus).empty())
        << "the keyboard is in the search";

    const struct {
        const char* name;
        std::function<void()> arrive;
        int row;
    } arrivals[] = {
        {"Down from the search", [&] { QTest::keyClick(&search, Qt::Key_Down); }, 4},
        {"Down in the rows", [&] { QTest::keyClick(&table(), Qt::Key_Down); }, 5},
        {"back from a confirmation",
         [&] {
             search.setFocus();
             table().setFocus(Qt::ActiveWindowFocusReason);
         },
         5},
    };
    for (const auto& arrival : arrivals) {
        SCOPED_TRACE(arrival.name);
        heard.clear();
        arrival.arrive();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), &table());
        EXPECT_EQ(lastFocus(), ProcessTableView::childIndex(arrival.row));
    }
}

}  // namespace
}  // namespace quillmere
