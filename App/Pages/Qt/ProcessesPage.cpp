/*
 * Shows the session's process list as a searchable, sortable table with quit, reveal and copy
 * actions, a failure notice, a confirmation dialog and a footer. The session owns the state:
 * clicks, typing and selection are written to it, and the observers registered in the constructor
 * bring the result back to the widgets through the update methods. A listing runs through
 * updateState, which also refreshes the footer and the rows; a new search, sort or held order
 * starts at updateRows. Since changes travel both ways, updatingSelection_ and comparisons with
 * the text and sort already shown keep a refresh from being taken for user input. Widgets must
 * exist before the update methods run, so the constructor builds first, then subscribes, then
 * fills.
 */
#include "App/Pages/Qt/ProcessesPage.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageHeader.h"
#include "App/Pages/ProcessTableColumns.h"
#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "App/Pages/Qt/ProcessNameDelegate.h"
#include "App/Pages/Qt/ProcessTableAccessible.h"
#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "App/Pages/Qt/ProcessTableView.h"
#include "App/Pages/Qt/ProcessesFooter.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/CardBackground.h"
#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "Core/DisplayValue.h"
#include "DesignSystem/DynamicColor.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "Platform/CountText.h"

namespace quillmere {
namespace {

// Linux lets the app read every user's processes and the kernel's threads,
// so they are rows of the table; what no row accounts for is the kernel's
// interrupt work, processes hidden from us, and processes that ended.
constexpr const char* helpText =
    "CPU that no process in the table accounts for. Linux lets Quillmere read the processes of "
    "every user, kernel threads included, so they are listed in the table; added up here from the "
    "computer's total CPU are the kernel's interrupt handling, processes hidden from Quillmere, "
    "and processes that ended between readings. Quillmere can't tell which of them is busy.";
constexpr const char* energyNoteText = "Energy is average power over the last 2 seconds.";
constexpr const char* forceQuitMessage =
    "Force Quit stops the process at once. Unsaved changes are lost.";
constexpr const char* quitMessage =
    "Quit asks the process to finish, and an app can still save its changes. Force Quit stops it "
    "at once, and unsaved changes are lost.";

QIcon symbolIcon(std::string_view name) {
    return SymbolImages::icon(name, 14, PopoverText::dynamicColor(PopoverText::Tone::primary),
                              PopoverText::dynamicColor(PopoverText::Tone::tertiary));
}

// The subtitle is the one part that varies, so updateState can rebuild the whole content from its
// text alone.
PageHeader::Content headerContent(const QString& subtitle) {
    return {"Processes",  std::string("list.bullet.rectangle"),
            std::nullopt, subtitle.toStdString(),
            std::nullopt, std::nullopt};
}

// A desktop entry's icon (an icon-theme name or an absolute path) at the
// row's icon size; each name is resolved once.
std::optional<QImage> iconImage(const IconRef& ref, QHash<QString, QImage>& cache) {
    const QString name = QString::fromStdString(ref.name);
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
        // A name that resolves to nothing is stored as a null image, so the failed lookup is
        // remembered as well and is not repeated each time the row asks for its icon. The return
        // below turns that null image into no icon.
        it = cache.insert(name, icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage());
    }
    return it->isNull() ? std::nullopt : std::optional<QImage>(*it);
}

// The parent owns the label until a layout moves it under another widget. Pass digits for a figure
// that changes in place, so that its digits keep one width and the text beside them does not
// shift.
QLabel* captionLabel(const QString& text, QWidget* parent, bool digits = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(digits ? PopoverText::monospacedDigits(Theme::Typography::caption())
                          : Theme::Typography::caption());
    PopoverText::setTone(*label, PopoverText::Tone::secondary);
    return label;
}

}  // namespace

