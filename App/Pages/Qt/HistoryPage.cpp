#include "App/Pages/Qt/HistoryPage.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/HistoryPageModel.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageContainer.h"
#include "App/Desktop/Qt/PageHeader.h"
#include "App/Desktop/Qt/PlaceholderPage.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/Models/SpokenText.h"
#include "App/Pages/HistoryContent.h"
#include "App/Pages/HistoryPageTexts.h"
#include "App/Pages/Qt/AccessibilityAnnouncement.h"
#include "App/Pages/Qt/EventStrip.h"
#include "App/Pages/Qt/HistoryChartCard.h"
#include "App/Pages/Qt/PageFocus.h"
#include "App/Pages/Qt/SymbolView.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/SectionLabel.h"
#include "App/SharedViews/Qt/SegmentedPicker.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/TopList.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"
#include "Providers/LinuxProcessSource.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

constexpr const char* collectingTitle = "Collecting History";
constexpr const char* collectingText =
    "The first points appear within a minute. Longer ranges fill in as Quillmere records.";
constexpr const char* offTitle = "History Is Off";
constexpr const char* offText =
    "Turn on recording to keep the last 24 hours of activity. History stays on this computer.";
constexpr const char* turnOnTitle = "Turn On Recording";
constexpr const char* offerText =
    "Quillmere can also remember the busiest processes each minute, so you can see what was "
    "running.";

// Where the explanation and the help texts wrap.
constexpr int readableWidth = 560;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* wrappedText(const std::string& text, const QFont& font, Tone tone, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    PopoverText::setTone(*label, tone);
    label->setMaximumWidth(readableWidth);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    PopoverText::setTone(*line, Tone::tertiary);
    return line;
}

DynamicColor tint(EventKind kind) {
    return kind == EventKind::thermalThrottle ? Theme::color(Theme::Status::high)
                                              : DynamicColor::system(&SystemColors::secondaryLabel);
}

// The content-unavailable view: a large symbol, a title, a description and
// an optional button, centred in the card.
QWidget* emptyStateView(const char* title, const char* text, std::function<void()> action,
                        QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setAccessibleName(QString::fromUtf8(title));
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 24, 0, 24);
    stack->setSpacing(8);
    auto* symbol = new SymbolView("clock.arrow.circlepath",
                                  DynamicColor::system(&SystemColors::secondaryLabel), 32, view);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* heading = new TextLine(title, Theme::Typography::title(), Tone::primary, view);
    stack->addWidget(heading, 0, Qt::AlignHCenter);
    // Centred, wrapping at the readable width: an aligned item would get its
    // one-line size hint and lose the words that do not fit.
    auto* words = wrappedText(text, Theme::Typography::body(), Tone::secondary, view);
    words->setAlignment(Qt::AlignHCenter);
    words->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(words, 100);
    centred->addStretch(1);
    stack->addLayout(centred);
    if (action) {
        auto* button = new QPushButton(QString::fromUtf8(turnOnTitle), view);
        QObject::connect(button, &QPushButton::clicked, view,
                         [action = std::move(action)] { action(); });
        stack->addWidget(button, 0, Qt::AlignHCenter);
    }
    return view;
}

}  // namespace

// The chart cards, one under the other after a divider each; follows the
// page's viewport height, which decides how tall every chart is.
class HistoryPage::ChartList final : public QWidget, public PageEnvironmentReader {
public:
    ChartList(HistoryPage& page, QWidget* parent) : QWidget(parent), page_(page) {
        stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
    }

    void pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) override {
        if (environment.viewportHeight != viewportHeight) {
            viewportHeight = environment.viewportHeight;
            page_.layoutCharts();
        }
    }

    QVBoxLayout* stack;
    double viewportHeight = 0;

private:
    HistoryPage& page_;
};

