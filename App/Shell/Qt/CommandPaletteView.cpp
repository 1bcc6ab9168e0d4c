/*
 * Draws the command palette and wires its search field and result list to a shared palette model.
 * Keys, clicks, pointer moves and typing are passed to the model, and the model's observers then
 * call the show methods, which bring the widgets up to date. The query, rows and selected index
 * stay in the model; the list, the row painter and the Qt item model read them from there at the
 * moment they need them. A close request ends the spoken announcements first and then calls the
 * owner's callback. The announcer also starts when the view is shown and stops when it is hidden
 * or destroyed.
 */
#include "App/Shell/Qt/CommandPaletteView.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "App/Shell/PaletteRowText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/ChromeBackground.h"
#include "DesignSystem/Qt/DynamicPalette.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = Theme::CommandPalette;

namespace {

constexpr int stackSpacing = 8;
constexpr int rowPadding = 8;
constexpr double symbolHeight = 15;
constexpr double checkmarkWidth = 14;

// Looked up on each call instead of being stored, so a repaint after an appearance change gets the
// new colours.
QColor secondaryColor() {
    return toQColor(SystemColors::of(ApplicationAppearance::current()).secondaryLabel);
}

QColor primaryColor() {
    return toQColor(SystemColors::of(ApplicationAppearance::current()).label);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The mode's symbol in the secondary colour; screen readers skip it.
class ModeIcon final : public QWidget {
public:
    explicit ModeIcon(QWidget* parent) : QWidget(parent) {
        setFixedSize(static_cast<int>(P::symbolWidth), static_cast<int>(P::symbolWidth));
        setAccessibleName(QString());
    }
    void setSymbol(std::string symbol) {
        // An unchanged symbol costs no repaint, so showMode can call this freely.
        if (symbol_ != symbol) {
            symbol_ = std::move(symbol);
            update();
        }
    }
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = 16;
        // The box is centred in the widget. The fixed size drops any fraction of the symbol width,
        // so the left edge can lie slightly below zero, by less than half a point.
        SymbolImages::paint(
            painter, symbol_,
            QRectF((width() - P::symbolWidth) / 2, (height() - side) / 2, P::symbolWidth, side),
            secondaryColor());
    }

private:
    std::string symbol_ = "prompt";
};

// Draws one result row: symbol, title, then at the end the check mark, the
// shortcut and the trailing caption (the reason of a disabled command, else
// its category).
class PaletteRowDelegate final : public QStyledItemDelegate {
public:
    PaletteRowDelegate(std::shared_ptr<CommandPaletteModel> model, QObject* parent)
        : QStyledItemDelegate(parent), model_(std::move(model)) {}

    // No width of its own: a row spans the list, beside the scroll bar when
    // one shows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {1, static_cast<int>(P::rowHeight)};
    }

    // The index supplies just a row number; the command and the selection come from the palette
    // model. The option's selected state is not consulted, because the list runs without a Qt
    // selection.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto& rows = model_->results();
        // The rows are read live, so an index from before a change may point past the end; such a
        // row draws nothing.
        if (index.row() < 0 || index.row() >= static_cast<int>(rows.size())) {
            return;
        }
        const PaletteCommand& command = rows[static_cast<std::size_t>(index.row())];
        const bool selected = index.row() == model_->selectedIndex();
        const QColor highlightText = toQColor(P::selectedText());
        const QColor secondary = selected ? highlightText : secondaryColor();
        // A disabled command keeps the secondary colour for its title. When it is also selected,
        // secondary is already the highlight text colour, so it stays readable on the selection
        // fill.
        const QColor titleColor = command.disabledReason ? secondary
                                  : selected             ? highlightText
                                                         : primaryColor();

