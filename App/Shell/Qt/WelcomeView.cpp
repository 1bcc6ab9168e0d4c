/*
 * Lays out the welcome window from top to bottom and keeps its controls in step with WelcomeModel.
 * The constructor builds the widgets once, connects the switches to the model's setters, then
 * subscribes to the model and calls sync for the first fill. From then on data runs in a circle: a
 * click writes to the model, and a change the model reports runs sync, which reads the state back
 * into the widgets with the switches' signals blocked. The switches for features the model lacks
 * are not made, and their pointers stay null. The two callbacks passed in serve the footer
 * buttons.
 */
#include "App/Shell/Qt/WelcomeView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/Shell/Qt/MenuBarStylePreview.h"
#include "App/Shell/Qt/SettingsRows.h"
#include "App/Shell/WelcomeModel.h"
#include "App/Shell/WelcomeText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

// The box starts unchecked; sync sets its real state once the view is built.
QCheckBox* toggle(const char* label, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(label), parent);
    box->setFont(Theme::Typography::body());
    return box;
}

// A hairline across the window, as the pages draw theirs.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    PopoverText::setTone(*line, PopoverText::Tone::tertiary);
    return line;
}

QWidget* header(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    // Room under the second line, so the divider below does not touch it.
    row->setContentsMargins(24, 16, 24, 12);
    row->setSpacing(16);
    const QIcon icon = QApplication::windowIcon();
    // An application without a window icon gets no image label, and the words then start at the
    // left margin.
    if (!icon.isNull()) {
        auto* image = new QLabel(header);
        const int side = static_cast<int>(Theme::Welcome::iconSize);
        image->setPixmap(icon.pixmap(side, side));
        image->setFixedSize(side, side);
        image->setAccessibleName(QString());
        row->addWidget(image, 0, Qt::AlignVCenter);
    }
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Welcome to Quillmere"), header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::Typography::title());
    title->setAccessibleDescription(QStringLiteral("heading"));
    words->addWidget(title);
    words->addWidget(SettingsRows::body(
        "Quillmere lives in the panel and samples only what you are looking at. What it reads "
        "stays on this computer.",
        header, true));
    // The words take the width the icon leaves, which gives the wrapping line under the title room
    // to spread.
    row->addLayout(words, 1);
    return header;
}

}  // namespace

