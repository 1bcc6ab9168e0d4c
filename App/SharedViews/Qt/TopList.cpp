#include "App/SharedViews/Qt/TopList.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "App/Models/PopoverBlocks.h"
#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/FocusRing.h"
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
// programs and are drawn as plain text. Its name moves with each listing:
// a live one.
class TopListRow final : public QWidget, public AccessibleElement::LiveNamed {
public:
    TopListRow(bool showsIcons, std::string actionHint, QWidget* parent)
        : QWidget(parent),
          showsIcons_(showsIcons),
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
        name_.set(PopoverText::text(joinSpoken({row_.name, row_.value})));
        if (static_cast<bool>(row_.action) != hadAction) {
            setCursor(row_.action ? Qt::PointingHandCursor : Qt::ArrowCursor);
            setToolTip(row_.action ? PopoverText::text(actionHint_) : QString());
            AccessibleElement::setDescription(
                *this, row_.action ? PopoverText::text(actionHint_) : QString());
            setFocusPolicy(row_.action ? Qt::TabFocus : Qt::NoFocus);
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
        name_.set(PopoverText::text(text));
        AccessibleElement::setDescription(*this, QString());
        setToolTip(QString());
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        if (!same) {
            update();
        }
    }

    bool blank() const { return blank_; }
    const std::string& id() const { return row_.id; }
    bool takesFocus() const { return !blank_ && row_.action; }
    const AccessibleElement::LiveName& liveName() const override { return name_; }