        // The painter is shared with the rest of the list's drawing, so font, pen and render hints
        // must be put back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect);
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(row, P::selectionRadius, P::selectionRadius);
            painter->fillPath(shape, toQColor(P::selection()));
        }

        // left and right close in on the space that remains for the title. For a row from 0 to
        // 300, right starts at 292; a 60 wide caption takes it to 232, a 30 wide shortcut to 194,
        // a check mark to 172, and the last gap to 164. A part that is missing takes neither width
        // nor gap.
        double left = row.left() + rowPadding;
        double right = row.right() - rowPadding;
        const double middle = row.center().y();
        SymbolImages::paint(*painter, command.symbol,
                            QRectF(left, middle - symbolHeight / 2, P::symbolWidth, symbolHeight),
                            secondary);
        left += P::symbolWidth + stackSpacing;

        // From the end inwards: trailing caption, shortcut, check mark.
        const QFont& caption = Theme::Typography::caption();
        const QFontMetricsF captionMetrics(caption);
        painter->setFont(caption);
        painter->setPen(secondary);
        const QString trailing = qt(PaletteRowText::trailing(command));
        // The caption gets at most a third of the row, so a long reason cannot push out the title:
        // in a 300 wide row it is elided beyond 100.
        const double trailingWidth =
            std::min(captionMetrics.horizontalAdvance(trailing), row.width() / 3);
        painter->drawText(QRectF(right - trailingWidth, row.top(), trailingWidth, row.height()),
                          Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                          captionMetrics.elidedText(trailing, Qt::ElideRight, trailingWidth));
        right -= trailingWidth;
        if (command.shortcut) {
            const QString shortcut = qt(*command.shortcut);
            // Unlike the caption and the title, the shortcut is drawn at its full width and never
            // elided.
            const double width = captionMetrics.horizontalAdvance(shortcut);
            right -= stackSpacing;
            painter->drawText(QRectF(right - width, row.top(), width, row.height()),
                              Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
            right -= width;
        }
        if (command.isChecked) {
            right -= stackSpacing;
            SymbolImages::paint(*painter, "checkmark",
                                QRectF(right - checkmarkWidth, middle - 6, checkmarkWidth, 12),
                                secondary);
            right -= checkmarkWidth;
        }
        // At least 8 points between the title and what follows it.
        right -= stackSpacing;

        const QFont& body = Theme::Typography::body();
        const QFontMetricsF bodyMetrics(body);
        painter->setFont(body);
        painter->setPen(titleColor);
        // The parts at the end can use up the whole row; without the floor of zero the title's box
        // would get a negative width.
        const double titleWidth = std::max(0.0, right - left);
        painter->drawText(QRectF(left, row.top(), titleWidth, row.height()),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          bodyMetrics.elidedText(qt(command.title), Qt::ElideRight, titleWidth));
        painter->restore();
    }

private:
    std::shared_ptr<CommandPaletteModel> model_;
};

}  // namespace

// The results as Qt's list sees them; the rows themselves stay in the
// palette model.
class PaletteResultsModel final : public QAbstractListModel {
public:
    PaletteResultsModel(std::shared_ptr<CommandPaletteModel> model, QObject* parent)
        : QAbstractListModel(parent), model_(std::move(model)) {}

    // The palette model has already changed when this runs, so there is nothing to do between the
    // two calls. The reset makes the list drop its old indexes and ask for the row count again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: the rows hang under the invalid root index, and a valid parent, which
        // is a row, has no children.
        return parent.isValid() ? 0 : static_cast<int>(model_->results().size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const auto& rows = model_->results();
        if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) {
            return {};
        }
        const PaletteCommand& command = rows[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return qt(command.title);
            case Qt::AccessibleDescriptionRole: {
                // The hint follows the value after a full stop, so "A" and "B" are read as "A. B".
                // An empty hint adds nothing, which avoids a trailing separator.
                std::string description = PaletteRowText::accessibilityValue(command);
                if (const std::string hint = PaletteRowText::accessibilityHint(command);
                    !hint.empty()) {
                    description += ". " + hint;
                }
                return qt(description);
            }
            default:
                return {};
        }
    }

    // Disabled commands stay enabled items: they highlight under the pointer
    // and a click reaches the model, which declines them.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Qt::ItemIsSelectable is left out, since the selection belongs to the palette model.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    std::shared_ptr<CommandPaletteModel> model_;
};