// The order matters at the end: widgets first, then the subscription, then the first sync. Both
// callbacks may be empty, in which case their button does nothing.
WelcomeView::WelcomeView(std::shared_ptr<WelcomeModel> model, std::function<void()> onOpenOverview,
                         std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), self_(std::make_shared<WelcomeView*>(this)) {
    setMinimumSize(static_cast<int>(Theme::Welcome::width), static_cast<int>(Theme::Welcome::minHeight));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header(this));
    // The header stays while the cards scroll: the line keeps them apart.
    stack->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    // The form follows the width of the viewport, so its labels wrap to fit. That is what makes it
    // possible to do without a horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards sit on the window colour, as under the header and footer.
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    // Made without a parent; the scroll area takes ownership in setWidget below.
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    auto* cards = new QVBoxLayout(form);
    cards->setContentsMargins(16, 16, 16, 16);
    cards->setSpacing(16);

    // "Your Menu Bar".
    auto* bar = new QWidget;
    auto* barRows = new QVBoxLayout(bar);
    barRows->setContentsMargins(0, 0, 0, 0);
    barRows->setSpacing(10);
    barRows->addWidget(SettingsRows::body(
        "Quillmere's items are in the tray area of the panel, usually beside the clock.", bar));
    // Kept as a container of its own so that syncPreviews can empty and refill the layout, or hide
    // the whole strip, without touching the rows around it.
    previews_ = new QWidget(bar);
    previewLayout_ = new QHBoxLayout(previews_);
    previewLayout_->setContentsMargins(0, 0, 0, 0);
    previewLayout_->setSpacing(8);
    barRows->addWidget(previews_);
    for (const auto& gesture : WelcomeText::gestures) {
        auto* row = new QWidget(bar);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        QLabel* name = SettingsRows::body(gesture.gesture, row);
        // The same width in each gesture row lines the results up as a second column.
        name->setFixedWidth(static_cast<int>(Theme::Welcome::gestureColumn));
        line->addWidget(name, 0, Qt::AlignTop);
        line->addWidget(SettingsRows::body(gesture.result, row, true), 1, Qt::AlignTop);
        // Names the row as a whole, so that a screen reader can give the gesture together with its
        // result.
        row->setAccessibleName(QString::fromStdString(gesture.gesture + ": " + gesture.result));
        barRows->addWidget(row);
    }
    auto* noticeRow = new QWidget(bar);
    auto* noticeLine = new QHBoxLayout(noticeRow);
    noticeLine->setContentsMargins(0, 0, 0, 0);
    noticeLine->setSpacing(6);
    // As high as one line of body text and aligned to the top, so the symbol stays beside the
    // first line when the notice wraps.
    noticeIcon_ =
        new SymbolIcon("menubar.rectangle", PopoverText::dynamicColor(PopoverText::Tone::secondary),
                       PopoverText::lineHeight(Theme::Typography::body()), noticeRow);
    noticeLine->addWidget(noticeIcon_, 0, Qt::AlignTop);
    // Starts empty; sync fills in the text and picks the symbol that goes with it.
    notice_ = SettingsRows::body({}, noticeRow);
    noticeLine->addWidget(notice_, 1);
    barRows->addWidget(noticeRow);
    // Without a menu bar compact_ stays null, which sync allows for.
    if (model_->hasMenuBar()) {
        compact_ = toggle("Use Compact Item", bar);
        // Writes straight to the model. The handler does not run when sync sets the box, because
        // signals are blocked there.
        connect(compact_, &QCheckBox::toggled, this, [this](bool on) { model_->setCompactEnabled(on); });
        barRows->addWidget(compact_);
    }
    cards->addWidget(new PageCard(std::string("Your Panel"), bar));

    // "Choose What Quillmere Does".
    auto* choices = new QWidget;
    auto* choiceRows = new QVBoxLayout(choices);
    choiceRows->setContentsMargins(0, 0, 0, 0);
    choiceRows->setSpacing(4);
    // Adds a switch with its caption below. The extra space before the box sets it off from the
    // caption above, so that each caption reads as part of its own switch.
    auto addSwitch = [&](QCheckBox* box, const char* captionText) {
        choiceRows->addSpacing(4);
        choiceRows->addWidget(box);
        choiceRows->addWidget(SettingsRows::caption(captionText, choices));
    };
    // Both history switches exist or are missing together, so rememberProcesses_ is never shown
    // without the switch it depends on.
    if (model_->hasHistory()) {
        recordHistory_ = toggle("Record History", choices);
        connect(recordHistory_, &QCheckBox::toggled, this, [this](bool on) { model_->setRecordHistory(on); });
        addSwitch(
            recordHistory_,
            "Keeps 24 hours of readings on this computer for the History page. While recording, "
            "Quillmere samples every 10 seconds, even with its windows closed.");
        rememberProcesses_ = toggle("Remember Top Processes", choices);
        // Whether this box can be clicked is decided in sync, from canRememberProcesses, not here.
        connect(rememberProcesses_, &QCheckBox::toggled, this,
                [this](bool on) { model_->setRememberProcesses(on); });
        addSwitch(rememberProcesses_,
                  "A second choice, for while History records: also saves the names of the busiest "
                  "processes each minute, so History can show what was running. Names stay on this "
                  "computer and age out after 24 hours. Turning this off deletes them.");
    }
    // These two are made as a pair as well, but neither is disabled by the state of the other.
    if (model_->hasInsights()) {
        analyze_ = toggle("Analyze in Background", choices);
        connect(analyze_, &QCheckBox::toggled, this, [this](bool on) { model_->setAnalyzeInBackground(on); });
        addSwitch(
            analyze_,
            "Keeps alerts, throttling, and memory-leak detection working while Quillmere's "
            "windows are closed. Quillmere then samples every 10 seconds and reads the process "
            "list every minute. Nothing leaves this computer.");
        notifications_ = toggle("Send Notifications", choices);
        connect(notifications_, &QCheckBox::toggled, this,
                [this](bool on) { model_->setSendNotifications(on); });
        addSwitch(notifications_,
                  "For alerts, throttling, memory leaks, and high memory pressure; at most one of "
                  "each kind every 30 minutes, and never naming an app. Most useful with Analyze in "
                  "Background.");
    }
    // Made without a condition, unlike the switches above. It goes through the model's
    // launchAtLogin object, which also supplies the approval state and the error text shown below
    // it.
    launchAtLogin_ = toggle("Launch at Login", choices);
    connect(launchAtLogin_, &QCheckBox::toggled, this,
            [this](bool on) { model_->launchAtLogin().setEnabled(on); });
    choiceRows->addSpacing(4);
    choiceRows->addWidget(launchAtLogin_);
    // Needs no parent here, since labelled moves it into the row it builds.
    auto* approve = new QPushButton(QStringLiteral("Open Autostart Folder…"));
    approve->setFont(Theme::Typography::caption());
    connect(approve, &QPushButton::clicked, this, [this] { model_->launchAtLogin().openSystemSettings(); });
    approvalRow_ = SettingsRows::labelled("Quillmere needs your approval to open at login.", approve, choices);
    // The row's label comes from body and has the body font; this brings it down to caption size
    // to match the button. The search finds QLabel children, so the button is not affected.
    for (auto* label : approvalRow_->findChildren<QLabel*>()) {
        label->setFont(Theme::Typography::caption());
    }
    choiceRows->addWidget(approvalRow_);
    // Takes no room until sync passes it an error message.
    loginProblem_ = new ProblemLine(choices);
    choiceRows->addWidget(loginProblem_);
    choiceRows->addWidget(SettingsRows::caption(
        "Opens Quillmere in the panel when you log in, without a window.", choices));
    choiceRows->addSpacing(8);
    choiceRows->addWidget(SettingsRows::caption(
        "Each switch stays off until you turn it on. Change them later in Settings and on the "
        "Insights & Alerts page.",
        choices));
    cards->addWidget(new PageCard(std::string("Choose What Quillmere Does"), choices));
    cards->addStretch(1);
    // Called once the form has its layout and cards, so the scroll area can size it from its
    // contents.
    scroll->setWidget(form);
    // The scroll area is the one item in the stack with a stretch factor, so extra window height
    // goes to the cards while header and footer keep theirs.
    stack->addWidget(scroll, 1);

    stack->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 16, 16, 16);
    footerRow->setSpacing(12);
    footerRow->addWidget(SettingsRows::caption(
                             "Open this again from the Help menu, or with Ctrl+K in the Quillmere window.",
                             footer),
                         1);
    footerRow->addSpacing(12);
    auto* overview = new QPushButton(QStringLiteral("Open Overview"), footer);
    // The callback is moved into the connection and lives as long as that does, so the view needs
    // no field for it.
    connect(overview, &QPushButton::clicked, this, [onOpenOverview = std::move(onOpenOverview)] {
        if (onOpenOverview) {
            onOpenOverview();
        }
    });
    footerRow->addWidget(overview);
    auto* done = new QPushButton(QStringLiteral("Done"), footer);
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, [onDone = std::move(onDone)] {
        if (onDone) {
            onDone();
        }
    });
    footerRow->addWidget(done);
    stack->addWidget(footer);
    // A default button answers Return only inside a dialog; this window is
    // not one, so Return and the keypad's Enter press "Done" here.
    for (const int returnKey : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* pressDone = new QShortcut(QKeySequence(returnKey), this);
        pressDone->setContext(Qt::WindowShortcut);
        // Goes through click, so the keys and the mouse end in the same handler. The window
        // context makes it work wherever the focus is in this window.
        connect(pressDone, &QShortcut::activated, done, &QPushButton::click);
    }

    // Subscribed this late because sync uses notice_, noticeIcon_, approvalRow_ and loginProblem_
    // without a null check. The callback captures nothing and reaches the view through the pointer
    // held in self_.
    token_ = model_->observe(self_, [](WelcomeView*& view) { view->sync(); });
    sync();
}

