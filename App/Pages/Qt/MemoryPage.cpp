/*
 * Draws the memory page from the session's memory and process models and redraws it whenever
 * either reports a new revision. Each refresh gathers one Inputs value from the session; the first
 * one builds the page, later ones update the same widgets. The static makePage and updatePage work
 * from Inputs alone, splitting it between the summary, figures and chart of the surrounding page
 * and the cards of the detail widget below them.
 */
#include "App/Pages/Qt/MemoryPage.h"

#include <QFrame>
#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/ModuleSummaries.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Desktop/Qt/PressureIndicator.h"
#include "App/Models/MemoryBar.h"
#include "App/Pages/ModuleChartSpecs.h"
#include "App/Pages/Qt/TopProcessRows.h"
#include "App/SharedViews/Qt/MemoryBarView.h"
#include "App/SharedViews/Qt/ShowIf.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/TopList.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double barHeight = 12;
constexpr int legendColumns = 5;
constexpr int processRows = 5;

std::vector<StatBlocks::Item> legend(const MemoryUsage& usage, Theme::ChartPalette palette) {
    std::vector<StatBlocks::Item> items;
    for (const auto& item : MemoryBar::legendItems(usage, palette)) {
        items.push_back({item.label, item.value, item.swatch});
    }
    return items;
}

// Breakdown, pressure and swap, and the top processes, refilled in place.
class MemoryDetail final : public QWidget {
public:
    // Only builds the widgets, with no readings in them; update has to follow before the cards
    // show real values.
    explicit MemoryDetail(QWidget* parent)
        : QWidget(parent), palette_(viewEnvironment(parent).chartPalette) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));

        auto* breakdown = new QWidget(this);
        auto* breakdownStack = new QVBoxLayout(breakdown);
        breakdownStack->setContentsMargins(0, 0, 0, 0);
        breakdownStack->setSpacing(
            static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
        empty_ = new TextLine(std::string(DisplayValue::placeholderText), Theme::Typography::body(),
                              PopoverText::Tone::secondary, breakdown);
        // The total of 1 merely stands in until update supplies the segments together with the
        // real total.
        bar_ = new MemoryBarView({}, 1, "", barHeight, breakdown);
        legend_ = new StatBlocks(std::vector<StatBlocks::Item>{}, legendColumns, breakdown);
        breakdownStack->addWidget(empty_);
        breakdownStack->addWidget(bar_);
        breakdownStack->addWidget(legend_);
        stack->addWidget(new PageCard(std::string("Breakdown"), breakdown));

        auto* pressure = new QWidget(this);
        auto* pressureStack = new QVBoxLayout(pressure);
        pressureStack->setContentsMargins(0, 0, 0, 0);
        pressureStack->setSpacing(
            static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
        indicator_ = new PressureIndicator(std::nullopt, pressure);
        auto* divider = new QFrame(pressure);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        PopoverText::setTone(*divider, PopoverText::Tone::tertiary);
        swap_ = new PageStats({}, pressure);
        pressureStack->addWidget(indicator_);
        pressureStack->addWidget(divider);
        pressureStack->addWidget(swap_);
        processes_ = new TopList("", {}, processRows, true, ProcessList::actionHint, this);
        stack->addWidget(new CardRow(true, new PageCard(std::string("Pressure"), pressure),
                                     new PageCard(std::string("Top Processes"), processes_), this));
        stack->addStretch(1);
    }

    // Every part is set on each call, except that the bar and legend keep their old contents while
    // hidden for lack of usage. They are refilled as soon as usage is back.
    void update(const MemoryPage::Inputs& inputs) {
        const auto& usage = inputs.memory.usage;
        // The placeholder and the bar with its legend exclude each other: without a usage reading
        // only the placeholder shows.
        showIf(empty_, !usage);
        showIf(bar_, usage.has_value());
        showIf(legend_, usage.has_value());
        if (usage) {
            const auto segments = MemoryBar::segments(*usage, palette_);
            // The same segments feed the drawing and its accessible value, so both describe one
            // reading.
            bar_->setSegments(segments, usage->total, MemoryBar::accessibilityValue(segments));
            legend_->setItems(legend(*usage, palette_));
        }
        // A missing usage reading is passed on as no pressure at all, which clears the one shown
        // before.
        indicator_->setPressure(usage ? std::optional<MemoryPressure>(usage->pressure)
                                      : std::nullopt);
        std::vector<std::pair<std::string, std::string>> rows;
        // The swap rows are made from the whole memory summary, so they are refreshed even when
        // usage is missing.
        for (const auto& row : swapRows(inputs.memory)) {
            rows.emplace_back(row.label, row.value);
        }
        swap_->setRows(rows);
        // The used amount goes along as an optional, so the list is told when it is unknown
        // instead of being given a zero.
        showTopProcesses(
            *processes_, inputs.processes, inputs.identity,
            ProcessList::Memory{usage ? std::optional<std::uint64_t>(usage->used) : std::nullopt},
            inputs.openProcess);
    }

private:
    // Read once at construction and used for both the bar and the legend, so the swatches match
    // the segments.
    Theme::ChartPalette palette_;
    TextLine* empty_;
    MemoryBarView* bar_;
    StatBlocks* legend_;
    PressureIndicator* indicator_;
    PageStats* swap_;
    TopList* processes_;
};

