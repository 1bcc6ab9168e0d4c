/*
 * Builds the settings form from the sections the model lists and keeps its controls in step with
 * that model. Data runs in a circle: a control calls a setter on the model, the model's notice
 * calls sync(), and sync() writes the model's state back into the controls. Signals of the check
 * boxes are blocked during that write, or it would count as new input. Sections that were not
 * built leave their pointers null, and sync() tests one pointer per optional section before
 * touching it. Module rows and the clipping notice are the parts remade later, and the Tab order
 * is then rebuilt.
 */
#include "App/Shell/Qt/SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/Qt/DeleteHistoryBox.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageContainer.h"
#include "App/Foundation/UpdateChecking.h"
#include "App/Pages/Qt/PageFocus.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/SegmentedPicker.h"
#include "App/SharedViews/Qt/ValuePicker.h"
#include "App/Shell/Qt/MenuBarStylePreview.h"
#include "App/Shell/Qt/SettingsRows.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

QString qs(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QCheckBox* toggle(const std::string& label, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromStdString(label), parent);
    box->setFont(Theme::Typography::body());
    return box;
}

// A section's card: its rows stacked in a vertical layout.
QVBoxLayout* section(PageContainer& page, SettingsPageModel::Section which, QWidget** content) {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The card goes onto the page still empty. The caller fills it through the returned layout and
    // uses `content` as the parent of its controls.
    page.addBlock(new PageCard(std::string(SettingsPageModel::title(which)), rows));
    *content = rows;
    return layout;
}

QFont monospacedDigits() {
    QFont font = Theme::Typography::body();
    font.setFamily(Theme::Typography::monospacedDigitFamily());
    return font;
}

// An abbreviated date and a short time in the user's locale.
QString lastCheckText(const std::optional<UpdateChecking::Date>& date) {
    // No date covers two cases: no check has been made yet, or sync() found no update service to
    // ask.
    if (!date) {
        return QStringLiteral("Never");
    }
    return DateTimeText::dateAndTime(
        std::chrono::duration<double>(date->time_since_epoch()).count(), false);
}

}  // namespace

// The order is fixed: container, sections, subscription, first sync(). The builders only make and
// connect widgets, and most of the state they show arrives with sync().
SettingsPage::SettingsPage(std::shared_ptr<DesktopServices> services, QWidget* parent)
    : QWidget(parent),
      model_(SettingsPageModel::create(std::move(services))),
      self_(std::make_shared<SettingsPage*>(this)) {
    setAccessibleName(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageContainer(this);
    // Set before the sections are built, because building Menu Bar already calls
    // orderFocusChain(), which does nothing without a container.
    container_ = page;
    layout->addWidget(page);
    // Cards appear in the order the model gives. sync() uses the General, Menu Bar and Appearance
    // controls without a null test, so those three must be in the list; History, Metrics Endpoint
    // and Updates may be absent.
    for (auto which : model_->sections()) {
        switch (which) {
            case SettingsPageModel::Section::general: buildGeneral(*page); break;
            case SettingsPageModel::Section::menuBar: buildMenuBar(*page); break;
            case SettingsPageModel::Section::history: buildHistory(*page); break;
            case SettingsPageModel::Section::endpoint: buildEndpoint(*page); break;
            case SettingsPageModel::Section::updates: buildUpdates(*page); break;
            case SettingsPageModel::Section::appearance: buildAppearance(*page); break;
        }
    }
    // Comes after the builders because a notice runs sync(), which needs the widgets in place.
    token_ = model_->observe(self_, [](SettingsPage*& view) { view->sync(); });
    sync();
}

SettingsPage::~SettingsPage() {
    // Notices are stopped first, and only then is the pointer they reach the page through
    // released.
    token_.cancel();
    self_.reset();
}

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->refreshOnAppear();
}

void SettingsPage::buildGeneral(PageContainer& page) {
    QWidget* content = nullptr;
    QVBoxLayout* rows = section(page, SettingsPageModel::Section::general, &content);
    launchAtLogin_ = toggle("Launch at Login", content);
    // `toggled` also fires when code changes the box, not just on a click. That is why sync()
    // blocks signals around setChecked(), here and for the other switches.
    connect(launchAtLogin_, &QCheckBox::toggled, this,
            [this](bool on) { model_->setLaunchAtLogin(on); });
    rows->addWidget(launchAtLogin_);

    auto* approve = new QPushButton(QStringLiteral("Open Autostart Folder…"));
    approve->setFont(Theme::Typography::caption());
    connect(approve, &QPushButton::clicked, this,
            [this] { model_->launchAtLogin().openSystemSettings(); });
    approvalRow_ = SettingsRows::labelled("Quillmere needs your approval to open at login.", approve,
                                          content);
    // The row makes its own text label, so its font can only be changed afterwards, by looking the
    // label up.
    for (auto* label : approvalRow_->findChildren<QLabel*>()) {
        label->setFont(Theme::Typography::caption());
    }
    // The row is always built; sync() shows it only while approval is needed.
    rows->addWidget(approvalRow_);
    loginProblem_ = new ProblemLine(content);
    rows->addWidget(loginProblem_);
}