// An empty announce falls back to postAccessibilityAnnouncement; a caller can pass its own
// function to receive the texts instead. The observers below are handed self_, a shared pointer to
// this page's address, which the destructor releases after cancelling them.
ProcessesPage::ProcessesPage(std::shared_ptr<DesktopSession> session, QWidget* parent,
                             Announce announce)
    : QWidget(parent),
      session_(std::move(session)),
      self_(std::make_shared<ProcessesPage*>(this)),
      announce_(announce ? std::move(announce) : Announce([](const std::string& text) {
          postAccessibilityAnnouncement(text);
      })) {
    ProcessTableAccessible::install();
    setAccessibleName(QStringLiteral("Processes"));
    // Density is read once, from the parent where there is one, and sets both the padding and the
    // spacing of the page for its lifetime.
    const auto density = viewEnvironment(parent ? parent : this).density;
    const int padding = static_cast<int>(Theme::padding(density));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(static_cast<int>(Theme::stackSpacing(density)));

    // Header trailing content: the search, then the two icon buttons.
    trailing_ = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing_);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(4);
    search_ = new QLineEdit(trailing_);
    search_->setPlaceholderText(QStringLiteral("Search by name or PID"));
    search_->setAccessibleName(QStringLiteral("Search by name or PID"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(200);
    search_->setText(PopoverText::text(session_->processSearch()));
    // textEdited fires for the user's edits and not for setText, so the search observer below can
    // write the field without the text coming straight back to the session.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { session_->setProcessSearch(text.toStdString()); });
    trailingRow->addWidget(search_);
    trailingRow->addSpacing(8);
    quitButton_ = new QToolButton(trailing_);
    quitButton_->setIcon(symbolIcon("xmark.octagon"));
    quitButton_->setAccessibleName(QStringLiteral("Quit Process…"));
    quitButton_->setToolTip(QStringLiteral("Quit Process (Ctrl+Alt+Q)"));
    quitButton_->setAutoRaise(true);
    // The target is read at the click and canQuit is asked again, as the selection or the process
    // may have changed since updateButtons last ran. This only requests the quit; the question
    // appears when the confirmation value changes and updateConfirmation runs.
    connect(quitButton_, &QToolButton::clicked, this, [this] {
        if (auto t = target(); t && session_->processActions->canQuit(*t)) {
            session_->processActions->requestQuit(*t, ProcessQuitKind::quit);
        }
    });
    trailingRow->addWidget(quitButton_);
    revealButton_ = new QToolButton(trailing_);
    revealButton_->setIcon(symbolIcon("folder"));
    revealButton_->setAccessibleName(QStringLiteral("Reveal in File Manager"));
    revealButton_->setToolTip(QStringLiteral("Reveal in File Manager"));
    revealButton_->setAutoRaise(true);
    connect(revealButton_, &QToolButton::clicked, this, [this] {
        if (auto t = target()) {
            session_->processActions->reveal(*t);
        }
    });
    trailingRow->addWidget(revealButton_);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q), this);
    // The shortcut works while the keyboard is on this page or a widget in it, and goes through
    // the button's click so that both ways run the same check of the target.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, quitButton_, [this] {
        if (quitButton_->isEnabled()) {
            quitButton_->click();
        }
    });

    // Made once and refilled in place: the search field in it keeps its
    // focus and text across refreshes.
    shownSubtitle_ = subtitle();
    header_ = new PageHeader(headerContent(shownSubtitle_), trailing_, this);
    stack_->addWidget(header_);

    // The unavailable card, and the content: notice slot, table, footer.
    content_ = new QWidget(this);
    contentStack_ = new QVBoxLayout(content_);
    contentStack_->setContentsMargins(0, 0, 0, 0);
    contentStack_->setSpacing(static_cast<int>(Theme::stackSpacing(density)));

    auto* frame = new CardBackground(Theme::Radius::tile, content_);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 4, 1, 4);
    model_ = new ProcessTableItemModel(this);
    // The lambda keeps a plain pointer to the session's models, so it relies on the page's
    // session_ to keep them alive. The cache sits behind a shared pointer so that the lambda can
    // fill it without being mutable, and copies of the lambda share one cache.
    model_->icon = [models = &session_->models(),
                    cache = std::make_shared<QHash<QString, QImage>>()](
                       const ProcessRowID& id) -> std::optional<QImage> {
        const auto ref = models->processList ? models->processList->icon(id) : std::nullopt;
        return ref ? iconImage(*ref, *cache) : std::nullopt;
    };
    table_ = new ProcessTableView(this, model_, frame);
    table_->setAccessibleName(QStringLiteral("Processes"));
    table_->setItemDelegateForColumn(0, new ProcessNameDelegate(table_));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(false);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrows move in it.
    table_->setTabKeyNavigation(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setMouseTracking(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(24);
    table_->setAutoFillBackground(false);
    table_->viewport()->setAutoFillBackground(false);
    table_->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    auto* header = table_->horizontalHeader();
    header->setFont(Theme::Typography::headline());
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    // The sum of the columns' minimum widths plus 2, so that the layout cannot squeeze the table
    // below what its columns need.
    table_->setMinimumWidth([] {
        int total = 2;
        for (const int w : ProcessTableColumns::minimum)
            total += w;
        return total;
    }());
    // The clicked column becomes the first sort key and the other keys follow in their former
    // order. From {pid up, name up}, a click on name gives {name up, pid up}, and a second click
    // gives {name down, pid up}. The new order reaches the table through the sort order's
    // observer, not from here.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const ProcessColumn column = ProcessTableItemModel::columns[section];
        ProcessSortOrder order = session_->processTable.sortOrder();
        // Name and PID start ascending and the other columns descending. The direction flips only
        // if the column already leads the order; one that comes back from further down starts
        // again from its default, whatever direction it had before.
        ProcessSortKey key{column, column != ProcessColumn::name && column != ProcessColumn::pid};
        if (!order.empty() && order.front().column == column) {
            key.descending = !order.front().descending;
        }
        // The old key must go before the new one is inserted, or the column would stand in the
        // order twice with two directions.
        std::erase_if(order, [&](const ProcessSortKey& k) { return k.column == column; });
        order.insert(order.begin(), key);
        session_->processTable.setSortOrder(std::move(order));
    });
    // Carries the user's selection to the session. Changes made by updateSelectionFromModel are
    // skipped: when the selected process is not among the shown rows, that method clears the
    // view's selection, and passing this on would make the session forget the process.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (updatingSelection_) {
            return;
        }
        const auto rows = table_->selectionModel()->selectedRows();
        std::optional<ProcessRowID> id;
        if (!rows.isEmpty()) {
            // View rows index straight into the model's rows, with no proxy between them. A
            // sorting or filtering proxy put in later would need its indexes mapped here, in
            // targetAt and in updateSelectionFromModel.
            id = model_->rows()[static_cast<std::size_t>(rows.front().row())].id;
        }
        session_->processTable.setSelection(id);
    });
    connect(table_, &QWidget::customContextMenuRequested, this, &ProcessesPage::showContextMenu);
    // eventFilter needs the viewport and the table for the pointer entering and leaving, the table
    // also for its menu keys, and the search for the Down key.
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);
    search_->installEventFilter(this);
    // Tab walks the search, the buttons, the column header and the rows.
    QWidget::setTabOrder(revealButton_, header);
    frameLayout->addWidget(table_);
    contentStack_->addWidget(frame, 1);

    otherCPU_ = captionLabel(QString(), this, true);
    otherCPU_->setToolTip(QString::fromUtf8(helpText));
    unreadable_ = captionLabel(QString(), this);
    unreadable_->setToolTip(QString::fromUtf8(helpText));
    // The note explains a column that holds measurements only where process
    // energy is measured.
    if (LinuxProcessSource::measuresEnergy) {
        energyNote_ = captionLabel(QString::fromUtf8(energyNoteText), this);
    }
    auto* system = new QWidget(this);
    auto* systemRow = new QHBoxLayout(system);
    systemRow->setContentsMargins(0, 0, 0, 0);
    systemRow->setSpacing(4);
    auto* lock = new QLabel(system);
    if (auto image = SymbolImages::load("lock", 10, SymbolWeight::regular, devicePixelRatioF())) {
        QImage tinted =
            SymbolImages::tinted(*image, PopoverText::color(PopoverText::Tone::secondary));
        // The image was loaded for this screen's pixel ratio and must carry it, or a scaled screen
        // would show it too large: at ratio 2, an image 20 pixels wide takes 10 units with the
        // ratio set and 20 without.
        tinted.setDevicePixelRatio(devicePixelRatioF());
        lock->setPixmap(QPixmap::fromImage(tinted));
    }
    lock->setToolTip(QString::fromUtf8(helpText));
    systemRow->addWidget(lock);
    systemRow->addWidget(otherCPU_);
    footer_ = new ProcessesFooter(system, unreadable_, energyNote_, content_);
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    contentStack_->addWidget(footer_);

    // Tell the table model the user's answers, and follow everything.
    using Page = ProcessesPage*;
    auto& table = session_->processTable;
    // The tokens are kept so that the destructor can end every subscription. A listing goes
    // through updateState, as it can also change the subtitle, the footer and whether the table is
    // shown at all.
    tokens_.push_back(session_->processList->observe(self_, [](Page& p) { p->updateState(); }));
    tokens_.push_back(
        session_->observe(DesktopSession::Property::processSearch, self_, [](Page& p) {
            // setText moves the cursor to the end and drops the undo history, so the field is
            // written only when its text differs. While the user types, the session's text
            // normally equals the field's and the cursor stays where it is.
            if (p->search_->text().toStdString() != p->session_->processSearch()) {
                p->search_->setText(PopoverText::text(p->session_->processSearch()));
            }
            p->updateRows();
        }));
    tokens_.push_back(table.rowsValue().observe(self_, [](Page& p) { p->updateRows(); }));
    tokens_.push_back(table.heldOrderValue().observe(self_, [](Page& p) { p->updateRows(); }));
    tokens_.push_back(table.sortOrderValue().observe(self_, [](Page& p) { p->updateRows(); }));
    tokens_.push_back(table.selectionValue().observe(self_, [](Page& p) {
        p->updateSelectionFromModel();
        p->updateButtons();
    }));
    auto& actions = *session_->processActions;
    tokens_.push_back(actions.failureValue().observe(self_, [](Page& p) {
        p->updateFailure();
        // Told once, when it comes; the notice's Dismiss leaves nothing
        // behind for a screen reader to read again.
        if (const auto& failure = p->session_->processActions->failure()) {
            p->announce_(*failure);
        }
    }));
    tokens_.push_back(
        actions.confirmationValue().observe(self_, [](Page& p) { p->updateConfirmation(); }));

    // The table keeps the keyboard for a notice to come only while nothing
    // else in the window took it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null widget, when the application loses the keyboard, or one in another window, such
        // as the confirmation dialog, leaves the flag standing. Only a move to another widget of
        // this window drops it.
        if (now && now != table_ && now->window() == window()) {
            keyboardAwaitsFailure_ = false;
        }
    });
    // Brings the widgets to what the session holds now, which may already include a failure or an
    // open confirmation from before this page was made.
    updateState();
    updateFailure();
    updateConfirmation();
}

