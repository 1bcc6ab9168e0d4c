#include "App/SharedViews/Qt/TopList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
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

// The list to assistive tools: the rows of the entries, read as its items,
// so a screen reader can say where an item stands. Named as the list, or
// by the card round an untitled one ("Top Processes").
class RowsElement final : public QWidget {
public:
    RowsElement(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title)) {}

    QString name() const {
        QString name = title_;
        for (const QWidget* up = parentWidget(); name.isEmpty() && up; up = up->parentWidget()) {
            if (QAccessibleInterface* around =
                    QAccessible::queryAccessibleInterface(const_cast<QWidget*>(up))) {
                name = around->text(QAccessible::Name);
            }
        }
        return name;
    }

    // The lines an assistive tool reads, in the order shown: the entries,
    // or the line that says why there are none.
    std::vector<QWidget*> items() const;

private:
    QString title_;
};

// One entry, painted whole: icon, name, value. Names come from other
// programs and are drawn as plain text. Its name moves with each listing:
// a live one.
class TopListRow final : public QWidget {
public:
    // Up, Down, Home or End pressed on the row; whether the list took it.
    using Step = std::function<bool(QWidget*, int key)>;
    // The row took the keyboard.
    using Took = std::function<void(QWidget*)>;

    TopListRow(bool showsIcons, std::string actionHint, Step step, Took took, QWidget* parent)
        : QWidget(parent),
          showsIcons_(showsIcons),
          actionHint_(std::move(actionHint)),
          step_(std::move(step)),
          took_(std::move(took)),
          nameFont_(Theme::Typography::body()),
          valueFont_(PopoverText::monospacedDigits(Theme::Typography::body())) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(rowHeight());
        setFocusPolicy(Qt::NoFocus);
        setBlank();
    }

    // An entry of the list.
    void setRow(TopList::Row row) {
        const bool same = blank_ == false && row.id == row_.id && row.name == row_.name &&
                          row.value == row_.value && row.isRemainder == row_.isRemainder &&
                          row.icon.has_value() == row_.icon.has_value() &&
                          (!row.icon || row.icon->cacheKey() == row_.icon->cacheKey());
        const bool hadAction = !blank_ && row_.action;
        if (blank_) {
            forgetAccessibleObject();  // text, now an item
        }
        row_ = std::move(row);
        blank_ = false;
        setObjectName(PopoverText::text(row_.id));
        name_.set(PopoverText::text(joinSpoken({row_.name, row_.value})));
        if (static_cast<bool>(row_.action) != hadAction) {
            setCursor(row_.action ? Qt::PointingHandCursor : Qt::ArrowCursor);
            setToolTip(row_.action ? PopoverText::text(actionHint_) : QString());
            AccessibleElement::setDescription(
                *this, row_.action ? PopoverText::text(actionHint_) : QString());
        }
        if (!same) {
            update();
        }
    }

    // An empty line that keeps the list's height; with a text, the line
    // that says why the list is empty.
    void setBlank(const std::string& text = {}) {
        const bool same = blank_ && text == blankText_;
        if (!blank_) {
            forgetAccessibleObject();  // an item, now text
        }
        blank_ = true;
        blankText_ = text;
        row_ = {};
        setObjectName(text.empty() ? QStringLiteral("placeholderRow")
                                   : QStringLiteral("emptyListText"));
        name_.set(PopoverText::text(text));
        AccessibleElement::setDescription(*this, QString());
        setToolTip(QString());
        unsetCursor();
        if (!same) {
            update();
        }
    }

    bool blank() const { return blank_; }
    // Drops the row's object as assistive tools know it, for one with its
    // new role: they ask an object's role once and keep it, and AT-SPI has
    // no word for a role that changed. The next who asks gets a new object
    // (a new path on the bus) and reads its role afresh.
    void forgetAccessibleObject() {
        if (!QAccessible::isActive()) {
            return;  // nobody reads it: none is kept
        }
        if (QAccessibleInterface* object = QAccessible::queryAccessibleInterface(this)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(object));
        }
    }
    // Whether an assistive tool reads the line: an entry, or the words of
    // an empty list.
    bool readable() const { return !blank_ || !blankText_.empty(); }
    const std::string& id() const { return row_.id; }
    bool hasAction() const { return !blank_ && static_cast<bool>(row_.action); }
    const AccessibleElement::LiveName& liveName() const { return name_; }
    // Whether the keyboard can come to the row: an entry of a list that
    // Tab stops on.
    bool focusable() const { return focusable_; }
    void setFocusable(bool focusable) { focusable_ = focusable; }

    QSize sizeHint() const override { return {200, rowHeight()}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (hasAction() && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            row_.action();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                if (hasAction()) {
                    row_.action();
                    return;
                }
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (event->modifiers() == Qt::NoModifier && step_(this, event->key())) {
                    return;
                }
                break;
            default:
                break;
        }
        QWidget::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override {
        name_.tellOnFocus(*this);
        took_(this);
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
    bool focusable_ = false;
    std::string blankText_;
    bool showsIcons_;
    std::string actionHint_;
    Step step_;
    Took took_;
    QFont nameFont_;
    QFont valueFont_;
};

std::vector<QWidget*> RowsElement::items() const {
    std::vector<QWidget*> out;
    const QLayout* lines = layout();
    for (int i = 0; lines && i < lines->count(); ++i) {
        auto* line = static_cast<TopListRow*>(lines->itemAt(i)->widget());
        if (line && line->readable() && line->isVisibleTo(this)) {
            out.push_back(line);
        }
    }
    return out;
}

// A row to assistive tools: an item of the list while it holds an entry,
// else the text of an empty list. Its name is the live one.
class RowAccessible final : public QAccessibleWidget {
public:
    explicit RowAccessible(TopListRow* row) : QAccessibleWidget(row) {}

    QAccessible::Role role() const override {
        return row()->blank() ? QAccessible::StaticText : QAccessible::ListItem;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return row()->liveName().current();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Every entry of a list Tab stops on can take the keyboard, by Up
        // and Down; only the one with the list's place takes Tab.
        state.focusable = row()->focusable();
        return state;
    }

private:
    TopListRow* row() const { return static_cast<TopListRow*>(widget()); }
};

// The list to assistive tools: its items are the rows it reads, so their
// number and places are those seen.
class ListAccessible final : public QAccessibleWidget {
public:
    explicit ListAccessible(RowsElement* element) : QAccessibleWidget(element, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return element()->name();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The list holds the keyboard itself only while no entry is left.
        state.focusable = state.focused;
        return state;
    }
    int childCount() const override { return static_cast<int>(element()->items().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto items = element()->items();
        if (index < 0 || index >= static_cast<int>(items.size())) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(items[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        const auto items = element()->items();
        const auto at = std::find(items.begin(), items.end(), child->object());
        return at == items.end() ? -1 : static_cast<int>(at - items.begin());
    }

private:
    RowsElement* element() const { return static_cast<RowsElement*>(widget()); }
};

// Leaves the parts of a combined element (an Overview tile) to its factory.
QAccessibleInterface* listAccessibleFactory(const QString&, QObject* object) {
    if (!object->isWidgetType() || AccessibleElement::isCombinedPart(object)) {
        return nullptr;
    }
    if (auto* row = dynamic_cast<TopListRow*>(object)) {
        return new RowAccessible(row);
    }
    if (auto* element = dynamic_cast<RowsElement*>(object)) {
        return new ListAccessible(element);
    }
    return nullptr;
}

}  // namespace

TopList::TopList(std::string title, std::vector<Row> rows, int placeholderRows, bool showsIcons,
                 std::string actionHint, QWidget* parent)
    : QWidget(parent),
      title_(PopoverText::text(title)),
      placeholderRows_(placeholderRows),
      showsIcons_(showsIcons),
      actionHint_(std::move(actionHint)) {
    static const bool installed = [] {
        QAccessible::installFactory(listAccessibleFactory);
        return true;
    }();
    (void)installed;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Theme::Space::xs));
    if (!title.empty()) {
        column->addWidget(new SectionLabel(title, this));
    }
    element_ = new RowsElement(title_, this);
    column->addWidget(element_);
    stack_ = new QVBoxLayout(element_);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(static_cast<int>(Theme::Space::xs));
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
    if (current_ != nullptr && takesTab() && current_->isVisibleTo(this)) {
        return {current_};
    }
    return {};
}

std::vector<QWidget*> TopList::entries() const {
    std::vector<QWidget*> out;
    for (QWidget* line : lines_) {
        if (!static_cast<TopListRow*>(line)->blank() && line->isVisibleTo(this)) {
            out.push_back(line);
        }
    }
    return out;
}

bool TopList::takesTab() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const QWidget* line) {
        return static_cast<const TopListRow*>(line)->hasAction();
    });
}

