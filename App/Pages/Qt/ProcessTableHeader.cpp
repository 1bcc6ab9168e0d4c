/*
 * Adds a keyboard position, focused_, to the horizontal header and keeps the accessible
 * description in step with it. Key presses and incoming focus go through moveTo, which clamps the
 * position, rereads the description from the model and repaints. The model's headerDataChanged
 * takes a second path, which refreshes and announces the description without moving. Announcements
 * are made only while the header has the focus.
 */
#include "App/Pages/Qt/ProcessTableHeader.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "DesignSystem/DynamicColor.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

ProcessTableHeader::ProcessTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Sort By"));
}

void ProcessTableHeader::focusInEvent(QFocusEvent* event) {
    QHeaderView::focusInEvent(event);
    // Coming back by Tab lands on the sorted column, not the one last visited. Without a sort
    // indicator the earlier position stays.
    if (isSortIndicatorShown() && sortIndicatorSection() >= 0) {
        focused_ = sortIndicatorSection();
    }
    // The screen reader reads the description with the focus.
    moveTo(focused_, false);
}

void ProcessTableHeader::focusOutEvent(QFocusEvent* event) {
    QHeaderView::focusOutEvent(event);
    // Repaints so that the ring, drawn only while focused, disappears.
    viewport()->update();
}

void ProcessTableHeader::keyPressEvent(QKeyEvent* event) {
    const int last = count() - 1;
    // The keypad flag is ignored so that keypad arrows and Enter work like the main keys.
    // Combinations with other modifiers go to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QHeaderView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            moveTo(std::max(0, focused_ - 1), true);
            return;
        case Qt::Key_Right:
            moveTo(std::min(last, focused_ + 1), true);
            return;
        case Qt::Key_Home:
            moveTo(0, true);
            return;
        case Qt::Key_End:
            moveTo(last, true);
            return;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The same signal a mouse click sends, so its listeners need no separate keyboard
            // path.
            emit sectionClicked(focused_);
            return;
        default:
            QHeaderView::keyPressEvent(event);
    }
}

void ProcessTableHeader::paintSection(QPainter* painter, const QRect& rect,
                                      int logicalIndex) const {
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // Undoes whatever pen, font or clip the base class left behind before the ring is drawn.
    painter->restore();
    if (hasFocus() && logicalIndex == focused_) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(
            QPen(toQColor(DynamicColor::system(&SystemColors::selectedContentBackground)), 2));
        painter->setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to each side of its path, so an inset of 1.5 keeps the ring 0.5
        // inside the section and clear of its neighbours.
        painter->drawRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        painter->restore();
    }
}

void ProcessTableHeader::setModel(QAbstractItemModel* model) {
    QHeaderView::setModel(model);
    if (model) {
        // A new order rereads the column the keyboard is on, direction and
        // all, and tells it while the header has the focus.
        connect(
            model, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                // The changed range is inclusive at both ends. A sort that moves from section 1 to
                // 2 reports each separately, so a header focused on 2 speaks once.
                if (orientation == this->orientation() && first <= focused_ && focused_ <= last) {
                    describeFocused();
                    announceFocused();
                }
            });
    }
    describeFocused();
}

void ProcessTableHeader::moveTo(int section, bool told) {
    const int before = focused_;
    // The inner max keeps the upper bound at 0 for a header without columns; std::clamp is
    // undefined when its upper bound is below the lower.
    focused_ = std::clamp(section, 0, std::max(0, count() - 1));
    describeFocused();
    // Pressing Left on the first column changes nothing and therefore stays silent.
    if (told && focused_ != before) {
        announceFocused();
    }
    viewport()->update();
}

void ProcessTableHeader::describeFocused() {
    // Read out as the column it is on, and how the rows are sorted by it.
    const QAbstractItemModel* rows = model();
    setAccessibleDescription(
        rows ? rows->headerData(focused_, orientation(), Qt::AccessibleTextRole).toString()
             : QString());
}

void ProcessTableHeader::announceFocused() const {
    // A changed description is not spoken: Qt 6.4 hands screen readers the
    // element in place of its text.
    if (hasFocus() && !accessibleDescription().isEmpty()) {
        postAccessibilityAnnouncement(accessibleDescription().toStdString());
    }
}

}  // namespace quillmere