ProcessesPage::~ProcessesPage() {
    // Runs first, while the tokens are live and the child widgets exist, so an observer that this
    // sets off still finds a whole page. The tokens are cancelled next, before the members and
    // then the children are destroyed.
    session_->processTable.resetInteraction();
    for (auto& token : tokens_) {
        token.cancel();
    }
    self_.reset();
}

// Null while there is no failure to show.
QWidget* ProcessesPage::failureNotice() const {
    return notice_;
}

// Counts the whole listing and not the rows the search leaves, so typing in the search does not
// change it. With 1 row loaded the singular word is used, otherwise the plural.
QString ProcessesPage::subtitle() const {
    const auto& state = session_->processList->value();
    return state.isLoaded
               ? QString::fromStdString(countText(static_cast<std::int64_t>(state.rows.size()),
                                                  "process", "processes"))
               : QStringLiteral("Reading processes…");
}

// Below the header the page shows either the unavailable card, with a stretch under it, or the
// content. The header is refilled only when its text changed, and the footer and rows are
// refreshed in both cases, so the content is current when it comes back.
void ProcessesPage::updateState() {
    const auto& state = session_->processList->value();
    if (const QString text = subtitle(); text != shownSubtitle_) {
        shownSubtitle_ = text;
        header_->setContent(headerContent(text));
    }
    if (state.unavailableReason) {
        if (!unavailable_) {
            unavailableNotice_ = new UnavailableNotice(*state.unavailableReason);
            unavailable_ = new PageCard(std::nullopt, unavailableNotice_, nullptr, this);
            stack_->addWidget(unavailable_);
            stack_->addStretch(1);
            unavailable_->show();
        } else {
            // Why it is unavailable now, which may not be why it was.
            unavailableNotice_->setReason(*state.unavailableReason);
        }
        content_->hide();
    } else {
        if (unavailable_) {
            stack_->removeWidget(unavailable_);
            delete unavailable_;
            unavailable_ = nullptr;
            unavailableNotice_ = nullptr;
            // The stretch was added right after the card, so with the card removed it is the last
            // item. With header, content, card and stretch, removing the card leaves three items
            // and takeAt(2) gives the stretch. Anything added to the stack after the card would
            // break this. takeAt hands over ownership, hence the delete.
            delete stack_->takeAt(stack_->count() - 1);  // the spacer
        }
        // The content joins the layout the first time the list is available. After that it is only
        // hidden and shown, so it keeps its place and is not added twice.
        if (stack_->indexOf(content_) < 0) {
            stack_->addWidget(content_, 1);
        }
        content_->show();
    }
    updateFooter();
    updateRows();
}

