#include "App/Pages/Qt/GPUPage.h"

#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/MenuBar/PopoverSpec.h"
#include "App/Pages/Qt/SiliconMeterRow.h"
#include "App/Pages/Qt/SiliconPageLayout.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

std::vector<std::pair<std::string, std::string>> statPairs(const std::vector<PageRow>& rows) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : rows) {
        out.emplace_back(row.label, row.value);
    }
    return out;
}

QWidget* gpuCard(const GPUPageState& state, const DynamicColor& hue, QWidget* parent) {
    std::vector<QWidget*> blocks{
        siliconMeterRow(SiliconPageContent::gpuMeter(state), hue, parent),
        new PageStats(statPairs(state.cardRows()), parent)};
    if (const auto note = state.note()) {
        blocks.push_back(new Footnote(*note, parent));
    }
    return new PageCard(std::string("GPU"), SiliconPageLayout::column(blocks, parent));
}

QWidget* neuralEngineCard(const GPUPageState& state, const DynamicColor& hue, QWidget* parent) {
    auto rows = state.neuralEngineRows();
    std::erase_if(rows, [](const PageRow& row) { return row.label == "Active"; });
    std::vector<QWidget*> blocks{
        siliconMeterRow(SiliconPageContent::neuralEngineMeter(state),
                        withOpacity(hue, Theme::Chart::secondaryOpacity), parent),
        new PageStats(statPairs(rows), parent)};
    for (const auto& note : SiliconPageContent::neuralEngineNotes(state)) {
        blocks.push_back(new Footnote(note, parent));
    }
    return new PageCard(std::string("Neural Engine"), SiliconPageLayout::column(blocks, parent));
}

}  // namespace

ModulePage* GPUPage::makePage(const GPUPageState& state, const ChartSpec& chart, int revision,
                              QWidget* parent) {
    const DynamicColor hue = Theme::hue(viewEnvironment(parent).chartPalette, Theme::Metric::gpu);
    ModulePage::Content content;
    content.summary = state.summary();
    content.metric = Theme::Metric::gpu;
    for (const auto& figure : state.kpis()) {
        content.kpis.push_back({figure.label, figure.value, figure.swatch});
    }
    content.chart = chart;
    content.revision = revision;
    if (content.summary.unavailableReason) {
        return new ModulePage(std::move(content), nullptr, parent);
    }
    auto* detail = new CardRow(true, gpuCard(state, hue, parent),
                               neuralEngineCard(state, hue, parent), parent);
    return new ModulePage(std::move(content), detail, parent);
}

GPUPage::GPUPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<GPUPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tokens_.push_back(
        session_.gpu->observeRevision(self_, [](GPUPage*& page) { page->rebuild(); }));
    rebuild();
}

GPUPage::~GPUPage() = default;

void GPUPage::rebuild() {
    const GPUPageState& state = session_.gpu->value();
    const ChartSpec chart = siliconChartSpec(DashboardModule::gpu, session_.models(), state, true,
                                             viewEnvironment(this).chartPalette);
    page_ = SiliconPageLayout::replace(
        this, page_, makePage(state, chart, static_cast<int>(session_.gpu->revision()), this));
    setAccessibleName(QString::fromStdString(std::string(title(DesktopSection::gpu))));
}

}  // namespace quillmere