// Maps the inputs to the generic page description. It is built anew for each update, so nothing in
// it carries over from an earlier reading.
ModulePage::Content content(const MemoryPage::Inputs& inputs) {
    ModulePage::Content out;
    out.summary = summary(inputs.memory);
    out.metric = Theme::Metric::memory;
    for (const auto& kpi : memoryKPIs(inputs.memory)) {
        out.kpis.push_back({kpi.label, kpi.value, std::nullopt});
    }
    out.chart = inputs.chart;
    out.revision = static_cast<int>(inputs.revision);
    return out;
}

}  // namespace

// The detail is created first because the page takes it as a constructor argument, and it is
// filled only after the page holds it.
ModulePage* MemoryPage::makePage(const Inputs& inputs, QWidget* parent) {
    auto* detail = new MemoryDetail(parent);
    auto* page = new ModulePage(content(inputs), detail, parent);
    detail->update(inputs);
    return page;
}

// Expects a page from makePage. For a page with another kind of detail the cast gives null, and
// only the general part is updated.
void MemoryPage::updatePage(ModulePage& page, const Inputs& inputs) {
    page.update(content(inputs));
    if (auto* detail = dynamic_cast<MemoryDetail*>(page.detail())) {
        detail->update(inputs);
    }
}

// The observers reach this page through self_, a shared holder of its pointer, so self_ is set in
// the initializer list before they are registered. The closing refresh draws the current values
// without waiting for a first change.
MemoryPage::MemoryPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<MemoryPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto redraw = [](MemoryPage*& page) { page->refresh(); };
    tokens_.push_back(session_.memory->observeRevision(self_, redraw));
    tokens_.push_back(session_.processes->observeRevision(self_, redraw));
    refresh();
}

MemoryPage::~MemoryPage() = default;

void MemoryPage::refresh() {
    Inputs in;
    in.memory = session_.memory->value();
    in.processes = session_.processes->value();
    const auto& models = session_.models();
    in.chart = modelChartSpec(DashboardModule::memory, models, in.memory, false,
                              viewEnvironment(this).chartPalette);
    in.revision = session_.memory->revision();
    // Without a process model the identity function stays empty. Otherwise the lambda holds its
    // own copy of the model handle, so it does not depend on this local variable.
    if (auto processes = models.processes) {
        in.identity = [processes](const ProcessUsage& usage) { return processes->identity(usage); };
    }
    // The action holds the session weakly: it does not keep the session alive, and a click after
    // the session has gone does nothing.
    in.openProcess = [session = session_.weak_from_this()](std::int32_t pid) {
        if (auto alive = session.lock()) {
            alive->showProcess(pid);
        }
    };
    // Reusing the page keeps its widgets across updates; the layout gets a page only once, on the
    // first refresh.
    if (page_) {
        updatePage(*page_, in);
        return;
    }
    page_ = makePage(in, this);
    layout()->addWidget(page_);
}

}  // namespace quillmere