// The CPU figure is written with one decimal in the user's locale, so 12.34 reads as 12.3% CPU in
// English. The line for unread processes shows only while there is something to say.
void ProcessesPage::updateFooter() {
    const auto& state = session_->processList->value();
    // Both figures move with every listing, once a second: a screen reader
    // reads them when it asks and is not sent each one.
    const auto show = [](QLabel& label, const QString& text) {
        AccessibleElement::setLiveName(label, text);
        label.setText(text);
    };
    // Before the first listing there is no figure to show, only its placeholder.
    show(*otherCPU_,
         QStringLiteral("Kernel and unlisted processes: ") +
             (state.isLoaded ? QLocale().toString(state.otherCPU, 'f', 1) + QStringLiteral("% CPU")
                             : PopoverText::text(std::string(DisplayValue::placeholderText))));
    // Every user's processes are read here; what is not listed is a process
    // that ended between the listing of /proc and the read of its details,
    // or one that /proc hides from this user.
    // Another user's processes are listed, but their disk counters are
    // closed to us: those rows count too.
    // A line that goes keeps its last words, which nobody hears.
    const std::string unread = state.unreadText();
    unreadable_->setVisible(!unread.empty());
    if (!unread.empty()) {
        show(*unreadable_, QString::fromStdString(unread));
    }
    // Must come after the texts and the visibility are set: the footer measures the labels to
    // choose their lines and counts a hidden line as no width. The cast holds because the
    // constructor makes footer_ a ProcessesFooter.
    static_cast<ProcessesFooter*>(footer_)->relayout();
}

