#include "App/Pages/Qt/ProcessesPage.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageHeader.h"
#include "App/MenuBar/Qt/CardBackground.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/ProcessIcon.h"
#include "App/MenuBar/Qt/UnavailableNotice.h"
#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {
namespace {

constexpr const char* helpText =
    "CPU that no process in the table accounts for. Without a privileged helper, Linux lets "
    "Quillmere read only your own processes, so processes owned by the system or other users, "
    "such as Xorg, kworker threads, and systemd-journald, are added up here from the Mac's total "
    "CPU, together with processes that ended between readings. Quillmere can't tell which of "
    "them is busy.";
constexpr const char* energyNote = "Energy is average power over the last 2 seconds.";
constexpr const char* forceQuitMessage = "Force Quit stops the process at once. Unsaved changes are lost.";
constexpr const char* quitMessage =
    "Quit asks the process to finish, and an app can still save its changes. Force Quit stops it "
    "at once, and unsaved changes are lost.";

struct ColumnWidth {
    int minimum;
    int ideal;
};
constexpr ColumnWidth columnWidths[] = {{140, 200}, {56, 72}, {64, 84}, {56, 72},
                                        {64, 80},   {64, 80}, {44, 52}};

QIcon symbolIcon(std::string_view name) {
    QIcon icon;
    for (double scale : {1.0, 2.0}) {
        if (auto image = SymbolImages::load(name, 14, SymbolWeight::regular, scale)) {
            for (auto [mode, tone] : {std::pair{QIcon::Normal, PopoverText::Tone::primary},
                                      std::pair{QIcon::Disabled, PopoverText::Tone::tertiary}}) {
                QImage tinted = SymbolImages::tinted(*image, PopoverText::color(tone));
                tinted.setDevicePixelRatio(scale);
                icon.addPixmap(QPixmap::fromImage(tinted), mode);
            }
        }
    }
    return icon;
}

// Speaks a text to assistive tools without moving the focus.
void announce(QWidget* source, const QString& text) {
    if (!QAccessible::isActive()) {
        return;
    }
    source->setAccessibleDescription(text);
    QAccessibleEvent event(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

// The process cell: the icon, then the name on one line, shortened in the
// middle so both ends of a long name stay readable.
class ProcessNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString name = opt.text;
        std::optional<QImage> icon;
        if (opt.features & QStyleOptionViewItem::HasDecoration) {
            icon = index.data(Qt::DecorationRole).value<QImage>();
        }
        opt.text.clear();
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect r = opt.rect.adjusted(8, 0, -4, 0);
        const QRectF iconRect(r.left(), r.center().y() - 8 + 1, 16, 16);
        painter->save();
        ProcessIcon::paint(*painter, iconRect, icon, false);
        painter->setFont(opt.font);
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText)
                                                            : opt.palette.color(QPalette::Text));
        const QRect textRect = r.adjusted(16 + 8, 0, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(opt.font).elidedText(name, Qt::ElideMiddle, textRect.width()));
        painter->restore();
    }
};

// The footer: the label and the count in a row with the note at the far
// end when everything fits, else the note on a line of its own.
class ProcessesFooter final : public QWidget {
public:
    ProcessesFooter(QWidget* label, QLabel* count, QLabel* note, QWidget* parent)
        : QWidget(parent), label_(label), count_(count), note_(note) {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(4);
        grid_->addWidget(label_, 0, 0);
        grid_->addWidget(count_, 0, 1);
        grid_->setColumnStretch(2, 1);
        place(true);
    }

    bool isWide() const { return wide_; }

    void relayout() { place(fitsInOneRow(width())); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        relayout();
    }

private:
    bool fitsInOneRow(int width) const {
        int needed = label_->sizeHint().width() + 12 + note_->sizeHint().width() + 12;
        if (!count_->isHidden()) {
            needed += count_->sizeHint().width() + 12;
        }
        return needed <= width;
    }

