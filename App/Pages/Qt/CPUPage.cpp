/*
 * Shows the CPU section by turning session state into one `Inputs` value and pouring that into a
 * module page. A revision of the CPU, cluster or process state calls `refresh`, which gathers all
 * inputs anew, builds the page the first time and updates it in place afterwards. `makePage` and
 * `updatePage` are static and work from `Inputs` alone, so they need no session. The charts and
 * figures go through `content`, the cards below them through `CPUDetail::update`.
 */
#include "App/Pages/Qt/CPUPage.h"

#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/ModuleSummaries.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Pages/ModuleChartSpecs.h"
#include "App/Pages/Qt/ClusterTable.h"
#include "App/Pages/Qt/TopProcessRows.h"
#include "App/Recording/InsightsController.h"
#include "App/SharedViews/Qt/TopList.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int heatStripHeight = 72;
constexpr int processRows = 5;

// Heat strip, clusters and top processes, refilled from frame to frame.
class CPUDetail final : public QWidget {
public:
    // Lays out the cards with an empty strip and list; `update` has to follow to fill them, as
    // `makePage` does.
    explicit CPUDetail(const CPUPage::Inputs& inputs, QWidget* parent) : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
        strip_ = new HeatStrip({}, std::nullopt, Theme::Metric::cpu, this);
        strip_->setFixedHeight(heatStripHeight);
        stack->addWidget(new PageCard(std::string("Cores"), strip_));
        clusters_ = new ClusterTable(inputs.clusters, this);
        processes_ = new TopList("", {}, processRows, true, ProcessList::actionHint, this);
        stack->addWidget(new CardRow(true, new PageCard(std::string("Clusters"), clusters_),
                                     new PageCard(std::string("Top Processes"), processes_), this));
        stack->addStretch(1);
    }

    void update(const CPUPage::Inputs& inputs) {
        // Without a load sample the strip gets an empty list, which clears the cores of an earlier
        // frame.
        strip_->setValues(inputs.cpu.load ? inputs.cpu.load->perCore : std::vector<float>{},
                          inputs.kinds);
        clusters_->setState(inputs.clusters);
        showTopProcesses(*processes_, inputs.processes, inputs.identity, ProcessList::CPU{},
                         inputs.openProcess);
    }

private:
    HeatStrip* strip_;
    ClusterTable* clusters_;
    TopList* processes_;
};

// Maps the inputs to what the module page itself draws. The key figures are the summary's stats in
// the same order, so a stat added there appears here too.
ModulePage::Content content(const CPUPage::Inputs& inputs) {
    ModulePage::Content out;
    out.summary = summary(inputs.cpu);
    out.metric = Theme::Metric::cpu;
    for (const auto& stat : out.summary.stats) {
        out.kpis.push_back({stat.label, stat.value, std::nullopt});
    }
    out.chart = inputs.chart;
    out.revision = static_cast<int>(inputs.revision);
    return out;
}

}  // namespace

ModulePage* CPUPage::makePage(const Inputs& inputs, QWidget* parent) {
    auto* detail = new CPUDetail(inputs, parent);
    auto* page = new ModulePage(content(inputs), detail, parent);
    detail->update(inputs);
    return page;
}

void CPUPage::updatePage(ModulePage& page, const Inputs& inputs) {
    page.update(content(inputs));
    // A page whose detail is some other widget gets its summary and chart refreshed and its detail
    // left alone.
    if (auto* detail = dynamic_cast<CPUDetail*>(page.detail())) {
        detail->update(inputs);
    }
}

// The observers receive `self_`, a shared holder of this page's address, and `redraw` reaches the
// page through it. The tokens are kept in a member so that the observations last beyond the
// constructor. The closing `refresh` shows the current values without waiting for a revision.
CPUPage::CPUPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<CPUPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto redraw = [](CPUPage*& page) { page->refresh(); };
    tokens_.push_back(session_.cpu->observeRevision(self_, redraw));
    tokens_.push_back(session_.clusters->observeRevision(self_, redraw));
    tokens_.push_back(session_.processes->observeRevision(self_, redraw));
    refresh();
}

CPUPage::~CPUPage() = default;

CPUPage::Inputs CPUPage::inputs() const {
    Inputs in;
    in.cpu = session_.cpu->value();
    in.clusters = session_.clusters->value();
    in.processes = session_.processes->value();
    const auto& models = session_.models();
    // The memory value is read for the chart but not observed, so a memory change alone does not
    // redraw this page.
    in.chart = modelChartSpec(DashboardModule::cpu, models, session_.memory->value(), true,
                              viewEnvironment(this).chartPalette);
    // Without the insights service the chart keeps the thresholds its spec came with, and no alert
    // line is added.
    if (const auto& insights = session_.services()->insights) {
        for (const auto& line : insights->alertThresholds(AlertRule::Kind::cpuAbove)) {
            in.chart.thresholds.push_back({line.value, line.level, line.label});
        }
    }
    // This is the CPU state's revision: a redraw caused by clusters or processes carries the same
    // number as the one before it.
    in.revision = session_.cpu->revision();
    if (models.silicon.topology) {
        in.kinds = models.silicon.topology->kinds;
    }
    if (auto processes = models.processes) {
        in.identity = [processes](const ProcessUsage& usage) { return processes->identity(usage); };
    }
    // Holds the session weakly, because the callback is handed on to list rows: it does not
    // prolong the session's life, and opening a process after its end does nothing.
    in.openProcess = [session = session_.weak_from_this()](std::int32_t pid) {
        if (auto alive = session.lock()) {
            alive->showProcess(pid);
        }
    };
    return in;
}

// `page_` is set once and then reused, so the widgets persist from frame to frame.
void CPUPage::refresh() {
    const Inputs in = inputs();
    if (page_) {
        updatePage(*page_, in);
        return;
    }
    page_ = makePage(in, this);
    layout()->addWidget(page_);
}

}  // namespace quillmere