HistoryPage::HistoryPage(DesktopSession& session, QWidget* parent,
                         std::shared_ptr<MainExecutor> main)
    : QWidget(parent),
      session_(session),
      model_(session.history),
      self_(std::make_shared<HistoryPage*>(this)) {
    setAccessibleName(QStringLiteral("History"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!model_) {
        layout->addWidget(new PlaceholderPage(DesktopSection::history, this));
        return;
    }
    container_ = new PageContainer(this);
    layout->addWidget(container_);
    for (QWidget** slot : {&headerSlot_, &noticeSlot_, &cardSlot_}) {
        *slot = new QWidget(container_);
        auto* slotLayout = new QVBoxLayout(*slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->setSpacing(
            static_cast<int>(Theme::stackSpacing(viewEnvironment(this).density)));
        container_->addBlock(*slot);
    }
    noticeSlot_->hide();

    if (!main) {
        main = std::make_shared<QtMainExecutor>();
    }
    content_ = HistoryContent::make(
        model_, session_.services()->appSettings, std::move(main), session_.windowVisible(),
        [](const std::string& text) { postAccessibilityAnnouncement(text); },
        DateTimeText::timeOfDayText);
    bindModel();
    invalidate(header | notices | events | processes | charts);
    flush();
}

HistoryPage::~HistoryPage() {
    for (auto& token : tokens_) {
        token.cancel();
    }
    if (content_) {
        content_->stop();
    }
    self_.reset();
}

void HistoryPage::bindModel() {
    const auto on = [](unsigned parts) {
        return [parts](HistoryPage*& page) { page->invalidate(parts); };
    };
    auto& m = *model_;
    tokens_.push_back(m.rangeValue().observe(self_, on(header | processes)));
    tokens_.push_back(m.selectionValue().observe(self_, on(header | selection)));
    tokens_.push_back(m.chartsObservers().add(self_, on(charts)));
    tokens_.push_back(m.eventsValue().observe(self_, on(events | charts)));
    tokens_.push_back(m.domainValue().observe(self_, on(events | processes)));
    tokens_.push_back(m.hasDataValue().observe(self_, on(notices)));
    tokens_.push_back(m.isLoadedValue().observe(self_, on(notices)));
    tokens_.push_back(m.processFocusValue().observe(self_, on(events | processes)));
    tokens_.push_back(m.processRankingValue().observe(self_, on(processes)));
    tokens_.push_back(m.processSummaryValue().observe(self_, on(events | processes)));
    tokens_.push_back(m.processesLoadedValue().observe(self_, on(processes)));
    tokens_.push_back(m.processSummaryWindowValue().observe(self_, on(events)));
    if (const auto& controller = m.controller()) {
        tokens_.push_back(controller->stateValue().observe(self_, on(notices | events)));
        tokens_.push_back(controller->unavailableReasonsValue().observe(self_, on(charts)));
    }
    if (const auto& settings = session_.services()->appSettings) {
        for (auto property :
             {AppSettings::Property::historyEnabled, AppSettings::Property::historyProcesses}) {
            tokens_.push_back(settings->observe(property, self_, on(header | notices | processes)));
        }
    }
    if (const auto& insights = session_.services()->insights) {
        tokens_.push_back(insights->observers().add(self_, on(charts)));
    }
    tokens_.push_back(content_->hoverValue().observe(self_, on(selection)));
    tokens_.push_back(session_.observe(
        DesktopSession::Property::windowVisible, self_,
        [](HistoryPage*& page) { page->content_->setVisible(page->session_.windowVisible()); }));
}

void HistoryPage::invalidate(unsigned parts) {
    dirty_ |= parts;
    if (flushPosted_) {
        return;
    }
    flushPosted_ = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void HistoryPage::flush() {
    flushPosted_ = false;
    const unsigned parts = dirty_;
    dirty_ = 0;
    if (!model_) {
        return;
    }
    if (parts & header) {
        rebuildHeader();
    }
    if (parts & notices) {
        rebuildNotices();
    }
    // The panel's parts exist only while the card shows the panel.
    if (panel_) {
        if (parts & (events | notices)) {
            rebuildEvents();
        }
        if (parts & (processes | notices)) {
            updateProcesses();
        }
        if (parts & (charts | notices)) {
            rebuildCharts();
        } else if (parts & selection) {
            updateSelection();
        }
    }
    if (parts & (notices | events | processes | charts)) {
        orderFocusChain();
    }
}

void HistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (content_) {
        content_->setVisible(session_.windowVisible());
    }
}

QString HistoryPage::subtitle() const {
    if (!model_) {
        return {};
    }
    if (const auto& date = model_->selection()) {
        // The abbreviated date and the time with seconds.
        return DateTimeText::dateAndTime(wallSeconds(*date), true);
    }
    const auto& settings = session_.services()->appSettings;
    return qs(HistoryPageTexts::subtitle(model_->range(), settings && settings->historyEnabled()));
}

bool HistoryPage::showsTopProcesses() const {
    const auto& settings = session_.services()->appSettings;
    return HistoryPageTexts::showsTopProcesses(settings && settings->historyProcesses(),
                                               settings && settings->historyEnabled(),
                                               model_->processSummary().minutes);
}

bool HistoryPage::showsPanel() const {
    return !(model_->isLoaded() && !model_->hasData());
}

void HistoryPage::rebuildHeader() {
    PageHeader::Content content;
    content.title = "History";
    content.symbol = "clock.arrow.circlepath";
    content.subtitle = subtitle().toStdString();
    // Made once: a selection dragged along a chart renames the header on
    // every pointer move, which only needs the subtitle set.
    if (header_) {
        rangePicker_->setSelected(static_cast<int>(model_->range()));
        header_->setContent(content);
        return;
    }
    std::vector<std::string> titles;
    for (const HistoryRange range : allHistoryRanges) {
        titles.emplace_back(title(range));
    }
    rangePicker_ = new SegmentedPicker("Range", titles, static_cast<int>(model_->range()));
    rangePicker_->onPick = [model = std::weak_ptr<HistoryPageModel>(model_)](int index) {
        if (auto m = model.lock()) {
            m->setRange(allHistoryRanges[static_cast<std::size_t>(index)]);
        }
    };
    header_ = new PageHeader(std::move(content), rangePicker_, headerSlot_);
    headerSlot_->layout()->addWidget(header_);
}

void HistoryPage::rebuildNotices() {
    // The notices are made anew, and the card too unless it keeps the panel:
    // a control of theirs with the focus ("Turn On Recording") hands it to
    // the next control of the page first, which Qt would give to the window.
    const bool keepsPanel = showsPanel() && panel_;
    handOffFocus({storeNotice_, recordingNotice_, keepsPanel ? nullptr : card_});
    delete storeNotice_;
    storeNotice_ = nullptr;
    delete recordingNotice_;
    recordingNotice_ = nullptr;
    const auto& settings = session_.services()->appSettings;
    const bool recording = settings && settings->historyEnabled();
    if (const auto text = HistoryPageTexts::storeNotice(model_->controller()->state())) {
        storeNotice_ =
            new InlineNotice(std::string(*text), "exclamationmark.circle", {}, {}, noticeSlot_);
        noticeSlot_->layout()->addWidget(storeNotice_);
    }
    const bool panel = showsPanel();
    if (!recording && panel) {
        std::weak_ptr<HistoryContent> weak = content_;
        recordingNotice_ = new InlineNotice(
            std::string(HistoryPageTexts::recordingOffNotice), "pause.circle",
            std::string(turnOnTitle),
            [weak] {
                if (auto c = weak.lock()) {
                    c->turnOnRecording();
                }
            },
            noticeSlot_);
        noticeSlot_->layout()->addWidget(recordingNotice_);
    }
    noticeSlot_->setVisible(storeNotice_ || recordingNotice_);

    // The card: the panel, or the empty state of a completed load that found
    // nothing. The panel is kept while it stays.
    if (panel && panel_) {
        return;
    }
    delete card_;
    card_ = nullptr;
    panel_ = nullptr;
    emptyState_ = nullptr;
    strip_ = nullptr;
    explanation_ = nullptr;
    topProcesses_ = nullptr;
    focusCaption_ = nullptr;
    wholeRange_ = nullptr;
    rankPicker_ = nullptr;
    rankings_.clear();
    offerNotice_ = nullptr;
    processList_ = nullptr;
    topList_ = nullptr;
    processesEmpty_ = nullptr;
    eventsBlock_ = nullptr;
    processesBlock_ = nullptr;
    chartList_ = nullptr;
    cards_.clear();
    QWidget* inside = nullptr;
    if (panel) {
        panel_ = new QWidget;
        panelStack_ = new QVBoxLayout(panel_);
        panelStack_->setContentsMargins(0, 0, 0, 0);
        panelStack_->setSpacing(12);
        panelStack_->addWidget(new SectionLabel("Events", panel_));
        eventsBlock_ = new QWidget(panel_);
        auto* eventsStack = new QVBoxLayout(eventsBlock_);
        // The strip spans the charts' plots, not their value labels, so a
        // time sits at the same x on the strip and on every chart.
        eventsStack->setContentsMargins(
            static_cast<int>(HistoryChartCard::focusRoom), 0,
            static_cast<int>(HistoryChartCard::valueAxisWidth + HistoryChartCard::focusRoom), 0);
        eventsStack->setSpacing(12);
        panelStack_->addWidget(eventsBlock_);
        processesBlock_ = new QWidget(panel_);
        auto* processesStack = new QVBoxLayout(processesBlock_);
        processesStack->setContentsMargins(0, 0, 0, 0);
        processesStack->setSpacing(12);
        panelStack_->addWidget(processesBlock_);
        chartList_ = new ChartList(*this, panel_);
        panelStack_->addWidget(chartList_);
        if (container_) {
            chartList_->viewportHeight = container_->environment().viewportHeight;
        }
        inside = panel_;
    } else {
        std::function<void()> action;
        if (!recording) {
            std::weak_ptr<HistoryContent> weak = content_;
            action = [weak] {
                if (auto c = weak.lock()) {
                    c->turnOnRecording();
                }
            };
        }
        emptyState_ =
            emptyStateView(recording ? collectingTitle : offTitle,
                           recording ? collectingText : offText, std::move(action), nullptr);
        inside = emptyState_;
    }
    card_ = new PageCard(std::nullopt, inside, nullptr, cardSlot_);
    cardSlot_->layout()->addWidget(card_);
}

void HistoryPage::rebuildEvents() {
    auto* stack = eventsBlock_->layout();
    // The strip is updated in place, so a marker keeps the keyboard focus
    // across reloads; the explanation row is made anew.
    delete explanation_;
    explanation_ = nullptr;
    if (strip_) {
        strip_->setEvents(model_->events(), model_->domain());
    } else {
        std::weak_ptr<HistoryContent> weak = content_;
        strip_ = new EventStrip(
            model_->events(), model_->domain(), DateTimeText::timeOfDayText,
            [weak](const HistoryEvent& event) {
                if (auto c = weak.lock()) {
                    c->selectEvent(event);
                }
            },
            eventsBlock_);
        stack->addWidget(strip_);
    }

    const HistoryEvent* focused = model_->processFocus().focusedEvent();
    const auto explanation =
        focused ? model_->explanation(DateTimeText::timeOfDayText) : std::nullopt;
    if (focused && explanation) {
        explanation_ = new QWidget(eventsBlock_);
        explanation_->setAccessibleName(qs(explanation->text()));
        auto* row = new QHBoxLayout(explanation_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The symbol sits on the headline's first line.
        const double symbolSize = PopoverText::lineHeight(Theme::Typography::caption());
        auto* symbol = new SymbolView(std::string(HistoryPageTexts::eventSymbolName(focused->kind)),
                                      tint(focused->kind), symbolSize, explanation_);
        auto* symbolColumn = new QVBoxLayout;
        symbolColumn->setContentsMargins(
            0,
            static_cast<int>((PopoverText::lineHeight(Theme::Typography::body()) - symbolSize) / 2),
            0, 0);
        symbolColumn->addWidget(symbol);
        symbolColumn->addStretch(1);
        row->addLayout(symbolColumn);
        // The text wraps at the readable width and stays at the leading
        // edge; the room beyond it is left empty.
        auto* text = new QWidget(explanation_);
        text->setMaximumWidth(readableWidth);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        auto* words = new QVBoxLayout(text);
        words->setContentsMargins(0, 0, 0, 0);
        words->setSpacing(4);
        words->addWidget(wrappedText(explanation->headline,
                                     PopoverText::monospacedDigits(Theme::Typography::body()),
                                     Tone::primary, text));
        if (explanation->detail) {
            words->addWidget(wrappedText(
                *explanation->detail, PopoverText::monospacedDigits(Theme::Typography::caption()),
                Tone::secondary, text));
        }
        row->addWidget(text, 100);
        row->addStretch(1);
        stack->addWidget(explanation_);
    }
}

void HistoryPage::makeProcesses() {
    auto* stack = processesBlock_->layout();
    stack->addWidget(divider(processesBlock_));
    topProcesses_ = new QWidget(processesBlock_);
    auto* section = new QVBoxLayout(topProcesses_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);

    // Made once in reading order, so the keyboard meets the controls as the
    // eye does; updates change texts and visibility only.
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    headerRow->addWidget(new SectionLabel("Top Processes", topProcesses_), 0, Qt::AlignBaseline);
    focusCaption_ = new TextLine("", PopoverText::monospacedDigits(Theme::Typography::caption()),
                                 Tone::secondary, topProcesses_);
    focusCaption_->setObjectName(QStringLiteral("focusCaption"));
    headerRow->addWidget(focusCaption_, 0, Qt::AlignBaseline);
    headerRow->addStretch(1);

    std::weak_ptr<HistoryContent> weak = content_;
    wholeRange_ = new QPushButton(QStringLiteral("Whole Range"), topProcesses_);
    wholeRange_->setObjectName(QStringLiteral("wholeRange"));
    wholeRange_->setFlat(true);
    wholeRange_->setCursor(Qt::PointingHandCursor);
    wholeRange_->setFont(Theme::Typography::caption());
    connect(wholeRange_, &QPushButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->focusWholeRange();
        }
    });
    headerRow->addWidget(wholeRange_);

    // Energy ranks nothing where no process's energy is measured.
    std::vector<std::string> titles;
    for (const auto ranking :
         {ProcessRanking::cpu, ProcessRanking::energy, ProcessRanking::memory}) {
        if (ranking != ProcessRanking::energy || LinuxProcessSource::measuresEnergy) {
            rankings_.push_back(ranking);
            titles.emplace_back(HistoryPageTexts::rankingTitle(ranking));
        }
    }
    rankPicker_ = new SegmentedPicker("Rank By", titles, 0, true, topProcesses_);
    rankPicker_->onPick = [model = std::weak_ptr<HistoryPageModel>(model_),
                           offered = rankings_](int index) {
        if (auto m = model.lock(); m && index >= 0 && index < static_cast<int>(offered.size())) {
            m->setProcessRanking(offered[static_cast<std::size_t>(index)]);
        }
    };
    headerRow->addWidget(rankPicker_);
    section->addLayout(headerRow);

    std::weak_ptr<HistoryController> controller = model_->controller();
    offerNotice_ = new InlineNotice(
        offerText, "list.bullet", std::string("Remember Top Processes"),
        [controller] {
            if (auto c = controller.lock()) {
                c->setProcessAttribution(true);
            }
        },
        topProcesses_);
    section->addWidget(offerNotice_);

    processList_ = new QWidget(topProcesses_);
    auto* grid = new QGridLayout(processList_);
    grid->setContentsMargins(0, 0, 0, 0);
    topList_ = new TopList("", {}, 5, false, "", processList_);
    grid->addWidget(topList_, 0, 0);
    processesEmpty_ = new TextLine("", Theme::Typography::caption(), Tone::secondary, processList_);
    processesEmpty_->setObjectName(QStringLiteral("processesEmpty"));
    grid->addWidget(processesEmpty_, 0, 0, Qt::AlignCenter);
    section->addWidget(processList_);
    stack->addWidget(topProcesses_);
}

void HistoryPage::updateProcesses() {
    if (!showsTopProcesses()) {
        processesBlock_->hide();
        layoutCharts();
        return;
    }
    if (!topProcesses_) {
        makeProcesses();
    }

    const auto& settings = session_.services()->appSettings;
    const auto& summary = model_->processSummary();
    const bool offers = HistoryPageTexts::offersProcessRecording(
        settings && settings->historyProcesses(), summary.minutes);
    const std::string caption =
        HistoryPageTexts::focusCaption(model_->processFocus(), model_->range(),
                                       model_->processWindow(), DateTimeText::timeOfDayText);
    AccessibleElement::setName(*topProcesses_, qs(joinSpoken({"Top Processes", caption})));
    focusCaption_->setText(caption);
    focusCaption_->setVisible(!offers);
    wholeRange_->setVisible(!offers && !model_->processFocus().isWholeRange());
    const auto picked = std::find(rankings_.begin(), rankings_.end(), model_->processRanking());
    rankPicker_->setSelected(
        picked == rankings_.end() ? 0 : static_cast<int>(picked - rankings_.begin()));
    rankPicker_->setVisible(!offers);
    offerNotice_->setVisible(offers);
    processList_->setVisible(!offers);

    std::vector<TopList::Row> rows;
    const auto ranking = model_->processRanking();
    for (const auto& entry : summary.top(ranking, 5)) {
        TopList::Row row;
        row.id = entry.name;
        row.name = entry.name;
        row.value = HistoryPageTexts::processValueText(entry, ranking);
        rows.push_back(std::move(row));
    }
    const bool empty = rows.empty();
    topList_->setRows(std::move(rows));
    processesEmpty_->setText(HistoryPageTexts::emptyText(summary, ranking));
    processesEmpty_->setVisible(empty && model_->processesLoaded());
    processesBlock_->show();
    // The chart height depends on whether this section shows.
    layoutCharts();
}

std::vector<HistoryChartCard::Threshold> HistoryPage::thresholdsOf(const std::string& id) const {
    std::vector<HistoryChartCard::Threshold> lines;
    const auto& insights = session_.services()->insights;
    if (!insights) {
        return lines;
    }
    std::optional<AlertRule::Kind> kind;
    if (id == "cpu") {
        kind = AlertRule::Kind::cpuAbove;
    } else if (id == "memory-pressure") {
        kind = AlertRule::Kind::memoryPressure;
    } else if (id == "battery") {
        kind = AlertRule::Kind::batteryBelow;
    }
    if (kind) {
        for (const auto& t : insights->alertThresholds(*kind)) {
            lines.push_back({static_cast<double>(t.value), t.level, t.label});
        }
    }
    return lines;
}

void HistoryPage::rebuildCharts() {
    // An empty chart of series this machine never reads says why.
    auto charts = model_->charts();
    if (const auto& controller = model_->controller()) {
        for (auto& chart : charts) {
            chart.explain(controller->unavailableReasons());
        }
    }
    const auto bands = throttleBands(model_->events(), model_->domain());
    // The last card labels the time axis, whatever it holds: a chart this
    // machine never has readings for included.
    const std::string lastId = charts.empty() ? std::string() : charts.back().id();

    // The same charts as before: each card takes its new readings in place,
    // so the focus and the pointer stay where they were.
    const bool same = std::equal(charts.begin(), charts.end(), cards_.begin(), cards_.end(),
                                 [](const HistoryChartData& chart, const HistoryChartCard* card) {
                                     return chart.id() == card->chart().id();
                                 });
    if (same) {
        for (std::size_t i = 0; i < charts.size(); ++i) {
            cards_[i]->setContent(charts[i], model_->domain(), bands, thresholdsOf(charts[i].id()),
                                  charts[i].id() == lastId);
        }
        updateSelection();
        layoutCharts();
        return;
    }

    // Another set of charts: made anew, the focused chart keeping the focus.
    std::string focusedId;
    for (auto* card : cards_) {
        if (card->hasFocus()) {
            focusedId = card->chart().id();
        }
    }
    auto* stack = chartList_->stack;
    while (auto* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    cards_.clear();
    const auto palette = viewEnvironment(this).chartPalette;
    std::weak_ptr<HistoryContent> weak = content_;
    for (const auto& chart : charts) {
        stack->addWidget(divider(chartList_));
        auto* card = new HistoryChartCard(chart, model_->domain(), bands, thresholdsOf(chart.id()),
                                          chart.id() == lastId, 120, palette, chartList_);
        card->onSelect = [weak](std::optional<HistoryChartCard::Date> date) {
            if (auto c = weak.lock()) {
                c->selectAt(date);
            }
        };
        card->onHover = [weak](std::optional<HistoryChartCard::Date> date) {
            if (auto c = weak.lock()) {
                c->hoverAt(date);
            }
        };
        card->onStep = [weak](int steps) {
            if (auto c = weak.lock()) {
                c->stepSelection(steps);
            }
        };
        stack->addWidget(card);
        cards_.push_back(card);
        if (!focusedId.empty() && chart.id() == focusedId) {
            card->setFocus(Qt::OtherFocusReason);
        }
    }
    updateSelection();
    layoutCharts();
}

void HistoryPage::layoutCharts() {
    if (!chartList_ || cards_.empty()) {
        return;
    }
    const double height = HistoryPageTexts::chartHeight(
        chartList_->viewportHeight, Theme::chartHeightFactor(viewEnvironment(this).density),
        cards_.size(), showsTopProcesses());
    for (auto* card : cards_) {
        card->setChartHeight(height);
    }
}

void HistoryPage::updateSelection() {
    for (auto* card : cards_) {
        card->setSelection(model_->selection());
        card->setHover(content_->hover());
    }
}

void HistoryPage::orderFocusChain() {
    PageFocus::chain(focusOrder());
}

std::vector<QWidget*> HistoryPage::focusOrder() const {
    // Tab follows the page from the top: the range, the notices' buttons,
    // the event markers, the Top Processes controls, then the charts.
    // Widgets made after the first layout (a new marker, a notice) would
    // otherwise join the chain at its end.
    std::vector<QWidget*> chain;
    const auto takes = [](QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    const auto add = [&](QWidget* root) {
        if (!root) {
            return;
        }
        if (takes(root)) {
            chain.push_back(root);
        }
        for (auto* child : root->findChildren<QWidget*>()) {
            if (takes(child)) {
                chain.push_back(child);
            }
        }
    };
    add(headerSlot_);
    add(storeNotice_);
    add(recordingNotice_);
    add(emptyState_);
    if (strip_) {
        for (auto* marker : strip_->markers()) {
            chain.push_back(marker);
        }
    }
    add(explanation_);
    add(topProcesses_);
    for (auto* card : cards_) {
        chain.push_back(card);
    }
    return chain;
}

void HistoryPage::handOffFocus(const std::vector<QWidget*>& going) const {
    QWidget* focused = QApplication::focusWidget();
    const auto goes = [&going](const QWidget* w) {
        return std::any_of(going.begin(), going.end(), [w](const QWidget* gone) {
            return gone && (gone == w || gone->isAncestorOf(w));
        });
    };
    if (!focused || !goes(focused)) {
        return;
    }
    if (QWidget* next = PageFocus::successor(focusOrder(), focused, goes)) {
        next->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace quillmere