    void place(bool wide) {
        if (wide == wide_ && grid_->indexOf(note_) >= 0) {
            return;
        }
        wide_ = wide;
        grid_->removeWidget(note_);
        if (wide) {
            grid_->addWidget(note_, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            grid_->addWidget(note_, 1, 0, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
        }
        // The page's stack must make room for the second line now, not after
        // a later pass.
        updateGeometry();
        if (QWidget* parent = parentWidget(); parent && parent->layout()) {
            parent->layout()->activate();
        }
    }

    QWidget* label_;
    QLabel* count_;
    QLabel* note_;
    QGridLayout* grid_;
    bool wide_ = false;
};

QLabel* captionLabel(const QString& text, QWidget* parent, bool digits = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(digits ? PopoverText::monospacedDigits(Theme::Typography::caption())
                          : Theme::Typography::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, PopoverText::color(PopoverText::Tone::secondary));
    label->setPalette(palette);
    return label;
}

}  // namespace

ProcessesPage::ProcessesPage(std::shared_ptr<DesktopSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), self_(std::make_shared<ProcessesPage*>(this)) {
    setAccessibleName(QStringLiteral("Processes"));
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
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { session_->setProcessSearch(text.toStdString()); });
    trailingRow->addWidget(search_);
    trailingRow->addSpacing(8);
    quitButton_ = new QToolButton(trailing_);
    quitButton_->setIcon(symbolIcon("xmark.octagon"));
    quitButton_->setAccessibleName(QStringLiteral("Quit Process…"));
    quitButton_->setToolTip(QStringLiteral("Quit Process (Ctrl+Alt+Q)"));
    quitButton_->setAutoRaise(true);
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
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, quitButton_, [this] {
        if (quitButton_->isEnabled()) {
            quitButton_->click();
        }
    });

    // The unavailable card, and the content: notice slot, table, footer.
    content_ = new QWidget(this);
    contentStack_ = new QVBoxLayout(content_);
    contentStack_->setContentsMargins(0, 0, 0, 0);
    contentStack_->setSpacing(static_cast<int>(Theme::stackSpacing(density)));

    auto* frame = new CardBackground(Theme::Radius::tile, content_);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 4, 1, 4);
    model_ = new ProcessTableItemModel(this);
    table_ = new QTableView(frame);
    table_->setModel(model_);
    table_->setAccessibleName(QStringLiteral("Processes"));
    table_->setItemDelegateForColumn(0, new ProcessNameDelegate(table_));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(false);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    header->setMinimumSectionSize(44);
    header->setStretchLastSection(false);
    for (int c = 0; c < ProcessTableItemModel::columnCountValue; ++c) {
        header->resizeSection(c, columnWidths[c].ideal);
        header->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    table_->setMinimumWidth([] {
        int total = 2;
        for (const auto& w : columnWidths) total += w.minimum;
        return total;
    }());
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const ProcessColumn column = ProcessTableItemModel::columns[section];
        ProcessSortOrder order = session_->processTable.sortOrder();
        ProcessSortKey key{column, column != ProcessColumn::name && column != ProcessColumn::pid};
        if (!order.empty() && order.front().column == column) {
            key.descending = !order.front().descending;
        }
        std::erase_if(order, [&](const ProcessSortKey& k) { return k.column == column; });
        order.insert(order.begin(), key);
        session_->processTable.setSortOrder(std::move(order));
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (updatingSelection_) {
            return;
        }
        const auto rows = table_->selectionModel()->selectedRows();
        std::optional<ProcessRowID> id;
        if (!rows.isEmpty()) {
            id = model_->rows()[static_cast<std::size_t>(rows.front().row())].id;
        }
        session_->processTable.setSelection(id);
    });
    connect(table_, &QWidget::customContextMenuRequested, this, &ProcessesPage::showContextMenu);
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);
    frameLayout->addWidget(table_);
    contentStack_->addWidget(frame, 1);

    otherCPU_ = captionLabel(QString(), this, true);
    otherCPU_->setToolTip(QString::fromUtf8(helpText));
    unreadable_ = captionLabel(QString(), this);
    unreadable_->setToolTip(QString::fromUtf8(helpText));
    auto* note = captionLabel(QString::fromUtf8(energyNote), this);
    auto* system = new QWidget(this);
    auto* systemRow = new QHBoxLayout(system);
    systemRow->setContentsMargins(0, 0, 0, 0);
    systemRow->setSpacing(4);
    auto* lock = new QLabel(system);
    if (auto image = SymbolImages::load("lock", 10, SymbolWeight::regular, devicePixelRatioF())) {
        QImage tinted = SymbolImages::tinted(*image, PopoverText::color(PopoverText::Tone::secondary));
        tinted.setDevicePixelRatio(devicePixelRatioF());
        lock->setPixmap(QPixmap::fromImage(tinted));
    }
    lock->setToolTip(QString::fromUtf8(helpText));
    systemRow->addWidget(lock);
    systemRow->addWidget(otherCPU_);
    footer_ = new ProcessesFooter(system, unreadable_, note, content_);
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    contentStack_->addWidget(footer_);

    // Tell the table model the user's answers, and follow everything.
    using Page = ProcessesPage*;
    auto& table = session_->processTable;
    tokens_.push_back(session_->processList->observe(self_, [](Page& p) { p->updateState(); }));
    tokens_.push_back(session_->observe(DesktopSession::Property::processSearch, self_, [](Page& p) {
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
        if (const auto& failure = p->session_->processActions->failure()) {
            announce(p, PopoverText::text(*failure));
        }
    }));
    tokens_.push_back(actions.confirmationValue().observe(self_, [](Page& p) { p->updateConfirmation(); }));

    updateState();
    updateFailure();
    updateConfirmation();
}