void TopList::setRows(std::vector<Row> rows) {
    // Where the keyboard place is before: its entry and its place among the
    // entries; and whether the keyboard is on the list.
    QWidget* const holder = window() ? window()->focusWidget() : nullptr;
    const bool hadKeyboard = holder != nullptr && element_->isAncestorOf(holder);
    const bool heldByList = holder == element_;
    std::string currentID;
    std::size_t currentPlace = 0;
    if (current_ != nullptr) {
        currentID = static_cast<TopListRow*>(current_)->id();
        const auto before = entries();
        const auto at = std::find(before.begin(), before.end(), current_);
        currentPlace = at == before.end() ? 0 : static_cast<std::size_t>(at - before.begin());
    }

    // The lines are kept and refilled: an entry keeps its line by id, a new
    // entry takes a line that lost its own, a list that gains or loses an
    // entry shows or hides a line, and a new snapshot only repaints what
    // changed.
    const std::size_t blanks = PopoverBlocks::placeholderRowCount(rows.size(), placeholderRows_);
    const std::size_t shown = rows.size() + blanks;
    const std::size_t listed = rows.size();

    std::unordered_map<std::string, std::size_t> places;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        places.emplace(rows[i].id, i);
    }

    std::vector<QWidget*> order(shown, nullptr);
    std::vector<QWidget*> spare;
    // The row with the keyboard whose entry leaves takes no other entry:
    // the keyboard moves to the row now in its place, and a screen reader,
    // which is told of a new row but not of an item's new name, reads it.
    QWidget* leaving = nullptr;
    for (QWidget* widget : lines_) {
        auto* line = static_cast<TopListRow*>(widget);
        const auto place = line->blank() ? places.end() : places.find(line->id());
        if (place != places.end() && order[place->second] == nullptr) {
            order[place->second] = line;
        } else if (hadKeyboard && widget == holder) {
            leaving = widget;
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
            slot = new TopListRow(
                showsIcons_, actionHint_,
                [this](QWidget* from, int key) { return step(from, key); },
                [this](QWidget* line) { tookKeyboard(line); }, element_);
            added = true;
        }
    }
    order.insert(order.end(), nextSpare, spare.end());
    if (leaving != nullptr) {
        order.push_back(leaving);
    }
    const bool moved = added || order != lines_;
    lines_ = std::move(order);
    if (moved) {
        restack();
        chainLines();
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

    // The keyboard place stays with its entry while it is listed, else in
    // its place: on the row now there, the last row when fewer are left.
    QWidget* next = nullptr;
    if (listed > 0) {
        if (current_ != nullptr && !currentID.empty()) {
            for (std::size_t i = 0; i < listed && next == nullptr; ++i) {
                if (static_cast<TopListRow*>(lines_[i])->id() == currentID) {
                    next = lines_[i];
                }
            }
        }
        if (next == nullptr) {
            next = lines_[std::min(currentPlace, listed - 1)];
        }
    }
    setCurrent(next);
    if (hadKeyboard || heldByList) {
        if (next == nullptr) {
            if (!heldByList) {
                // No entry is left: the list itself keeps the keyboard.
                element_->setFocus(Qt::OtherFocusReason);
            }
        } else if (next != holder) {
            next->setFocus(Qt::OtherFocusReason);
        }
    }

    for (std::size_t i = shown; i < lines_.size(); ++i) {
        if (lines_[i]->isVisibleTo(this)) {
            lines_[i]->setVisible(false);
        }
    }
}