WelcomeView::~WelcomeView() {
    // The subscription ends before the fields and child widgets go, since sync would use both.
    token_.cancel();
    self_.reset();
}

// Rebuilds the strip from nothing on each sync instead of comparing old and new items, so a
// changed style, order or set of modules needs no separate handling.
void WelcomeView::syncPreviews() {
    // A layout item does not own its widget, so both are deleted. The closing stretch has no
    // widget, and deleting null does nothing.
    while (QLayoutItem* item = previewLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto modules = model_->enabledModules();
    const auto& settings = model_->services()->menuBarSettings;
    // The previews stand for separate items, so they are hidden while the compact item is on. With
    // two modules enabled and compact on, the strip is emptied above and stays hidden.
    const bool shows = settings && !model_->compactEnabled() && !modules.empty();
    previews_->setVisible(shows);
    if (!shows) {
        return;
    }
    QStringList titles;
    for (MenuBarModule module : modules) {
        previewLayout_->addWidget(new MenuBarStylePreview(module, settings->style(module), previews_));
        const auto name = title(module);
        // Built from pointer and length, so the name needs no terminating null.
        titles << QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    }
    // Keeps the previews to the left. It has to be added again each time, because the loop above
    // removes it too.
    previewLayout_->addStretch(1);
    // The list is joined by the rules of the locale, in US English as "A, B, and C".
    previews_->setAccessibleName(QStringLiteral("Quillmere's items: ") +
                                 QLocale().createSeparatedList(titles));
}

// Reads the whole state again whatever changed, so it can be called at any time after construction
// and repeated calls give the same result.
void WelcomeView::sync() {
    syncPreviews();
    notice_->setText(QString::fromStdString(model_->clippedMessage()));
    // The symbol turns into a warning in the elevated colour when the model offers the compact
    // item, and goes back when it no longer does.
    if (model_->offersCompactItem()) {
        noticeIcon_->set("exclamationmark.circle", Theme::color(Theme::Status::elevated));
    } else {
        noticeIcon_->set("menubar.rectangle",
                         PopoverText::dynamicColor(PopoverText::Tone::secondary));
    }
    auto setChecked = [](QCheckBox* box, bool on) {
        if (box) {
            // Without the blocker, setChecked would emit toggled and write the value just read
            // back into the model, which could report a change and start sync again.
            const QSignalBlocker block(box);
            box->setChecked(on);
        }
    };
    setChecked(compact_, model_->compactEnabled());
    setChecked(recordHistory_, model_->recordHistory());
    setChecked(rememberProcesses_, model_->rememberProcesses());
    if (rememberProcesses_) {
        // The tick and the enabled state are set apart, so a stored choice can stay visible while
        // the box is greyed out.
        rememberProcesses_->setEnabled(model_->canRememberProcesses());
    }
    setChecked(analyze_, model_->analyzeInBackground());
    setChecked(notifications_, model_->sendNotifications());
    // Shows what the login item reports, not what was last clicked, so a request that did not take
    // effect is undone in the box at the next sync.
    setChecked(launchAtLogin_, model_->launchAtLogin().isEnabled());
    approvalRow_->setVisible(model_->launchAtLogin().status().get() == LoginItemStatus::requiresApproval);
    // An empty optional clears and hides the line, so an old error goes once the model drops it.
    loginProblem_->setMessage(model_->launchAtLogin().errorMessage().get());
}

}  // namespace quillmere