PaletteField::PaletteField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(P::fieldFont());
    // Has an effect on macOS only, where it turns off the system's focus ring.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // No background of its own: the palette's surface shows through.
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
}

// The keys handled here are accepted even when no callback is set, so they neither edit the text
// nor travel on to the parent widget. Everything else is ordinary line editing.
void PaletteField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            if (onMove) {
                onMove(-1);
            }
            return event->accept();
        case Qt::Key_Down:
            if (onMove) {
                onMove(+1);
            }
            return event->accept();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (onSubmit) {
                onSubmit();
            }
            return event->accept();
        case Qt::Key_Escape:
            if (onCancel) {
                onCancel();
            }
            return event->accept();
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void PaletteField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    // Taken on every show, so typing works at once without a click.
    setFocus(Qt::OtherFocusReason);
}

// Returning true tells Qt that Tab was dealt with, although the focus has not moved.
bool PaletteField::focusNextPrevChild(bool) {
    // The keyboard stays in the palette until Escape or a command closes it.
    return true;
}

// A list with no focus and no selection of its own: the field keeps the keyboard while rows are
// clicked, and the delegate paints the model's selected row. Pointer and click events are the only
// input it takes.
PaletteResults::PaletteResults(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    // Without tracking, Qt reports moves only while a button is held, and hovering would not
    // select a row.
    viewport()->setMouseTracking(true);
    // Lets the view measure one row for all of them; it holds as long as the delegate's size hint
    // is the same for each row.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int inset = static_cast<int>(P::listInset);
    // heightFor adds the same inset above and below, so the two must change together.
    setViewportMargins(inset, inset, inset, inset);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    // A slim bar inside the panel's inset, without arrows, so the rows and
    // the rounded edge stay clear.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 3px 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.5);"
        " border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void PaletteResults::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // Notes where the pointer rests as the list appears, so a move event Qt sends for that same
    // spot does not replace the model's selection.
    lastPointer_ = QCursor::pos();
}

void PaletteResults::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    // Qt also sends a move when rows come under a pointer that stays put;
    // only a pointer that went somewhere picks a row.
    const QPoint at = event->globalPosition().toPoint();
    if (at == lastPointer_) {
        return;
    }
    lastPointer_ = at;
    // Positions here are relative to the viewport, as indexAt expects. Over empty space the index
    // is invalid and the selection stays as it was.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && onPointerMoved) {
        onPointerMoved(index.row());
    }
}

// The height grows with the rows up to the visible limit, after which the list scrolls. Three
// rows, if within the limit, give three row heights plus two insets; no rows give the two insets
// alone.
int PaletteResults::heightFor(int count) {
    return std::min(count, P::visibleRows) * static_cast<int>(P::rowHeight) +
           2 * static_cast<int>(P::listInset);
}