void TopList::setCurrent(QWidget* line) {
    current_ = line;
    const bool stop = takesTab();
    for (QWidget* widget : lines_) {
        auto* row = static_cast<TopListRow*>(widget);
        const Qt::FocusPolicy policy = widget == current_ && stop ? Qt::TabFocus : Qt::NoFocus;
        if (widget->focusPolicy() != policy) {
            widget->setFocusPolicy(policy);
        }
        row->setFocusable(stop && !row->blank());
    }
}

bool TopList::step(QWidget* from, int key) {
    const std::vector<QWidget*> rows = entries();
    const auto at = std::find(rows.begin(), rows.end(), from);
    if (at == rows.end()) {
        return false;
    }
    const std::size_t place = static_cast<std::size_t>(at - rows.begin());
    std::size_t to = place;
    switch (key) {
        case Qt::Key_Up:
            to = place == 0 ? 0 : place - 1;
            break;
        case Qt::Key_Down:
            to = std::min(place + 1, rows.size() - 1);
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = rows.size() - 1;
            break;
        default:
            return false;
    }
    // At either end the key is taken and nothing moves, as in a list view.
    if (to != place) {
        setCurrent(rows[to]);
        rows[to]->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void TopList::tookKeyboard(QWidget* line) {
    if (line != current_) {
        setCurrent(line);
    }
}

bool TopList::focusNextPrevChild(bool next) {
    if (!element_->hasFocus()) {
        return QWidget::focusNextPrevChild(next);
    }
    // The list holds the keyboard without entries: Tab leaves it from the
    // place its rows stand in the chain.
    QWidget* const from = lines_.empty() ? element_ : next ? lines_.back() : lines_.front();
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w != this && !isAncestorOf(w) && w->window() == window() &&
            (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// Tab goes through the lines in the order shown, so the one it reaches
// stands where the list stands. Qt leaves the chain of a widget Tab does not
// reach as it is: each line reaches it while it is put in its place.
void TopList::chainLines() const {
    for (std::size_t i = 1; i < lines_.size(); ++i) {
        QWidget* before = lines_[i - 1];
        QWidget* line = lines_[i];
        const Qt::FocusPolicy beforePolicy = before->focusPolicy();
        const Qt::FocusPolicy linePolicy = line->focusPolicy();
        before->setFocusPolicy(Qt::TabFocus);
        line->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(before, line);
        before->setFocusPolicy(beforePolicy);
        line->setFocusPolicy(linePolicy);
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

}  // namespace quillmere
