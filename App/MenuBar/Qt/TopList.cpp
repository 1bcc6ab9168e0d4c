/*
 * Lays out a popover's list as a column: a label if there is a title, a row for each entry, then
 * blank rows. Rows and blanks share one fixed height, so the height of the list follows from their
 * number and not from their contents. Everything is built in the constructor and nothing here
 * changes a row later, so new figures need a new TopList. A row paints itself in one pass and runs
 * its entry's action on a click.
 */
#include "App/MenuBar/Qt/TopList.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/MenuBar/PopoverBlocks.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/ProcessIcon.h"
#include "App/MenuBar/Qt/SectionLabel.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

constexpr int minimumRowHeight = 16;
constexpr double rowSpacing = 8;

int rowHeight() {
    // Grows with the body font but not below the minimum: a line height of 14 gives 16, one of 19
    // gives 19.
    return std::max(minimumRowHeight, PopoverText::lineHeight(Theme::Typography::body()));
}

// One entry, painted whole: icon, name, value. Names come from other
// programs and are drawn as plain text.
class TopListRow final : public QWidget {
public:
    TopListRow(TopList::Row row, bool showsIcons, const std::string& actionHint)
        : row_(std::move(row)),
          showsIcons_(showsIcons),
          nameFont_(Theme::Typography::body()),
          valueFont_(PopoverText::monospacedDigits(Theme::Typography::body())) {
        setObjectName(PopoverText::text(row_.id));
        // The text is painted, not held by child labels, so assistive tools learn of it only
        // through this name.
        setAccessibleName(PopoverText::text(row_.name + ", " + row_.value));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(rowHeight());
        // A row without an action gets neither the hand cursor nor the hint, so it does not look
        // clickable.
        if (row_.action) {
            setCursor(Qt::PointingHandCursor);
            setToolTip(PopoverText::text(actionHint));
            setAccessibleDescription(PopoverText::text(actionHint));
        }
    }

    // The width is only a wish, as the row expands sideways; the height matches the fixed one.
    QSize sizeHint() const override { return {200, rowHeight()}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the row, so dragging off before letting go cancels the
        // click.
        if (row_.action && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            row_.action();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor ink = PopoverText::color(row_.isRemainder ? Tone::secondary : Tone::primary);
        double x = 0;
        if (showsIcons_) {
            const double side = Theme::Layout::processIcon;
            ProcessIcon::paint(p, QRectF(0, (height() - side) / 2, side, side), row_.icon,
                               row_.isRemainder);
            x = side + rowSpacing;
        }
        const QString value = PopoverText::text(row_.value);
        // The value is measured first because it is shown whole; the name gets what remains.
        const double valueWidth = std::ceil(QFontMetricsF(valueFont_).horizontalAdvance(value));
        p.setPen(ink);
        p.setFont(valueFont_);
        p.drawText(QRectF(width() - valueWidth, 0, valueWidth, height()),
                   Qt::AlignRight | Qt::AlignVCenter, value);
        // In a row 200 wide with a value of 40 and an icon of 16, x is 24 and the name has 200 -
        // 40 - 8 - 24 = 128. A row too narrow gives 0, not a negative width.
        const double room = std::max(0.0, width() - valueWidth - rowSpacing - x);
        p.setFont(nameFont_);
        // Shortened in the middle, which keeps both the start and the end of a long name in sight.
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont_).elidedText(PopoverText::text(row_.name),
                                                       Qt::ElideMiddle, room));
    }

private:
    TopList::Row row_;
    bool showsIcons_;
    QFont nameFont_;
    QFont valueFont_;
};

}  // namespace

TopList::TopList(std::string title, std::vector<Row> rows, int placeholderRows, bool showsIcons,
                 std::string actionHint, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::Space::xs));
    if (!title.empty()) {
        stack->addWidget(new SectionLabel(title));
    }
    const std::size_t blanks = PopoverBlocks::placeholderRowCount(rows.size(), placeholderRows);
    for (Row& row : rows) {
        // The layout makes each added widget a child of this list, which then deletes it. The
        // entry is moved out, so `rows` holds nothing of use after the loop.
        stack->addWidget(new TopListRow(std::move(row), showsIcons, actionHint));
    }
    for (std::size_t i = 0; i < blanks; ++i) {
        auto* blank = new QWidget;
        blank->setObjectName(QStringLiteral("placeholderRow"));
        // The same height as a real row, so an entry that takes the place of a blank leaves the
        // list as tall as before.
        blank->setFixedHeight(rowHeight());
        stack->addWidget(blank);
    }
}

}  // namespace quillmere