// The order matters: the announcer must exist before the show calls at the end, since showMode and
// showResults update it, and the widgets must exist before the observers that write to them.
CommandPaletteView::CommandPaletteView(std::shared_ptr<CommandPaletteModel> model,
                                       std::function<void()> onClose,
                                       std::shared_ptr<MainExecutor> main, Announce announce,
                                       QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      onClose_(std::move(onClose)),
      announce_(announce ? std::move(announce) : Announce([](const std::string& text) {
          postAccessibilityAnnouncement(text);
      })),
      self_(std::make_shared<CommandPaletteView*>(this)) {
    // The summary callback holds the model itself, while the speaking callback holds a bare
    // pointer to this view, so the destructor has to stop the announcer.
    announcer_ = std::make_unique<PaletteAnnouncer>(
        std::move(main), [model = model_] { return model->resultSummary(); },
        [this](const std::string& text) { announce_(text); });

    setAccessibleName(QStringLiteral("Command Palette"));
    setFixedWidth(static_cast<int>(P::width));
    // The panel's surface is the window's colour; the window draws the soft
    // shadow that lifts it off the page beneath (ChromeBackground::
    // paintShadow), since a graphics effect here would nest inside the one
    // the window fades the palette with.

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* fieldRow = new QHBoxLayout();
    const int padding = static_cast<int>(P::fieldPadding);
    fieldRow->setContentsMargins(padding, padding, padding, padding);
    fieldRow->setSpacing(stackSpacing);
    auto* icon = new ModeIcon(this);
    icon_ = icon;
    field_ = new PaletteField(this);
    fieldRow->addWidget(icon_, 0, Qt::AlignVCenter);
    fieldRow->addWidget(field_, 1, Qt::AlignVCenter);
    stack->addLayout(fieldRow);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::NoFrame);
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    stack->addWidget(divider_);

    results_ = new PaletteResults(this);
    // The list is the parent of both the item model and the delegate, so they are destroyed along
    // with it.
    rows_ = new PaletteResultsModel(model_, results_);
    results_->setModel(rows_);
    results_->setItemDelegate(new PaletteRowDelegate(model_, results_));
    stack->addWidget(results_);

    field_->onMove = [this](int step) { move(step); };
    field_->onSubmit = [this] { submit(); };
    field_->onCancel = [this] { cancel(); };
    // textEdited fires for the user's typing but not for setText, so a query that showQuery writes
    // into the field does not come back to the model as an edit.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setQuery(text.toStdString()); });
    // Hovering moves the same selection as the arrow keys; a click runs the row it landed on,
    // whatever is selected.
    results_->onPointerMoved = [this](int row) { model_->select(row); };
    connect(results_, &QListView::clicked, this,
            [this](const QModelIndex& index) { activate(index.row()); });

    using Property = CommandPaletteModel::Property;
    // The tokens are kept because the destructor cancels them. Each observer reaches the view
    // through self_.
    tokens_.push_back(model_->observe(Property::query, self_,
                                      [](CommandPaletteView*& view) { view->showQuery(); }));
    tokens_.push_back(model_->observe(Property::mode, self_,
                                      [](CommandPaletteView*& view) { view->showMode(); }));
    tokens_.push_back(model_->observe(Property::results, self_,
                                      [](CommandPaletteView*& view) { view->showResults(); }));
    tokens_.push_back(model_->observe(Property::selectedIndex, self_,
                                      [](CommandPaletteView*& view) { view->showSelection(); }));

    // Fills the widgets from the model's present state. The selection needs no call of its own,
    // because showResults ends with it.
    showQuery();
    showMode();
    showResults();
}

// Cancelling comes first, so a model that outlives the view no longer calls into it; then the
// announcer stops, since its speaking callback uses the view.
CommandPaletteView::~CommandPaletteView() {
    for (ObserverToken& token : tokens_) {
        token.cancel();
    }
    announcer_->stop();
}

// main is copied into each view rather than moved, so the returned factory can be called again. A
// palette that is not a CommandPaletteModel yields null, which the caller has to expect.
DesktopRootView::PaletteViewFactory CommandPaletteView::factory(
    std::shared_ptr<MainExecutor> main) {
    return [main = std::move(main)](DesktopPalette& palette, std::function<void()> close,
                                    QWidget* parent) -> QWidget* {
        auto* model = dynamic_cast<CommandPaletteModel*>(&palette);
        if (model == nullptr) {
            return nullptr;
        }
        // shared_from_this requires that a shared pointer already owns the model. The empty
        // announce argument selects the default, which posts an accessibility announcement.
        return new CommandPaletteView(model->shared_from_this(), std::move(close), main, {},
                                      parent);
    };
}

// The width is fixed and the height follows the layout, which leaves hidden widgets out;
// adjustSize therefore shrinks the palette when the list is hidden.
QSize CommandPaletteView::sizeHint() const {
    return {static_cast<int>(P::width), layout()->sizeHint().height()};
}

std::string CommandPaletteView::modeSymbol() const {
    // The cast holds because the constructor stores a ModeIcon in icon_ and nothing here replaces
    // it.
    return static_cast<ModeIcon*>(icon_)->symbol();
}

