// The segmented picker from the keyboard: its choices are read as the radio
// buttons of one group, so the arrow keys move between them as they do in
// such a group, and never out of it; they pick nothing until Space does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "App/SharedViews/Qt/SegmentedPicker.h"

namespace quillmere {
namespace {

// One picker and one line edit in a shown window, with the picks recorded. Every test case builds
// a fresh one, because focus and picked carry over from one key press to the next.
struct PickerWindow {
    QWidget window;
    SegmentedPicker* picker;
    QLineEdit* after;
    std::vector<int> picked;

    explicit PickerWindow(Qt::LayoutDirection direction = Qt::LeftToRight) {
        window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&window);
        // The last argument starts the picker on index 1, so selected() has to read 1 after each
        // movement case, wherever the focus went.
        picker = new SegmentedPicker("Range", {"5 Min", "1 Hour", "24 Hours"}, 1);
        // The callback holds a pointer to this struct, so the struct has to stay where it was
        // built for as long as the picker can call back.
        picker->onPick = [this](int index) { picked.push_back(index); };
        after = new QLineEdit;
        // Adding the widgets to the window's layout makes the window their parent. It deletes them
        // when it goes, so picker and after are plain pointers and must not be deleted by hand.
        column->addWidget(picker);
        column->addWidget(after);
        window.show();
        // A widget gets keyboard focus only in the active window; without this, setFocus would
        // merely be remembered and hasFocus would stay false.
        QApplication::setActiveWindow(&window);
    }

    // Walks the segments until segment(i) gives null, which marks the end of the choices. The
    // result is -1 when none of them has focus, for example after Tab has moved on.
    int focused() const {
        for (int i = 0; picker->segment(i); ++i) {
            if (picker->segment(i)->hasFocus()) {
                return i;
            }
        }
        return -1;
    }
};

TEST(SegmentedPickerKeyboard, ArrowsMoveAlongTheChoicesAndPickNothing) {
    struct Case {
        const char* what;
        Qt::LayoutDirection direction;
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {"Right goes to the next choice", Qt::LeftToRight, 0, Qt::Key_Right, 1},
        {"Left goes to the one before", Qt::LeftToRight, 1, Qt::Key_Left, 0},
        {"Right on the last stays there", Qt::LeftToRight, 2, Qt::Key_Right, 2},
        {"Left on the first stays there", Qt::LeftToRight, 0, Qt::Key_Left, 0},
        {"Down goes to the next choice", Qt::LeftToRight, 0, Qt::Key_Down, 1},
        {"Up goes to the one before", Qt::LeftToRight, 1, Qt::Key_Up, 0},
        {"Down on the last stays there", Qt::LeftToRight, 2, Qt::Key_Down, 2},
        {"Home goes to the first", Qt::LeftToRight, 2, Qt::Key_Home, 0},
        {"End goes to the last", Qt::LeftToRight, 0, Qt::Key_End, 2},
        {"right to left: Left goes to the next choice", Qt::RightToLeft, 0, Qt::Key_Left, 1},
        {"right to left: Right goes to the one before", Qt::RightToLeft, 1, Qt::Key_Right, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickerWindow w(c.direction);
        w.picker->segment(c.from)->setFocus(Qt::TabFocusReason);
        // The key goes to the segment that should hold the focus, and where the focus ends up is
        // read from the widgets afterwards.
        QTest::keyClick(w.picker->segment(c.from), c.key);
        EXPECT_EQ(w.focused(), c.to);
        EXPECT_TRUE(w.picked.empty());
        EXPECT_EQ(w.picker->selected(), 1);
    }
}

TEST(SegmentedPickerKeyboard, SpacePicksTheChoiceWithTheKeyboardAndTabLeavesFromIt) {
    PickerWindow w;
    w.picker->segment(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.picker->segment(0), Qt::Key_Right);
    QTest::keyClick(w.picker->segment(1), Qt::Key_Right);
    QTest::keyClick(w.picker->segment(2), Qt::Key_Space);
    // The two arrow presses on the way left no entry, so the list holds just the 2 from Space.
    EXPECT_EQ(w.picked, std::vector<int>{2});

    QTest::keyClick(w.picker->segment(2), Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());
}

}  // namespace
}  // namespace quillmere