void SettingsPage::buildMenuBar(PageContainer& page) {
    QWidget* content = nullptr;
    QVBoxLayout* rows = section(page, SettingsPageModel::Section::menuBar, &content);
    // Holds the place above the module rows for a notice that may come much later. Added straight
    // to `rows`, a late notice would land at the bottom of the card.
    noticeHolder_ = new QWidget(content);
    auto* holder = new QVBoxLayout(noticeHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(noticeHolder_);
    // The module rows get a container for the same reason: rows remade later stay above Compact
    // Item.
    auto* modules = new QWidget(content);
    moduleLayout_ = new QVBoxLayout(modules);
    moduleLayout_->setContentsMargins(0, 0, 0, 0);
    moduleLayout_->setSpacing(6);
    rows->addWidget(modules);
    compact_ = toggle("Compact Item", content);
    connect(compact_, &QCheckBox::toggled, this, [this](bool on) { model_->setCompactEnabled(on); });
    rows->addWidget(compact_);
    rows->addWidget(SettingsRows::caption(
        "Combines CPU and Memory into one item, for when the panel hides items. While the "
        "panel hides every item, Quillmere shows it in their place until they fit again.",
        content));
    rebuildModuleRows();
}

// Replaces the rows completely, so it is called only on building the card and when the list of
// modules changes. Style and switch states are not set here: sync() writes them into the new
// widgets.
void SettingsPage::rebuildModuleRows() {
    for (auto& [module, widgets] : modules_) {
        // Deleting the row also deletes the preview, picker and switch inside it and takes it out
        // of the layout. The map is cleared right after, so its pointers to them do not linger.
        delete widgets.row;
    }
    modules_.clear();
    shownModules_.clear();
    for (const auto& row : model_->moduleRows()) {
        ModuleWidgets widgets;
        widgets.row = new QWidget(moduleLayout_->parentWidget());
        auto* line = new QHBoxLayout(widgets.row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(SettingsRows::body(row.title, widgets.row));
        line->addStretch(1);
        widgets.preview =
            new MenuBarStylePreview(row.module, row.style, widgets.row, row.presentation);
        line->addWidget(widgets.preview, 0, Qt::AlignVCenter);
        // Read by its label with the chosen style as its value.
        widgets.picker = new ValuePicker(row.pickerName, widgets.row);
        for (const auto& [style, title] : row.styleOptions) {
            // The style travels as item data, so an item's position in the list need not match the
            // style's enum value.
            widgets.picker->addItem(QString::fromStdString(title), static_cast<int>(style));
        }
        // The handlers below outlive `row`, which refers into a list that is gone after the loop,
        // so they capture a copy of the module.
        const MenuBarModule module = row.module;
        // `activated` fires only when the user picks an item, not on setCurrentIndex(). The picker
        // is captured by value because `widgets` is a local of this loop pass.
        connect(widgets.picker, qOverload<int>(&QComboBox::activated), this,
                [this, module, picker = widgets.picker](int index) {
                    model_->setModuleStyle(module,
                                           static_cast<ItemStyle>(picker->itemData(index).toInt()));
                });
        line->addWidget(widgets.picker);
        widgets.toggle = new QCheckBox(widgets.row);
        // The switch has no text of its own, since the title is a separate label; without this
        // name a screen reader could not tell which module it belongs to.
        widgets.toggle->setAccessibleName(QString::fromStdString(row.switchName));
        connect(widgets.toggle, &QCheckBox::toggled, this,
                [this, module](bool on) { model_->setModuleEnabled(module, on); });
        line->addWidget(widgets.toggle);
        moduleLayout_->addWidget(widgets.row);
        modules_[module] = widgets;
        // The map sorts by module, so the order on the page is kept here. sync() compares against
        // it and thus also notices a mere reordering.
        shownModules_.push_back(module);
    }
    orderFocusChain();
}

// Relinks the page's controls in visual order. It must run after each step that adds controls in
// the middle of the page: new module rows and a new notice.
void SettingsPage::orderFocusChain() {
    // Rows made after the controls below them would come after those in
    // Tab's order: it follows the page from the top, as drawn.
    if (container_ && container_->widget()) {
        PageFocus::chain(PageFocus::controls(container_->widget()));
    }
}

void SettingsPage::buildHistory(PageContainer& page) {
    QWidget* content = nullptr;
    QVBoxLayout* rows = section(page, SettingsPageModel::Section::history, &content);
    recordHistory_ = toggle("Record History", content);
    connect(recordHistory_, &QCheckBox::toggled, this,
            [this](bool on) { model_->setRecordHistory(on); });
    rows->addWidget(recordHistory_);
    rows->addWidget(SettingsRows::caption(
        "Keeps 24 hours of readings on this computer for the History page. While recording, "
        "Quillmere samples every 10 seconds, even with its windows closed.",
        content));
    rememberProcesses_ = toggle("Remember Top Processes", content);
    connect(rememberProcesses_, &QCheckBox::toggled, this,
            [this](bool on) { model_->setRememberProcesses(on); });
    rows->addWidget(rememberProcesses_);
    rows->addWidget(SettingsRows::caption(
        "While recording, also saves the names of the busiest processes each minute, so History "
        "can show what was running. Names stay on this computer and age out after 24 hours. "
        "Turning this off deletes them.",
        content));
    historyState_ = new ProblemLine(content);
    rows->addWidget(historyState_);
    storedSize_ = new QLabel(content);
    storedSize_->setTextFormat(Qt::PlainText);
    storedSize_->setFont(monospacedDigits());
    rows->addWidget(SettingsRows::labelled("Stored on This Computer", storedSize_, content));
    deleteHistory_ = new QPushButton(QStringLiteral("Delete History…"), content);
    // Deletes nothing itself. It raises a flag in the model, and syncConfirmation() opens the
    // question when sync() next sees that flag.
    connect(deleteHistory_, &QPushButton::clicked, this, [this] { model_->setConfirmDelete(true); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(deleteHistory_);
    buttonRow->addStretch(1);
    rows->addLayout(buttonRow);
}

void SettingsPage::buildEndpoint(PageContainer& page) {
    QWidget* content = nullptr;
    QVBoxLayout* rows = section(page, SettingsPageModel::Section::endpoint, &content);
    serveMetrics_ = toggle("Serve Metrics on This Computer", content);
    connect(serveMetrics_, &QCheckBox::toggled, this,
            [this](bool on) { model_->setServeMetrics(on); });
    rows->addWidget(serveMetrics_);
    rows->addWidget(SettingsRows::caption(
        "Prometheus text at /metrics and JSON at /v1/status, on 127.0.0.1 only. Process names are "
        "never included.",
        content));
    port_ = new QLineEdit;
    port_->setAccessibleName(QStringLiteral("Port"));
    port_->setFixedWidth(80);
    port_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    port_->setFont(monospacedDigits());
    // Return also retries the stored port after a failed start; leaving the
    // field only stores what was typed.
    connect(port_, &QLineEdit::returnPressed, this, [this] { commitPort(true); });
    connect(port_, &QLineEdit::editingFinished, this, [this] { commitPort(false); });
    rows->addWidget(SettingsRows::labelled("Port", port_, content));
    address_ = new QLabel;
    address_->setTextFormat(Qt::PlainText);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = Theme::Typography::caption();
    mono.setFamily(Theme::Typography::monospacedDigitFamily());
    address_->setFont(mono);
    // The whole row is kept, not just the address label, so that sync() can hide the caption along
    // with it.
    addressRow_ = SettingsRows::labelled("Address", address_, content);
    rows->addWidget(addressRow_);
    endpointProblem_ = new ProblemLine(content);
    rows->addWidget(endpointProblem_);
}

// Parses the field, offers the number to the model and then rewrites the field from the model.
// Text that is not a number never reaches the model and is simply replaced by the stored port.
void SettingsPage::commitPort(bool submitted) {
    bool ok = false;
    // Reads the number by the user's locale: in English, " 8,080 " is trimmed and gives 8080. The
    // wide type lets an outsized entry such as 70000 through as typed, so the range has to be
    // judged by the model and not here.
    const qlonglong typed = QLocale().toLongLong(port_->text().trimmed(), &ok);
    if (ok && submitted) {
        model_->submitPort(typed);
    } else if (ok) {
        model_->applyPort(typed);
    }
    // The field shows what is stored, whatever was refused.
    port_->setText(QString::number(model_->port()));
}

void SettingsPage::buildUpdates(PageContainer& page) {
    QWidget* content = nullptr;
    QVBoxLayout* rows = section(page, SettingsPageModel::Section::updates, &content);
    automaticChecks_ = toggle("Check for Updates Automatically", content);
    connect(automaticChecks_, &QCheckBox::toggled, this,
            [this](bool on) { model_->setAutomaticChecks(on); });
    rows->addWidget(automaticChecks_);
    rows->addWidget(SettingsRows::caption(
        "Once a day, Quillmere downloads its list of releases from its website. The request "
        "carries Quillmere's version and nothing about this computer.",
        content));
    // Icon and text share one widget, so sync() can show or hide them together.
    available_ = new QWidget(content);
    auto* line = new QHBoxLayout(available_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SymbolIcon("arrow.down.circle",
                                   PopoverText::dynamicColor(PopoverText::Tone::primary),
                                   PopoverText::lineHeight(Theme::Typography::body()), available_));
    availableText_ = SettingsRows::body({}, available_);
    line->addWidget(availableText_, 1);
    rows->addWidget(available_);
    lastChecked_ = new QLabel;
    lastChecked_->setTextFormat(Qt::PlainText);
    lastChecked_->setFont(monospacedDigits());
    rows->addWidget(SettingsRows::labelled("Last Checked", lastChecked_, content));
    // Made without a title: sync() sets it, as the wording comes from the model and can change.
    checkNow_ = new QPushButton(content);
    connect(checkNow_, &QPushButton::clicked, this, [this] { model_->checkForUpdates(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(checkNow_);
    buttonRow->addStretch(1);
    rows->addLayout(buttonRow);
}

void SettingsPage::buildAppearance(PageContainer& page) {
    QWidget* content = nullptr;
    QVBoxLayout* rows = section(page, SettingsPageModel::Section::appearance, &content);
    // The titles are added in the order of allDensities, which makes a segment's index an index
    // into that array. onPick below and sync() both rely on this.
    std::vector<std::string> densities;
    for (Theme::Density density : Theme::allDensities) {
        densities.emplace_back(Theme::title(density));
    }
    // The 0 is only a starting value; the constructor's sync() selects the stored density.
    density_ = new SegmentedPicker("Density", densities, 0);
    density_->onPick = [this](int index) {
        model_->setDensity(Theme::allDensities[static_cast<std::size_t>(index)]);
    };
    rows->addWidget(SettingsRows::labelled("Density", density_, content));
    chartColors_ = new ValuePicker("Chart Colors");
    for (Theme::ChartPalette palette : Theme::allChartPalettes) {
        // As with the module styles, the palette's value is stored with the item and read back
        // from there, so the list order is free to change.
        chartColors_->addItem(qs(Theme::title(palette)), static_cast<int>(palette));
    }
    connect(chartColors_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        model_->setChartPalette(static_cast<Theme::ChartPalette>(chartColors_->itemData(index).toInt()));
    });
    rows->addWidget(SettingsRows::labelled("Chart Colors", chartColors_, content));
    rows->addWidget(SettingsRows::caption(
        "Colors for charts and module accents in the window, popovers, and widgets. Status colors "
        "stay yellow, orange, and red in every palette.",
        content));
}

// Re-reads the whole page on each notice, whatever changed. Existing widgets are updated in place
// where possible, since remaking them would lose focus and an open list.
void SettingsPage::sync() {
    const SettingsPageModel& m = *model_;
    // General.
    {
        // Without the blocker, setChecked() would emit `toggled` and call setLaunchAtLogin() as if
        // the user had clicked.
        const QSignalBlocker block(launchAtLogin_);
        launchAtLogin_->setChecked(m.launchAtLoginOn());
    }
    approvalRow_->setVisible(m.showsApprovalRow());
    loginProblem_->setMessage(m.launchAtLogin().errorMessage().get());

    // Menu Bar.
    const auto notice = m.clippingNotice();
    // An unchanged notice keeps its widget; only a different one, or its coming or going, replaces
    // it.
    if (notice != shownNotice_) {
        delete notice_;
        notice_ = nullptr;
        if (notice) {
            std::function<void()> action;
            // A notice without an action title leaves the function empty, so it offers nothing to
            // press.
            if (notice->actionTitle) {
                action = [this] { model_->useCompactItem(); };
            }
            notice_ = new InlineNotice(notice->text, "exclamationmark.triangle", notice->actionTitle,
                                       std::move(action), noticeHolder_);
            noticeHolder_->layout()->addWidget(notice_);
            orderFocusChain();
        }
        shownNotice_ = notice;
    }
    // Hidden when empty, because a visible empty holder would still cost the card a gap of row
    // spacing.
    noticeHolder_->setVisible(notice.has_value());
    const auto rows = m.moduleRows();
    std::vector<MenuBarModule> modules;
    for (const auto& row : rows) {
        modules.push_back(row.module);
    }
    // Rows are remade only when the modules or their order differ. Otherwise the loop below
    // updates them, and a picker or switch in use keeps its focus.
    if (modules != shownModules_) {
        rebuildModuleRows();
    }
    for (const auto& row : rows) {
        // Relies on the rebuild above having made an entry for this module: operator[] would
        // otherwise add one with null widgets, and the next line would fail.
        ModuleWidgets& widgets = modules_[row.module];
        widgets.row->setEnabled(row.rowEnabled);
        widgets.preview->setStyle(row.style);
        widgets.preview->setOpacity(row.previewOpacity);
        widgets.picker->setEnabled(row.pickerEnabled);
        {
            const QSignalBlocker block(widgets.picker);
            // findData() gives -1 for a style that is not among the options, and the picker then
            // shows no selection.
            widgets.picker->setCurrentIndex(widgets.picker->findData(static_cast<int>(row.style)));
        }
        const QSignalBlocker block(widgets.toggle);
        widgets.toggle->setChecked(row.enabled);
    }
    {
        const QSignalBlocker block(compact_);
        compact_->setChecked(m.compactEnabled());
    }

    // History.
    if (recordHistory_) {
        {
            // The section's first control stands for the whole section: once it exists, so do the
            // others used in this block.
            const QSignalBlocker a(recordHistory_);
            const QSignalBlocker b(rememberProcesses_);
            recordHistory_->setChecked(m.recordHistory());
            rememberProcesses_->setChecked(m.rememberProcesses());
        }
        historyState_->setMessage(m.historyStateText());
        storedSize_->setText(QString::fromStdString(SettingsPageModel::storedSizeText(m.historySize())));
        deleteHistory_->setEnabled(m.canDeleteHistory());
        // Stays inside the History block because the box it opens needs the history service.
        syncConfirmation();
    }

    // Metrics Endpoint.
    if (serveMetrics_) {
        {
            const QSignalBlocker block(serveMetrics_);
            serveMetrics_->setChecked(m.serveMetrics());
        }
        // A notice can arrive while the user is typing, so a focused field is left alone.
        // commitPort() rewrites it when editing ends.
        if (!port_->hasFocus()) {
            port_->setText(QString::number(m.port()));
        }
        const auto address = m.address();
        // No address hides the row and clears the text, so an old address cannot show up again
        // later.
        addressRow_->setVisible(address.has_value());
        address_->setText(address ? QString::fromStdString(*address) : QString());
        endpointProblem_->setMessage(m.endpointError());
    }

    // Updates.
    if (automaticChecks_) {
        {
            const QSignalBlocker block(automaticChecks_);
            automaticChecks_->setChecked(m.automaticChecks());
        }
        const auto available = m.availableText();
        available_->setVisible(available.has_value());
        availableText_->setText(available ? QString::fromStdString(*available) : QString());
        const auto& updates = m.services()->updates;
        // The update service pointer may be null; that is treated like a check that never
        // happened.
        lastChecked_->setText(lastCheckText(updates ? updates->lastCheck() : std::nullopt));
        checkNow_->setText(QString::fromStdString(m.checkButtonTitle()));
        checkNow_->setEnabled(m.canCheck());
    }

    // Appearance.
    const auto chosen =
        std::find(Theme::allDensities.begin(), Theme::allDensities.end(), m.density());
    // The distance from the start is the segment index: the third density gives 2.
    density_->setSelected(static_cast<int>(chosen - Theme::allDensities.begin()));
    {
        const QSignalBlocker block(chartColors_);
        chartColors_->setCurrentIndex(chartColors_->findData(static_cast<int>(m.chartPalette())));
    }
}

// Runs on each sync(), so it needs both tests: the model must be asking, and no box may be open
// yet. Without the second, a notice arriving while the question is up would open another.
// `confirmation_` is a QPointer and turns null when the box is destroyed, which allows a later
// request to open a new one.
void SettingsPage::syncConfirmation() {
    if (!model_->confirmDelete() || confirmation_) {
        return;
    }
    // The callback lowers the model's flag. If it stayed raised, the first sync() after the box is
    // gone would ask again.
    confirmation_ = DeleteHistoryBox::open(model_->services()->history, this,
                                           [this] { model_->setConfirmDelete(false); });
}

}  // namespace quillmere
