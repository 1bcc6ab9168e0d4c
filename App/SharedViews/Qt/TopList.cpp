#include "App/SharedViews/Qt/TopList.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/Models/PopoverBlocks.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/ProcessIcon.h"
#include "App/SharedViews/Qt/SectionLabel.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

constexpr int minimumRowHeight = 16;
constexpr double rowSpacing = 8;

int rowHeight() {
    return std::max(minimumRowHeight, PopoverText::lineHeight(Theme::Typography::body()));
}

// One entry, painted whole: icon, name, value. Names come from other
// programs and are drawn as plain text.
class TopListRow final : public QWidget {
public:
    TopListRow(bool showsIcons, std::string actionHint)
        : showsIcons_(showsIcons),
          actionHint_(std::move(actionHint)),
          nameFont_(Theme::Typography::body()),
          valueFont_(PopoverText::monospacedDigits(Theme::Typography::body())) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(rowHeight());
        setBlank();
    }

    // An entry of the list.
    void setRow(TopList::Row row) {
        const bool same = blank_ == false && row.id == row_.id && row.name == row_.name &&
                          row.value == row_.value && row.isRemainder == row_.isRemainder &&
                          row.icon.has_value() == row_.icon.has_value() &&
                          (!row.icon || row.icon->cacheKey() == row_.icon->cacheKey());
        const bool hadAction = !blank_ && row_.action;
        row_ = std::move(row);
        blank_ = false;
        setObjectName(PopoverText::text(row_.id));
        setAccessibleName(PopoverText::text(row_.name + ", " + row_.value));
        if (static_cast<bool>(row_.action) != hadAction) {
            setCursor(row_.action ? Qt::PointingHandCursor : Qt::ArrowCursor);
            setToolTip(row_.action ? PopoverText::text(actionHint_) : QString());
            setAccessibleDescription(row_.action ? PopoverText::text(actionHint_) : QString());
        }
        if (!same) {
            update();
        }
    }

    // An empty line that keeps the list's height; with a text, the line
    // that says why the list is empty.
    void setBlank(const std::string& text = {}) {
        const bool same = blank_ && text == blankText_;
        blank_ = true;
        blankText_ = text;
        row_ = {};
        setObjectName(text.empty() ? QStringLiteral("placeholderRow")
                                   : QStringLiteral("emptyListText"));
        setAccessibleName(PopoverText::text(text));
        setAccessibleDescription(QString());
        setToolTip(QString());
        unsetCursor();
        if (!same) {
            update();
        }
    }

    bool blank() const { return blank_; }

    QSize sizeHint() const override { return {200, rowHeight()}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!blank_ && row_.action && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            row_.action();
        }
    }

    void paintEvent(QPaintEvent*) override {
        if (blank_ && blankText_.empty()) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (blank_) {
            p.setPen(PopoverText::color(Tone::secondary));
            p.setFont(nameFont_);
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(nameFont_).elidedText(PopoverText::text(blankText_),
                                                           Qt::ElideRight, width()));
            return;
        }
        const QColor ink = PopoverText::color(row_.isRemainder ? Tone::secondary : Tone::primary);
        double x = 0;
        if (showsIcons_) {
            const double side = Theme::Layout::processIcon;
            ProcessIcon::paint(p, QRectF(0, (height() - side) / 2, side, side), row_.icon,
                               row_.isRemainder);
            x = side + rowSpacing;
        }
        const QString value = PopoverText::text(row_.value);
        const double valueWidth = std::ceil(QFontMetricsF(valueFont_).horizontalAdvance(value));
        p.setPen(ink);
        p.setFont(valueFont_);
        p.drawText(QRectF(width() - valueWidth, 0, valueWidth, height()),
                   Qt::AlignRight | Qt::AlignVCenter, value);
        const double room = std::max(0.0, width() - valueWidth - rowSpacing - x);
        p.setFont(nameFont_);
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont_).elidedText(PopoverText::text(row_.name),
                                                       Qt::ElideMiddle, room));
    }

private:
    TopList::Row row_;
    bool blank_ = false;
    std::string blankText_;
    bool showsIcons_;
    std::string actionHint_;
    QFont nameFont_;
    QFont valueFont_;
};

}  // namespace

TopList::TopList(std::string title, std::vector<Row> rows, int placeholderRows, bool showsIcons,
                 std::string actionHint, QWidget* parent)
    : QWidget(parent),
      placeholderRows_(placeholderRows),
      showsIcons_(showsIcons),
      actionHint_(std::move(actionHint)) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(static_cast<int>(Theme::Space::xs));
    if (!title.empty()) {
        stack_->addWidget(new SectionLabel(title));
    }
    setRows(std::move(rows));
}

void TopList::setEmptyText(std::string text) {
    emptyText_ = std::move(text);
    if (!lines_.empty()) {
        auto* first = static_cast<TopListRow*>(lines_.front());
        if (first->blank()) {
            first->setBlank(emptyText_);
        }
    }
}

void TopList::setRows(std::vector<Row> rows) {
    // The lines are kept and refilled: a list that gains or loses an entry
    // shows or hides a line, and a new snapshot only repaints what changed.
    const std::size_t blanks = PopoverBlocks::placeholderRowCount(rows.size(), placeholderRows_);
    const std::size_t lines = rows.size() + blanks;
    while (lines_.size() < lines) {
        auto* line = new TopListRow(showsIcons_, actionHint_);
        lines_.push_back(line);
        stack_->addWidget(line);
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto* line = static_cast<TopListRow*>(lines_[i]);
        if (i < rows.size()) {
            line->setRow(std::move(rows[i]));
        } else {
            line->setBlank(rows.empty() && i == 0 ? emptyText_ : std::string());
        }
        if (line->isVisibleTo(this) != (i < lines)) {
            line->setVisible(i < lines);
        }
    }
}

}  // namespace quillmere
