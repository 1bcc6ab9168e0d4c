/*
 * Drives the palette's widgets in a real Qt window with synthetic keys and mouse events, then
 * checks what is shown, focused, spoken and painted. Input goes into the field or the list,
 * reaches the model, and comes back as rows, text and highlight; closing goes through the window's
 * session. Time is under the tests' control: a manual executor releases delayed announcements, and
 * a stepped animation driver moves the fades. Events are processed before results are read, so
 * that queued work is done. The last tests build the view without that window, to check its
 * factory, its close callback and its row heights.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QFrame>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QtGlobal>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/ManualExecutor.h"

#include "tests/Shell/PaletteWindowFixture.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::PaletteWindow;

// Every warning Qt prints while it lives.
class QtWarnings {
public:
    // Installing returns the handler that was active, which is kept for the destructor. Only one
    // instance may live at a time, since the static pointer holds a single receiver.
    QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::record)) { current = this; }
    ~QtWarnings() {
        // The old handler comes back before the pointer is cleared, so no message reaches this one
        // without a receiver.
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    std::vector<std::string> messages;

private:
    // Static because Qt takes a plain function pointer, hence the static pointer to the living
    // instance. Debug and info messages are dropped; warnings and worse are collected and not
    // passed on to the previous handler.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (current != nullptr && type != QtDebugMsg && type != QtInfoMsg) {
            current->messages.push_back(text.toStdString());
        }
    }
    static inline QtWarnings* current = nullptr;
    QtMessageHandler previous_;
};

// Runs Qt's animations on virtual time: they move only when stepped.
class SteppedAnimations final : public QAnimationDriver {
public:
    // Declare it ahead of the window in a test: it is then in place before the first animation
    // starts, and is uninstalled only after the window is destroyed, as locals go in reverse
    // order.
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }

    // Qt's animations take their time from here, so they stand still between calls to play.
    qint64 elapsed() const override { return now_; }

    // Steps `total` in frames of 16 ms, letting Qt paint after each.
    void play(std::chrono::milliseconds total) {
        // Whole frames only, so the time is rounded up: 400 ms takes 25 frames exactly, while 100
        // ms takes 7 and moves the clock by 112 ms.
        for (std::chrono::milliseconds done{0}; done < total; done += frame) {
            QApplication::processEvents();
            // The clock must move before advance, because that call makes the animations read the
            // elapsed time.
            now_ += frame.count();
            advance();
            QApplication::processEvents();
        }
        // Processing events here leaves deferred deletions waiting. Without this, a widget given
        // to deleteLater after its fade would still be found among the window's children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    static constexpr std::chrono::milliseconds frame{16};
    qint64 now_ = 0;
};

TEST(CommandPaletteView, FadesInAndOutWithoutAWordFromQt) {
    SteppedAnimations animations;
    PaletteWindow window(false, true);
    ASSERT_TRUE(window.root().animatesPalette());
    // Created after the window, so messages printed while the window is built do not count.
    QtWarnings warnings;

    window.open();
    QWidget* overlay = window.root().paletteOverlay();
    CommandPaletteView* view = window.palette();
    ASSERT_NE(view, nullptr);
    animations.play(400ms);
    // Once the fade has ended the overlay must be free of its effect, so that it is painted
    // directly again.
    EXPECT_EQ(overlay->graphicsEffect(), nullptr) << "the fade in is over";
    // The panel still casts its shadow on the page beneath: shade just below
    // its bottom edge, none well past it.
    const QImage layer = ::quillmere::testing::renderWidget(*overlay);
    // Measured from the panel's bottom edge: 4 pixels below lies in the shadow, and 44 pixels
    // below, with the added 40, must be fully transparent.
    const QPoint below(view->geometry().center().x(), view->geometry().bottom() + 4);
    EXPECT_GT(layer.pixelColor(below).alpha(), 0);
    EXPECT_EQ(layer.pixelColor(below + QPoint(0, 40)).alpha(), 0);
    ::quillmere::testing::saveScreenshot(window.grab().toImage(),
                                         "Shell/command-palette-over-page");

    // Clearing the session's palette starts the fade out. The view stays alive during it and is
    // gone only after the steps that follow.
    window.session().setPalette(nullptr);
    animations.play(400ms);
    EXPECT_TRUE(window.findChildren<CommandPaletteView*>().empty()) << "the fade out is over";

    // Twice, as a session does.
    window.open();
    animations.play(400ms);
    window.session().setPalette(nullptr);
    animations.play(400ms);
    EXPECT_TRUE(warnings.messages.empty()) << ::testing::PrintToString(warnings.messages);
}

TEST(CommandPaletteView, OpensAtTheTopWithTheFieldFocusedAndTheCountAnnouncedLater) {
    PaletteWindow window;
    window.open();
    CommandPaletteView* view = window.palette();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width(), 560);
    EXPECT_EQ(view->y(), 24);
    // Centred in a window 1100 wide: (1100 - 560) / 2 leaves 270 on each side.
    EXPECT_EQ(view->x(), (1100 - 560) / 2);
    EXPECT_EQ(window.focusWidget(), view->field());
    EXPECT_EQ(view->modeSymbol(), "prompt");
    EXPECT_EQ(view->field()->placeholderText(), "Search commands");
    EXPECT_EQ(view->field()->accessibleName(), "Command Palette");
    // The whole catalog: nine rows show, the rest scroll.
    EXPECT_GT(window.model()->results().size(), 12u);
    // Nine rows of 28 plus 8 for the list itself make 260, the greatest height the list takes.
    EXPECT_EQ(view->results()->height(), 9 * 28 + 8);
    EXPECT_EQ(view->height(), view->sizeHint().height());

    // The count is spoken after 400 ms of executor time. Stopping at 399 ms and adding one more
    // pins the delay from both sides without real waiting.
    window.fixture().harness.executor->advance(399ms);
    EXPECT_TRUE(window.announced.empty());
    window.fixture().harness.executor->advance(1ms);
    ASSERT_EQ(window.announced.size(), 1u);
    EXPECT_EQ(window.announced[0], window.model()->resultSummary());
    ::quillmere::testing::saveScreenshot(::quillmere::testing::renderWidget(*view),
                                         "Shell/command-palette-open");
}

TEST(CommandPaletteView, TypingFiltersAndTheListShrinksToItsRows) {
    PaletteWindow window;
    window.open();
    CommandPaletteView* view = window.palette();
    QTest::keyClicks(view->field(), "memory");
    EXPECT_EQ(window.model()->query(), "memory");
    const int rows = static_cast<int>(window.model()->results().size());
    // With nine rows or more the height would be capped, and the formula below would no longer
    // follow the row count.
    ASSERT_LT(rows, 9);
    EXPECT_EQ(view->results()->height(), rows * 28 + 8);
    EXPECT_EQ(window.model()->results().front().id, "page.memory");
    EXPECT_EQ(window.model()->results().back().title, "Find Process \u201Cmemory\u201D");

    // Return runs the highlighted command and closes the palette.
    QTest::keyClick(view->field(), Qt::Key_Return);
    // Lets work queued by the key press finish before the session is read.
    QApplication::processEvents();
    EXPECT_EQ(window.session().selection(), DesktopSection::memory);
    EXPECT_EQ(window.session().palette(), nullptr);
}

TEST(CommandPaletteView, ArrowsMoveTheHighlightScrollItIntoViewAndSpeakTheTitle) {
    PaletteWindow window;
    window.open();
    CommandPaletteView* view = window.palette();
    auto model = window.model();
    const int count = static_cast<int>(model->results().size());

    QTest::keyClick(view->field(), Qt::Key_Up);  // first row: stays, still spoken
    EXPECT_EQ(model->selectedIndex(), 0);
    // Spoken at once, as the executor has not moved. The delayed count is still waiting, so the
    // title is the only announcement.
    ASSERT_EQ(window.announced.size(), 1u);
    EXPECT_EQ(window.announced[0], model->results()[0].title);

    // From row 0, count - 1 presses reach the last row. The remaining three push against the end
    // and must neither wrap nor close the palette.
    for (int i = 0; i < count + 2; ++i) {
        QTest::keyClick(view->field(), Qt::Key_Down);
    }
    EXPECT_EQ(model->selectedIndex(), count - 1);
    EXPECT_EQ(window.announced.back(), model->results().back().title);
    // The rectangle is in viewport coordinates, so lying inside the viewport means the row is
    // scrolled fully into view.
    const QRect last = view->results()->visualRect(view->results()->model()->index(count - 1, 0));
    EXPECT_TRUE(view->results()->viewport()->rect().contains(last)) << last.y();
    // Rows span the list beside its scroll bar.
    EXPECT_EQ(last.width(), view->results()->viewport()->width());
    EXPECT_NE(window.session().palette(), nullptr);
}

TEST(CommandPaletteView, FindProcessModeRoundTrip) {
    PaletteWindow window;
    window.open();
    CommandPaletteView* view = window.palette();
    QTest::keyClicks(view->field(), "find process");
    ASSERT_EQ(window.model()->selectedCommand()->id, "processes.find");
    QTest::keyClick(view->field(), Qt::Key_Return);
    QApplication::processEvents();

    EXPECT_NE(window.session().palette(), nullptr);
    EXPECT_EQ(view->modeSymbol(), "magnifyingglass");
    EXPECT_EQ(view->field()->text(), "");  // emptied from the model
    EXPECT_EQ(view->field()->placeholderText(), "Process name or PID");
    EXPECT_EQ(view->field()->accessibleName(), "Find Process");
    EXPECT_TRUE(view->divider()->isHidden());
    EXPECT_TRUE(view->results()->isHidden());
    // With the divider and the list hidden the size hint shrinks, and the panel must follow it
    // instead of keeping its old height.
    EXPECT_EQ(view->height(), view->sizeHint().height());
    window.announced.clear();
    window.fixture().harness.executor->advance(400ms);
    // The executor has stood still since the window opened, so announcements from opening, typing
    // and the mode change could all be due by now. Exactly one is expected: a newer one replaces
    // the one still waiting.
    EXPECT_EQ(window.announced, std::vector<std::string>{"Find Process"});
    ::quillmere::testing::saveScreenshot(::quillmere::testing::renderWidget(*view),
                                         "Shell/command-palette-find-process");

    // Escape returns to the list and keeps the palette open.
    QTest::keyClick(view->field(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_NE(window.session().palette(), nullptr);
    EXPECT_FALSE(view->results()->isHidden());
    EXPECT_EQ(view->modeSymbol(), "prompt");

    // Into the mode again; Return hands over the text and closes.
    window.model()->activate(PaletteCommand::findProcessCommand());
    // Typed with spaces around it; the search and the session below receive the trimmed text.
    QTest::keyClicks(view->field(), " Safari ");
    QTest::keyClick(view->field(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window.searched, std::vector<std::string>{"Safari"});
    EXPECT_EQ(window.session().palette(), nullptr);
    EXPECT_EQ(window.session().selection(), DesktopSection::processes);
    EXPECT_EQ(window.session().processSearch(), "Safari");
}

// The window as the screen shows it: what was last painted into it, which
// keeps old paint wherever no repaint was asked for.
QImage onScreen(QWidget& window) {
    // Both images in the test below use this format, so their pixels compare directly, without
    // differences in alpha or layout.
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(CommandPaletteView, ShrinkingForFindProcessLeavesNothingOfTheLargerPaletteBehind) {
    SteppedAnimations animations;
    PaletteWindow window(false, true);
    window.open();
    animations.play(400ms);
    CommandPaletteView* view = window.palette();
    ASSERT_NE(view, nullptr);
    // Taken before typing, because filtering already shrinks the panel.
    const QRect large = view->geometry();

    QTest::keyClicks(view->field(), "find process");
    QTest::keyClick(view->field(), Qt::Key_Return);
    animations.play(100ms);
    const QRect small = view->geometry();
    // The compared area starts 30 pixels below the small panel. Unless the large one reached well
    // past that, there would be little or nothing to compare and the test would pass without
    // proof.
    ASSERT_LT(small.bottom() + 40, large.bottom());

    // Below the small palette's shadow, where the large one and its shadow
    // lay, the screen shows what a fresh paint of the window shows.
    const QImage shown = onScreen(window);
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ::quillmere::testing::saveScreenshot(shown, "Shell/command-palette-find-process-on-screen");
    ASSERT_EQ(shown.size(), fresh.size());
    // Reaches 24 pixels past the large panel on both sides and 30 below it, to take in its shadow.
    // Clipping to the image keeps each pixel read in range.
    const QRect uncovered = QRect(QPoint(large.left() - 24, small.bottom() + 30),
                                  QPoint(large.right() + 24, large.bottom() + 30))
                                .intersected(shown.rect());
    int stale = 0;
    for (int y = uncovered.top(); y <= uncovered.bottom(); ++y) {
        for (int x = uncovered.left(); x <= uncovered.right(); ++x) {
            // Differences are counted and not asserted one by one, so a failure gives one message
            // with its extent and not one for each pixel.
            stale += shown.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(stale, 0) << "pixels of the larger palette left on screen";
}

TEST(CommandPaletteView, EscapeInCommandsModeCloses) {
    PaletteWindow window;
    window.open();
    QTest::keyClick(window.palette()->field(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(window.session().palette(), nullptr);
}

// The palette keeps the keyboard until it closes: Tab and Shift+Tab leave
// it on the field, never on the page drawn behind, and Escape still closes.
TEST(CommandPaletteView, TabStaysInThePalette) {
    // A fresh window for each key, since the Escape at the end closes the palette.
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        PaletteWindow window;
        window.open();
        CommandPaletteView* view = window.palette();
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view->field(), key);
        QApplication::processEvents();
        EXPECT_EQ(window.focusWidget(), view->field());
        EXPECT_NE(window.session().palette(), nullptr);
        // Sent to whatever holds the focus, not to the field by name, so it shows that the
        // keyboard can still close the palette after Tab.
        QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(window.session().palette(), nullptr);
    }
}

TEST(CommandPaletteView, HoverHighlightsSilentlyAndDisabledRowsIgnoreClicks) {
    PaletteWindow window(true);  // the compact item disables item and style rows
    window.open();
    CommandPaletteView* view = window.palette();
    QTest::keyClicks(view->field(), "cpu style");
    auto model = window.model();
    ASSERT_TRUE(model->results().front().disabledReason.has_value());
    // The highlight starts on the first enabled row.
    const int firstEnabled = model->selectedIndex();
    // Above 0 means that typing skipped at least one disabled row, so the hover on row 0 below is
    // a real change of highlight.
    EXPECT_GT(firstEnabled, 0);
    EXPECT_FALSE(model->results()[static_cast<std::size_t>(firstEnabled)].disabledReason);
    ::quillmere::testing::saveScreenshot(::quillmere::testing::renderWidget(*view),
                                         "Shell/command-palette-disabled-rows");

    QListView* list = view->results();
    const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
    window.announced.clear();
    // A move with no button pressed, which is a plain hover. The point is given in viewport
    // coordinates and again in screen coordinates, as a real event carries both.
    QMouseEvent move(QEvent::MouseMove, first, list->viewport()->mapToGlobal(first), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    // Hovering may highlight a disabled row, although typing does not start on one. It also stays
    // unspoken, unlike the arrow keys.
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_TRUE(window.announced.empty());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QApplication::processEvents();
    EXPECT_NE(window.session().palette(), nullptr);
    // The palette staying open is not enough: the row's action must not have reached the menu bar
    // either.
    EXPECT_TRUE(window.menuBar().calls.empty());

    // A click on an enabled row runs it and closes.
    const QPoint enabled = list->visualRect(list->model()->index(firstEnabled, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, enabled);
    QApplication::processEvents();
    EXPECT_EQ(window.session().palette(), nullptr);
}

// Ctrl+Alt+K, "self", Return must run the row typing ranked first, even
// with the pointer resting where another row comes to lie.
TEST(CommandPaletteView, RowsThatComeUnderAPointerAtRestTakeNoHighlight) {
    PaletteWindow window;
    window.open();
    CommandPaletteView* view = window.palette();
    auto model = window.model();
    QListView* list = view->results();
    // Sends the move straight to the list's viewport. Calling it twice with the same point gives
    // the same screen position, which is how a pointer at rest is staged.
    const auto moveTo = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    ASSERT_GE(list->model()->rowCount(), 3);
    const QPoint third = list->visualRect(list->model()->index(2, 0)).center();

    moveTo(third);
    EXPECT_EQ(model->selectedIndex(), 2) << "a pointer that moves onto a row highlights it";

    QTest::keyClicks(view->field(), "s");
    ASSERT_GE(list->model()->rowCount(), 3);
    const int ranked = model->selectedIndex();
    // If typing had ranked row 2 first, the resting pointer would lie on the highlighted row and
    // the next check could not fail.
    EXPECT_NE(ranked, 2);
    moveTo(third);  // as Qt does when the rows change under the pointer
    EXPECT_EQ(model->selectedIndex(), ranked);

    // One pixel is enough to count as movement, and from the middle of a row 28 high it stays on
    // the same row.
    moveTo(third + QPoint(0, 1));
    EXPECT_EQ(model->selectedIndex(), 2) << "and moving again does";
}

TEST(CommandPaletteView, ATextSetByTheModelReplacesTheField) {
    PaletteWindow window;
    window.open();
    CommandPaletteView* view = window.palette();
    window.model()->setQuery("<b>hist</b>");
    // Text that looks like markup must arrive in the field character for character.
    EXPECT_EQ(view->field()->text(), "<b>hist</b>");
    QTest::keyClick(view->field(), Qt::Key_Backspace);
    // Backspace removes the final character, so setting the text from the model must have left the
    // cursor at the end. The edit then travels back from the field to the model.
    EXPECT_EQ(window.model()->query(), "<b>hist</b");
    EXPECT_EQ(view->field()->cursorPosition(), view->field()->text().size());
}

TEST(CommandPaletteView, TheWindowFactoryShowsOnlyPaletteModels) {
    class OtherPalette final : public DesktopPalette {};
    auto main = std::make_shared<ManualExecutor>();
    const auto factory = CommandPaletteView::factory(main);
    QWidget parent;
    OtherPalette other;
    // The factory takes the general palette type and answers null for a kind it cannot show, so
    // callers must check before using the widget.
    EXPECT_EQ(factory(other, [] {}, &parent), nullptr);

    bool closed = false;
    auto model = CommandPaletteModel::make({PaletteCommand::findProcessCommand()}, nullptr,
                                           [](const std::string&) {});
    QWidget* made = factory(*model, [&] { closed = true; }, &parent);
    auto* view = dynamic_cast<CommandPaletteView*>(made);
    ASSERT_NE(view, nullptr);
    // Compares pointers: the factory is given only a reference, yet the view must hold this same
    // shared model, not another one with equal rows.
    EXPECT_EQ(view->model(), model);
    QTest::keyClick(view->field(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
}

TEST(CommandPaletteView, APaletteThatClosesItselfSpeaksNoPendingCount) {
    auto main = std::make_shared<ManualExecutor>();
    auto model = CommandPaletteModel::make({PaletteCommand::findProcessCommand()}, nullptr,
                                           [](const std::string&) {});
    std::vector<std::string> spoken;
    int closes = 0;
    // The view outlives the close, as it does while the window fades it out.
    CommandPaletteView view(model, [&] { ++closes; }, main,
                            [&](const std::string& text) { spoken.push_back(text); });
    // Gives the view its show event and visible state without putting a window on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Stops 100 ms before the count would be spoken, so the announcement is still pending when
    // Escape arrives.
    main->advance(300ms);
    QTest::keyClick(view.field(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    // Runs well past the 400 ms mark. The view still exists, so silence shows that closing
    // cancelled the announcement, not that the view was destroyed.
    main->advance(1s);
    EXPECT_TRUE(spoken.empty());
}

TEST(CommandPaletteView, ListHeightFollowsTheRowCountUpToNine) {
    struct Case {
        int count;
        int height;
    };
    // Height is 28 for each row plus 8, with the rows capped at nine: 1 gives 36, 9 gives 260, and
    // 12 gives 260 again. No rows still leave the 8.
    for (const Case& c : {Case{0, 8}, Case{1, 36}, Case{9, 260}, Case{12, 260}}) {
        EXPECT_EQ(PaletteResults::heightFor(c.count), c.height) << c.count;
    }
}

}  // namespace
}  // namespace quillmere