void CommandPaletteView::showQuery() {
    const QString text = qt(model_->query());
    // Only a text set from elsewhere is written back; typing is left alone.
    if (field_->text() != text) {
        field_->setText(text);
    }
}

// Outside the commands mode the divider and the list are hidden, and the palette is reduced to its
// field row.
void CommandPaletteView::showMode() {
    const bool commands = model_->mode() == CommandPaletteModel::Mode::commands;
    static_cast<ModeIcon*>(icon_)->setSymbol(commands ? "prompt" : "magnifyingglass");
    field_->setPlaceholderText(commands ? QStringLiteral("Search commands")
                                        : QStringLiteral("Process name or PID"));
    field_->setAccessibleName(commands ? QStringLiteral("Command Palette")
                                       : QStringLiteral("Find Process"));
    divider_->setVisible(commands);
    results_->setVisible(commands);
    // The divider is a frameless widget that fills itself with its Window colour, so that role
    // carries the separator colour.
    DynamicPalette::setColor(*divider_, QPalette::Window,
                             DynamicColor::system(&SystemColors::separator));
    adjustSize();
    announcer_->update();
}

// The list is reset and given its new height before the selection is shown, because scrolling the
// selected row into view depends on how much of the list is visible.
void CommandPaletteView::showResults() {
    rows_->reload();
    results_->setFixedHeight(PaletteResults::heightFor(static_cast<int>(model_->results().size())));
    adjustSize();
    showSelection();
    announcer_->update();
}

void CommandPaletteView::showSelection() {
    // Repaints the whole viewport: the old and the new row both change, and the view has no
    // selection of its own that would refresh them.
    results_->viewport()->update();
    // With no selected command, for instance when nothing matches, there is no row to scroll to.
    if (model_->selectedCommand() != nullptr) {
        results_->scrollTo(rows_->index(model_->selectedIndex(), 0),
                           QAbstractItemView::EnsureVisible);
    }
}

// The step is -1 for Up and +1 for Down; the model decides where the selection ends up.
void CommandPaletteView::move(int step) {
    model_->moveSelection(step);
    // Spoken even when the selection stayed (Up on the first row).
    if (const PaletteCommand* selected = model_->selectedCommand()) {
        announce_(selected->title);
    }
}

void CommandPaletteView::submit() {
    // The model runs first and its answer decides: false leaves the palette open. The test of
    // onClose_ comes second, so the command runs even without a close callback, and closePalette
    // is reached only when there is one.
    if (model_->submit() && onClose_) {
        closePalette();
    }
}

void CommandPaletteView::cancel() {
    if (model_->cancel() && onClose_) {
        closePalette();
    }
}

// Runs the clicked row directly instead of the selected one. A row outside the current results is
// ignored, since the results can change between the list's index and this call.
void CommandPaletteView::activate(int row) {
    const auto& rows = model_->results();
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        return;
    }
    // A copy: the command may change the rows it came from.
    const PaletteCommand command = rows[static_cast<std::size_t>(row)];
    if (model_->activate(command) && onClose_) {
        closePalette();
    }
}

// Callers must have checked onClose_, as calling an empty std::function throws. It comes last
// because the owner may dispose of the view in it.
void CommandPaletteView::closePalette() {
    // The window may fade the palette out; nothing is spoken meanwhile.
    announcer_->stop();
    onClose_();
}

void CommandPaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rounded surface is painted here beneath the children; the field and the list have
    // transparent bases so that it shows through.
    const ChromeBackground background{QRectF(rect()), P::cornerRadius};
    background.paint(painter, ApplicationAppearance::current());
}

// Starting here rather than in the constructor keeps a palette that has been built but not shown
// from speaking.
void CommandPaletteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    announcer_->start();
}

void CommandPaletteView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // After a close this may be the second stop and the destructor's the third, so stopping has to
    // remain harmless when repeated.
    announcer_->stop();
}

}  // namespace quillmere