ProcessesPage::~ProcessesPage() {
    session_->processTable.resetInteraction();
    for (auto& token : tokens_) {
        token.cancel();
    }
    self_.reset();
}

QString ProcessesPage::subtitle() const {
    const auto& state = session_->processList->value();
    return state.isLoaded ? QString::number(state.rows.size()) + QStringLiteral(" processes")
                          : QStringLiteral("Reading processes…");
}

void ProcessesPage::updateState() {
    const auto& state = session_->processList->value();
    const QString text = subtitle();
    if (!header_ || text != shownSubtitle_) {
        shownSubtitle_ = text;
        if (header_) {
            trailing_->setParent(this);
            stack_->removeWidget(header_);
            delete header_;
        }
        header_ = new PageHeader({"Processes", std::string("list.bullet.rectangle"), std::nullopt,
                                  text.toStdString(), std::nullopt, std::nullopt},
                                 trailing_, this);
        stack_->insertWidget(0, header_);
        header_->show();
    }
    if (state.unavailableReason) {
        if (!unavailable_) {
            unavailable_ = new PageCard(std::nullopt, new UnavailableNotice(*state.unavailableReason), nullptr, this);
            stack_->addWidget(unavailable_);
            stack_->addStretch(1);
            unavailable_->show();
        }
        content_->hide();
    } else {
        if (unavailable_) {
            stack_->removeWidget(unavailable_);
            delete unavailable_;
            unavailable_ = nullptr;
            delete stack_->takeAt(stack_->count() - 1);  // the spacer
        }
        if (stack_->indexOf(content_) < 0) {
            stack_->addWidget(content_, 1);
        }
        content_->show();
    }
    updateFooter();
    updateRows();
}

void ProcessesPage::updateFooter() {
    const auto& state = session_->processList->value();
    otherCPU_->setText(QStringLiteral("System processes: ") + QLocale().toString(state.otherCPU, 'f', 1) +
                       QStringLiteral("% CPU"));
    unreadable_->setVisible(state.unreadableCount >= 1);
    unreadable_->setText(QString::number(state.unreadableCount) +
                         QStringLiteral(" system-owned processes not listed"));
    static_cast<ProcessesFooter*>(footer_)->relayout();
}