    QSize sizeHint() const override { return {200, rowHeight()}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!blank_ && row_.action && event->button() == Qt::LeftButton &&
            rect().contains(event->pos())) {
            row_.action();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (takesFocus() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                             event->key() == Qt::Key_Space)) {
            row_.action();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override {
        name_.tellOnFocus(*this);
        QWidget::focusInEvent(event);
        // The ring shows where the keyboard took the focus, not where the
        // window put it on opening or coming back.
        showsRing_ = FocusRing::showsAfter(*event, showsRing_);
        update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent*) override {
        if (blank_ && blankText_.empty()) {
            return;
        }
        paintContent();
        if (showsRing_) {
            FocusRing::paintOn(*this);
        }
    }

private:
    void paintContent() {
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

    TopList::Row row_;
    AccessibleElement::LiveName name_;
    bool blank_ = false;
    bool showsRing_ = false;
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
      title_(PopoverText::text(title)),
      placeholderRows_(placeholderRows),
      showsIcons_(showsIcons),
      actionHint_(std::move(actionHint)) {
    name_.set(title_);
    AccessibleElement::setName(*this, title_);
    // Shown while the list itself holds the keyboard, round the rows.
    FocusRing::drawOver(*this);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(static_cast<int>(Theme::Space::xs));
    if (!title.empty()) {
        stack_->addWidget(new SectionLabel(title, this));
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

std::vector<TopList::Row> TopList::rowsOf(const std::vector<PopoverSpec::ListRow>& rows,
                                          const IconOf& icon, const OpenProcess& open) {
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        Row next{row.id, row.name, row.value, row.isRemainder, std::nullopt, nullptr};
        if (row.icon && icon) {
            next.icon = icon(row.icon->name);
        }
        if (row.processID && open) {
            next.action = [open, pid = *row.processID] { open(pid); };
        }
        out.push_back(std::move(next));
    }
    return out;
}

void TopList::setList(const PopoverSpec::List& list, const IconOf& icon, const OpenProcess& open) {
    setEmptyText(list.emptyText);
    setRows(rowsOf(list.rows, icon, open));
}

std::optional<QImage> TopList::themeIcon(const std::string& name, int pixels) {
    const QIcon themed = QIcon::fromTheme(QString::fromStdString(name));
    if (themed.isNull()) {
        return std::nullopt;
    }
    return themed.pixmap(pixels, pixels).toImage();
}

std::vector<QWidget*> TopList::controls() const {
    std::vector<QWidget*> out;
    for (QWidget* line : lines_) {
        if (static_cast<TopListRow*>(line)->takesFocus() && line->isVisibleTo(this)) {
            out.push_back(line);
        }
    }
    return out;
}

void TopList::setRows(std::vector<Row> rows) {
    // The lines are kept and refilled: an entry keeps its line by id, a new
    // entry takes a line that lost its own, a list that gains or loses an
    // entry shows or hides a line, and a new snapshot only repaints what
    // changed.
    const std::size_t blanks = PopoverBlocks::placeholderRowCount(rows.size(), placeholderRows_);
    const std::size_t shown = rows.size() + blanks;

    std::unordered_map<std::string, std::size_t> places;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        places.emplace(rows[i].id, i);
    }

    // A focused row whose entry went, or no longer takes the focus, hands
    // the focus to the list before it is refilled with another entry.
    QWidget* const focusHolder = window() ? window()->focusWidget() : nullptr;
    const auto focusedPlace = std::find(lines_.begin(), lines_.end(), focusHolder);
    if (focusedPlace != lines_.end()) {
        const auto* focused = static_cast<const TopListRow*>(*focusedPlace);
        const auto place = focused->blank() ? places.end() : places.find(focused->id());
        if (place == places.end() || !rows[place->second].action) {
            holdFocusAt(static_cast<std::size_t>(focusedPlace - lines_.begin()));
        }
    }
    std::vector<QWidget*> order(shown, nullptr);
    std::vector<QWidget*> spare;
    for (QWidget* widget : lines_) {
        auto* line = static_cast<TopListRow*>(widget);
        const auto place = line->blank() ? places.end() : places.find(line->id());
        if (place != places.end() && order[place->second] == nullptr) {
            order[place->second] = line;
        } else {
            spare.push_back(line);
        }
    }
    bool added = false;
    auto nextSpare = spare.begin();
    for (QWidget*& slot : order) {
        if (slot != nullptr) {
            continue;
        }
        if (nextSpare != spare.end()) {
            slot = *nextSpare++;
        } else {
            slot = new TopListRow(showsIcons_, actionHint_, this);
            added = true;
        }
    }
    order.insert(order.end(), nextSpare, spare.end());
    const bool moved = added || order != lines_;
    lines_ = std::move(order);
    if (moved) {
        restack();
    }

    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto* line = static_cast<TopListRow*>(lines_[i]);
        if (i < rows.size()) {
            line->setRow(std::move(rows[i]));
        } else {
            line->setBlank(rows.empty() && i == 0 ? emptyText_ : std::string());
        }
        if (i < shown && !line->isVisibleTo(this)) {
            line->setVisible(true);
        }
    }
    if (moved) {
        chainControls();
    }

    for (std::size_t i = shown; i < lines_.size(); ++i) {
        if (lines_[i]->isVisibleTo(this)) {
            lines_[i]->setVisible(false);
        }
    }
}

void TopList::holdFocusAt(std::size_t place) {
    heldPlace_ = place;
    QString name = title_;
    for (const QWidget* up = parentWidget(); name.isEmpty() && up; up = up->parentWidget()) {
        if (QAccessibleInterface* around =
                QAccessible::queryAccessibleInterface(const_cast<QWidget*>(up))) {
            name = around->text(QAccessible::Name);
        }
    }
    name_.set(name);
    setFocus(Qt::OtherFocusReason);
}

bool TopList::focusNextPrevChild(bool next) {
    if (!hasFocus()) {
        return QWidget::focusNextPrevChild(next);
    }
    // From the place of the entry that went: on to the row now there, or
    // back to the one above it, else past the rows.
    QWidget* to = nullptr;
    const std::size_t count = lines_.size();
    for (std::size_t step = 0; to == nullptr && step < count; ++step) {
        const std::size_t i = next ? heldPlace_ + step : heldPlace_ - 1 - step;
        if (i >= count) {
            break;
        }
        auto* line = static_cast<TopListRow*>(lines_[i]);
        if (line->takesFocus() && line->isVisibleTo(this)) {
            to = line;
        }
    }
    if (to == nullptr) {
        to = pastTheRows(next);
    }
    if (to == nullptr) {
        return QWidget::focusNextPrevChild(next);
    }
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget* TopList::pastTheRows(bool next) const {
    const std::vector<QWidget*> rows = controls();
    QWidget* from = rows.empty() ? const_cast<TopList*>(this) : next ? rows.back() : rows.front();
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w != this && !isAncestorOf(w) && w->window() == window() &&
            (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            return w;
        }
    }
    return nullptr;
}

void TopList::focusInEvent(QFocusEvent* event) {
    name_.tellOnFocus(*this);
    QWidget::focusInEvent(event);
}

void TopList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another window taking the keyboard leaves the list its place.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        name_.set(title_);
    }
}

// Puts the lines in the layout in the order shown.
void TopList::restack() {
    for (QWidget* line : lines_) {
        stack_->removeWidget(line);
    }
    for (QWidget* line : lines_) {
        stack_->addWidget(line);
    }
}

// Tab goes through the rows in the order shown.
void TopList::chainControls() const {
    const std::vector<QWidget*> order = controls();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace quillmere