// Shows the first sort key in the header and tells the model of it; later keys have no mark. An
// empty order, or a column the table does not have, leaves the header as it is.
void ProcessesPage::updateSort() {
    const auto& order = session_->processTable.sortOrder();
    if (order.empty()) {
        return;
    }
    const int section = ProcessTableColumns::indexOf(order.front().column);
    if (section < 0) {
        return;
    }
    const std::pair<int, bool> sort{section, order.front().descending};
    // Every time: a click flips the header's own indicator before the table
    // model has the order.
    table_->horizontalHeader()->setSortIndicator(
        section, sort.second ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (shownSort_ == sort) {
        return;
    }
    // The first sort the page receives is its starting state and not a change, so it is applied
    // without being announced. This must be read before shownSort_ is set on the next line.
    const bool changed = shownSort_.has_value();
    shownSort_ = sort;
    model_->setSort(section, sort.second);
    // The focused header tells it itself: its section's description changes
    // under the keyboard. A click elsewhere is told here, once.
    if (changed && !table_->horizontalHeader()->hasFocus()) {
        announce_(ProcessTableItemModel::sortAnnouncement(order.front().column, sort.second)
                      .toStdString());
    }
}

// The order matters: the selection is looked up among the rows just set, so it comes after them.
// Buttons come last, as their target can change with the listing or the search.
void ProcessesPage::updateRows() {
    updateSort();
    model_->setRows(session_->processTable.displayedRows(session_->processSearch()));
    updateSelectionFromModel();
    updateButtons();
}

// Makes the view's selection follow the session's. The flag stays set across every change made
// here so that the selectionChanged handler ignores them; a return added in the middle would leave
// it set and the user's own clicks would stop reaching the session.
void ProcessesPage::updateSelectionFromModel() {
    updatingSelection_ = true;
    auto* selection = table_->selectionModel();
    const auto& selected = session_->processTable.selection();
    const auto row = selected ? model_->indexOf(*selected) : std::nullopt;
    if (!row) {
        if (selection->hasSelection()) {
            selection->clearSelection();
        }
    } else {
        const QModelIndex index = model_->index(*row, 0);
        // A row that is already selected is left alone, so the regular refresh does not disturb
        // the current cell. Otherwise the current index moves too, with NoUpdate as the selection
        // is already made, so that the arrow keys go on from the selected row.
        if (!selection->isRowSelected(*row, {})) {
            selection->select(index,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }
    updatingSelection_ = false;
}

std::optional<ProcessTarget> ProcessesPage::target() const {
    if (auto row = session_->processTable.selectedRow(session_->processSearch())) {
        return ProcessTarget{row->id, row->name};
    }
    return std::nullopt;
}

// Takes the id from the shown row and looks it up again in the session's table, so the name is the
// current one. Gives nothing for a row out of range or a process the table no longer finds.
std::optional<ProcessTarget> ProcessesPage::targetAt(int row) const {
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) {
        return std::nullopt;
    }
    const auto found = session_->processTable.row(model_->rows()[static_cast<std::size_t>(row)].id);
    if (!found) {
        return std::nullopt;
    }
    return ProcessTarget{found->id, found->name};
}

// Reveal needs only a selected process; Quit also needs one that canQuit allows.
void ProcessesPage::updateButtons() {
    const auto t = target();
    quitButton_->setEnabled(t && session_->processActions->canQuit(*t));
    revealButton_->setEnabled(t.has_value());
}

// Replaces the notice in a fixed order: the old one leaves the layout, the new one is built and
// shown, the keyboard moves off the old one, and only then is the old one hidden and deleted.
// Focus must be read before any of this changes it.
void ProcessesPage::updateFailure() {
    const auto& failure = session_->processActions->failure();
    InlineNotice* gone = notice_;
    notice_ = nullptr;
    if (gone) {
        contentStack_->removeWidget(gone);
    }
    // The window's own focus widget, which is known even while another window, such as the
    // confirmation dialog, has the keyboard.
    QWidget* focused = window()->focusWidget();
    // Still on the table the last notice handed it to, in this window or
    // behind the confirmation of the request that cleared that notice.
    const bool handBack = keyboardAwaitsFailure_ && focused == table_;
    keyboardAwaitsFailure_ = false;
    if (failure) {
        std::weak_ptr<DesktopSession> weak = session_;
        notice_ = new InlineNotice(
            *failure, "exclamationmark.circle", std::string("Dismiss"),
            [weak, page = QPointer<ProcessesPage>(this)] {
                if (page) {
                    // Tells updateFailure that the user closed the notice, as opposed to a new
                    // request clearing it. This counts only while setFailure runs, so it depends
                    // on the observer being called before that returns. The page is checked again
                    // afterwards in case it went away in between.
                    page->dismissing_ = true;
                }
                if (auto session = weak.lock()) {
                    session->processActions->setFailure(std::nullopt);
                }
                if (page) {
                    page->dismissing_ = false;
                }
            },
            content_);
        contentStack_->insertWidget(0, notice_);
        notice_->show();
        // Tab meets it where it is drawn: after the header's buttons, before
        // the table.
        QWidget::setTabOrder(revealButton_, notice_->button());
        if (handBack) {
            notice_->button()->setFocus(Qt::OtherFocusReason);
        }
    }
    if (gone) {
        // The keyboard on the notice that goes stays on the page: on the
        // Dismiss of the failure that replaces it, else on the table the
        // notice sat above, until the failure of the request that cleared
        // it comes.
        if (focused && gone->isAncestorOf(focused)) {
            (notice_ ? static_cast<QWidget*>(notice_->button()) : table_)
                ->setFocus(Qt::OtherFocusReason);
            // Say a notice with the keyboard on Dismiss is cleared by a new request: the table
            // takes the keyboard and this flag is set. If that request fails too, handBack is true
            // and the keyboard goes to the new Dismiss. After a dismissal no failure is expected,
            // so the table simply keeps it.
            keyboardAwaitsFailure_ = !notice_ && !dismissing_;
        }
        gone->hide();
        // Deleted later and not at once, as this can run inside the click of the notice's own
        // Dismiss button, which must outlive its handler.
        gone->deleteLater();
    }
}

// The dialog follows the session's confirmation: it closes when the value is cleared and is built
// anew when one is set. The buttons report to the session, and dialog_ is cleared here and not in
// their handler.
void ProcessesPage::updateConfirmation() {
    const auto& confirmation = session_->processActions->confirmation();
    if (!confirmation) {
        if (dialog_) {
            auto* dialog = dialog_;
            // Cleared before close, because closing emits finished. The handler then sees that its
            // dialog is no longer the current one and does nothing, instead of reading the close
            // as a cancel.
            dialog_ = nullptr;
            dialog->close();
            dialog->deleteLater();
        }
        return;
    }
    if (dialog_) {
        dialog_->deleteLater();
    }
    dialog_ = new QMessageBox(this);
    dialog_->setIcon(QMessageBox::Warning);
    // The title names the process, which its owner named: never rich text.
    dialog_->setTextFormat(Qt::PlainText);
    dialog_->setText(PopoverText::text(confirmation->title()));
    dialog_->setInformativeText(QString::fromUtf8(
        confirmation->kind == ProcessQuitKind::forceQuit ? forceQuitMessage : quitMessage));
    QPushButton* quit = nullptr;
    if (confirmation->kind == ProcessQuitKind::quit) {
        quit = dialog_->addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    }
    QPushButton* force =
        dialog_->addButton(QStringLiteral("Force Quit"), QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return on the newly opened dialog means Quit, or Cancel where Force Quit is the only other
    // choice, so the harsher action has to be picked on purpose.
    dialog_->setDefaultButton(quit ? quit : cancel);
    dialog_->setEscapeButton(cancel);
    DialogTitle::keepWhole(*dialog_);
    // Copied, since confirmation refers to the session's own value, which may be cleared or
    // replaced before the dialog finishes.
    const ProcessTarget target = confirmation->target;
    std::weak_ptr<DesktopSession> weak = session_;
    QMessageBox* dialog = dialog_;
    // Cancel, Escape and closing the window all end in the last branch, which withdraws the
    // confirmation. A dialog that has been replaced, or whose session is gone, is ignored.
    connect(dialog_, &QMessageBox::finished, this, [this, weak, dialog, quit, force, target] {
        auto session = weak.lock();
        if (!session || dialog_ != dialog) {
            return;
        }
        auto* clicked = dialog->clickedButton();
        if (quit && clicked == quit) {
            session->processActions->perform(target, ProcessQuitKind::quit);
        } else if (clicked == force) {
            session->processActions->perform(target, ProcessQuitKind::forceQuit);
        } else {
            session->processActions->setConfirmation(std::nullopt);
        }
    });
    // open returns at once and the answer comes through finished, so listings keep refreshing the
    // page while the question stands.
    dialog_->open();
}

// A process that may not be quit gets reveal and copy PID alone. The context menu differs: it
// keeps both quit entries and disables them.
std::vector<ProcessesPage::RowAction> ProcessesPage::accessibleActions(
    const ProcessTarget& target) const {
    std::vector<RowAction> actions;
    if (session_->processActions->canQuit(target)) {
        actions = {RowAction::quit, RowAction::forceQuit};
    }
    actions.push_back(RowAction::reveal);
    actions.push_back(RowAction::copyPID);
    return actions;
}

QString ProcessesPage::accessibleActionName(RowAction action) {
    switch (action) {
        case RowAction::quit:
            return QStringLiteral("Quit");
        case RowAction::forceQuit:
            return QStringLiteral("Force Quit");
        case RowAction::reveal:
            return QStringLiteral("Reveal in File Manager");
        case RowAction::copyPID:
            return QStringLiteral("Copy PID");
    }
    return {};
}

// Quit and Force Quit are only requested here; the session's own perform is called from the
// confirmation dialog once the user has agreed.
void ProcessesPage::perform(RowAction action, const ProcessTarget& target) {
    switch (action) {
        case RowAction::quit:
            session_->processActions->requestQuit(target, ProcessQuitKind::quit);
            break;
        case RowAction::forceQuit:
            session_->processActions->requestQuit(target, ProcessQuitKind::forceQuit);
            break;
        case RowAction::reveal:
            session_->processActions->reveal(target);
            break;
        case RowAction::copyPID:
            QApplication::clipboard()->setText(QString::number(target.id.pid));
            break;
    }
}

// Null when the row has no process. The caller owns the menu even though the page is its parent,
// because a deleted child removes itself from its parent. Whether quitting is allowed is settled
// as the menu is built.
std::unique_ptr<QMenu> ProcessesPage::contextMenu(int row) {
    const auto t = targetAt(row);
    if (!t) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(this);
    const bool canQuit = session_->processActions->canQuit(*t);
    // The entries act on the process the menu opened for, wherever its row
    // has moved since.
    auto add = [&](const QString& title, RowAction action) {
        return menu->addAction(title, this,
                               [this, action, target = *t] { perform(action, target); });
    };
    add(QStringLiteral("Quit…"), RowAction::quit)->setEnabled(canQuit);
    add(QStringLiteral("Force Quit…"), RowAction::forceQuit)->setEnabled(canQuit);
    menu->addSeparator();
    add(QStringLiteral("Reveal in File Manager"), RowAction::reveal);
    add(QStringLiteral("Copy PID"), RowAction::copyPID);
    return menu;
}

// The position is in the viewport's coordinates, as both indexAt and the table's menu signal use
// them. exec waits until the menu closes, and the menu is deleted after that.
void ProcessesPage::showContextMenu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    if (auto menu = contextMenu(index.row())) {
        menu->exec(table_->viewport()->mapToGlobal(position));
    }
}

void ProcessesPage::showKeyboardContextMenu() {
    const auto rows = table_->selectionModel()->selectedRows();
    const QModelIndex index = rows.isEmpty() ? table_->currentIndex() : rows.front();
    if (!index.isValid()) {
        return;
    }
    const QModelIndex cell = model_->index(index.row(), 0);
    // Must come before the rectangle is read: scrolling moves the row, and for a row out of view
    // the point below would hit no row in showContextMenu.
    table_->scrollTo(cell);
    // Under the row's name, where the eye already is.
    const QRect row = table_->visualRect(cell);
    // The bottom of a QRect is its last pixel, so the point stays inside the row and indexAt finds
    // it again. An unscrolled second row, 24 high and starting at x 0, spans y 24 to 47 and gives
    // the point (24, 47).
    showContextMenu(QPoint(row.left() + row.height(), row.bottom()));
}

// With an empty table the keyboard stays where it is. Setting the view's current index also
// selects the row, so the first row's process reaches the session through the selectionChanged
// handler.
void ProcessesPage::enterTable() {
    if (model_->rowCount() == 0) {
        return;
    }
    // The selected process stays selected; without one the first row is.
    const auto rows = table_->selectionModel()->selectedRows();
    table_->setCurrentIndex(rows.isEmpty() ? model_->index(0, 0) : rows.front());
    table_->setFocus(Qt::OtherFocusReason);
}

bool ProcessesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() || watched == table_) {
        // Going from the rows to the header or a scroll bar sends the viewport a Leave while the
        // pointer is still over the table, so hovering ends only once the table itself is no
        // longer under the mouse.
        if (event->type() == QEvent::Enter) {
            session_->processTable.setHovering(true);
        } else if (event->type() == QEvent::Leave && !table_->underMouse()) {
            session_->processTable.setHovering(false);
        }
    }
    const auto isKey = [event](int key, Qt::KeyboardModifiers modifiers) {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        // The keypad flag is ignored, so the keypad's Down works like the arrow key. Other
        // modifiers must match exactly: Shift+Down in the search is left to the field.
        const auto* press = static_cast<QKeyEvent*>(event);
        return press->key() == key && (press->modifiers() & ~Qt::KeypadModifier) == modifiers;
    };
    if (watched == search_ && isKey(Qt::Key_Down, Qt::NoModifier)) {
        enterTable();
        return true;
    }
    if (watched == table_) {
        // Shift+F10 is the Menu key of keyboards without one.
        if (isKey(Qt::Key_F10, Qt::ShiftModifier)) {
            // Sent to the table, the event comes back through this filter and is taken by the
            // keyboard menu branch below, so Shift+F10 and the Menu key share one path.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(),
                                   table_->mapToGlobal(QPoint()));
            QCoreApplication::sendEvent(table_, &menu);
            return true;
        }
        // A menu asked for from the keyboard belongs to the selected row,
        // whatever point the event carries.
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            showKeyboardContextMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// isVisibleTo asks whether the search would show once the page does, so this also answers before
// the page is on screen.
QWidget* ProcessesPage::keyboardEntry() {
    // None while the page says the list cannot be read.
    return search_->isVisibleTo(this) && search_->isEnabled() ? search_ : nullptr;
}

void ProcessesPage::focusInEvent(QFocusEvent* event) {
    // The keyboard meets the page at its search, as Find Process brings it up.
    QWidget::focusInEvent(event);
    // The reason is passed on because a line edit acts on it: reached by Tab or a shortcut, it
    // selects its text.
    search_->setFocus(event->reason());
}

void ProcessesPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A page hidden under the pointer may send no Leave that eventFilter could act on, so the
    // table's interaction state is reset here as well as in the destructor.
    session_->processTable.resetInteraction();
}

}  // namespace quillmere