void ProcessesPage::updateRows() {
    if (const auto& order = session_->processTable.sortOrder(); !order.empty()) {
        for (int c = 0; c < ProcessTableItemModel::columnCountValue; ++c) {
            if (ProcessTableItemModel::columns[c] == order.front().column) {
                table_->horizontalHeader()->setSortIndicator(
                    c, order.front().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            }
        }
    }
    model_->setRows(session_->processTable.displayedRows(session_->processSearch()));
    updateSelectionFromModel();
    updateButtons();
}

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
        if (!selection->isRowSelected(*row, {})) {
            selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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

void ProcessesPage::updateButtons() {
    const auto t = target();
    quitButton_->setEnabled(t && session_->processActions->canQuit(*t));
    revealButton_->setEnabled(t.has_value());
}

void ProcessesPage::updateFailure() {
    const auto& failure = session_->processActions->failure();
    if (notice_) {
        contentStack_->removeWidget(notice_);
        notice_->deleteLater();
        notice_ = nullptr;
    }
    if (failure) {
        std::weak_ptr<DesktopSession> weak = session_;
        notice_ = new InlineNotice(*failure, "exclamationmark.circle", std::string("Dismiss"),
                                   [weak] {
                                       if (auto session = weak.lock()) {
                                           session->processActions->setFailure(std::nullopt);
                                       }
                                   },
                                   content_);
        contentStack_->insertWidget(0, notice_);
        notice_->show();
    }
}

void ProcessesPage::updateConfirmation() {
    const auto& confirmation = session_->processActions->confirmation();
    if (!confirmation) {
        if (dialog_) {
            auto* dialog = dialog_;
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
    QPushButton* force = dialog_->addButton(QStringLiteral("Force Quit"), QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialog_->setDefaultButton(quit ? quit : cancel);
    dialog_->setEscapeButton(cancel);
    const ProcessTarget target = confirmation->target;
    std::weak_ptr<DesktopSession> weak = session_;
    QMessageBox* dialog = dialog_;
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
    dialog_->open();
}

std::vector<std::pair<QString, bool>> ProcessesPage::contextMenuEntries(int row) const {
    const auto t = targetAt(row);
    if (!t) {
        return {};
    }
    const bool canQuit = session_->processActions->canQuit(*t);
    return {{QStringLiteral("Quit…"), canQuit},
            {QStringLiteral("Force Quit…"), canQuit},
            {QString(), false},
            {QStringLiteral("Reveal in File Manager"), true},
            {QStringLiteral("Copy PID"), true}};
}

void ProcessesPage::copyPID(int row) const {
    if (auto t = targetAt(row)) {
        QApplication::clipboard()->setText(QString::number(t->id.pid));
    }
}

void ProcessesPage::showContextMenu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    const int row = index.row();
    const auto t = targetAt(row);
    if (!t) {
        return;
    }
    QMenu menu(this);
    const bool canQuit = session_->processActions->canQuit(*t);
    auto actions = session_->processActions;
    menu.addAction(QStringLiteral("Quit…"), [actions, t] { actions->requestQuit(*t, ProcessQuitKind::quit); })
        ->setEnabled(canQuit);
    menu.addAction(QStringLiteral("Force Quit…"),
                   [actions, t] { actions->requestQuit(*t, ProcessQuitKind::forceQuit); })
        ->setEnabled(canQuit);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Reveal in File Manager"), [actions, t] { actions->reveal(*t); });
    menu.addAction(QStringLiteral("Copy PID"), [this, row] { copyPID(row); });
    menu.exec(table_->viewport()->mapToGlobal(position));
}

bool ProcessesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() || watched == table_) {
        if (event->type() == QEvent::Enter) {
            session_->processTable.setHovering(true);
        } else if (event->type() == QEvent::Leave && !table_->underMouse()) {
            session_->processTable.setHovering(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProcessesPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    session_->processTable.resetInteraction();
}

}  // namespace quillmere
