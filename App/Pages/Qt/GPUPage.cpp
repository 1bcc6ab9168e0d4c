/*
 * Shows the session's GPU state as a module page with a GPU card and a Neural Engine card side by
 * side. The constructor subscribes to new revisions and calls rebuild(), which makes the page once
 * and from then on hands each state to updatePage(). Summary, figures and chart travel through
 * pageContent(), while the cards sit in a live detail that gets a builder, a shape key and the
 * update callbacks the cards register.
 */
#include "App/Pages/Qt/GPUPage.h"

#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Models/PopoverSpec.h"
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

using Detail = SiliconPageLayout::LiveDetail<GPUPageState>;

// Filters by the exact label text, so renaming that row where it is made would bring it back
// beside the meter.
std::vector<PageRow> neuralEngineStats(const GPUPageState& state) {
    auto rows = state.neuralEngineRows();
    // The meter shows the activity.
    std::erase_if(rows, [](const PageRow& row) { return row.label == "Active"; });
    return rows;
}

// Which widgets the cards hold: the rows by label and the notes.
std::string shape(const GPUPageState& state) {
    // Both places are filled even without a fallback or a note, so the row labels after them start
    // at the same index.
    std::vector<std::string> parts{state.usesAcceleratorFallback() ? "fallback" : "",
                                   state.note().value_or("")};
    // Labels go into the key but values do not: a reading that only changes numbers keeps the same
    // shape and needs no new widgets.
    for (const auto& row : state.cardRows()) {
        parts.push_back(row.label);
    }
    for (const auto& note : SiliconPageContent::neuralEngineNotes(state)) {
        parts.push_back(note);
    }
    return SiliconPageLayout::shapeKey(parts);
}

// The callback refreshes the meter and the stats through the captured pointers. The footnote is
// written once, from the state at building time, which is why its text is part of shape().
QWidget* gpuCard(const GPUPageState& state, const DynamicColor& hue, Detail& detail) {
    QWidget* parent = &detail;
    auto* meter = siliconMeterRow(SiliconPageContent::gpuMeter(state), hue, parent);
    auto* stats = new PageStats(statPairs(state.cardRows()), parent);
    detail.onUpdate([meter, stats, hue](const GPUPageState& next) {
        meter->setContent(siliconMeterContent(SiliconPageContent::gpuMeter(next), hue));
        stats->setRows(statPairs(next.cardRows()));
    });
    std::vector<QWidget*> blocks{meter, stats};
    if (const auto note = state.note()) {
        blocks.push_back(new Footnote(*note, parent));
    }
    return new PageCard(std::string("GPU"), SiliconPageLayout::column(blocks, parent));
}

// Built like the GPU card, but in a fainter tint of the same hue. The callback keeps its own copy
// of that colour, since it runs after this function has returned.
QWidget* neuralEngineCard(const GPUPageState& state, const DynamicColor& hue, Detail& detail) {
    QWidget* parent = &detail;
    const DynamicColor faded = withOpacity(hue, Theme::Chart::secondaryOpacity);
    auto* meter = siliconMeterRow(SiliconPageContent::neuralEngineMeter(state), faded, parent);
    auto* stats = new PageStats(statPairs(neuralEngineStats(state)), parent);
    detail.onUpdate([meter, stats, faded](const GPUPageState& next) {
        meter->setContent(siliconMeterContent(SiliconPageContent::neuralEngineMeter(next), faded));
        stats->setRows(statPairs(neuralEngineStats(next)));
    });
    std::vector<QWidget*> blocks{meter, stats};
    for (const auto& note : SiliconPageContent::neuralEngineNotes(state)) {
        blocks.push_back(new Footnote(note, parent));
    }
    return new PageCard(std::string("Neural Engine"), SiliconPageLayout::column(blocks, parent));
}

ModulePage::Content pageContent(const GPUPageState& state, const ChartSpec& chart, int revision) {
    ModulePage::Content content;
    content.summary = state.summary();
    // Only a reason that is present is reworded; a summary without one passes through unchanged.
    if (content.summary.unavailableReason) {
        content.summary.unavailableReason =
            SiliconPageContent::gpuUnavailableText(*content.summary.unavailableReason);
    }
    content.metric = Theme::Metric::gpu;
    for (const auto& figure : state.kpis()) {
        content.kpis.push_back({figure.label, figure.value, figure.swatch});
    }
    content.chart = chart;
    content.revision = revision;
    return content;
}

}  // namespace

ModulePage* GPUPage::makePage(const GPUPageState& state, const ChartSpec& chart, int revision,
                              QWidget* parent) {
    // Resolved once here and captured by value, so the builder can still use it after makePage()
    // returns.
    const DynamicColor hue = Theme::hue(viewEnvironment(parent).chartPalette, Theme::Metric::gpu);
    auto* detail = new Detail(
        [hue](const GPUPageState& s, Detail& d) -> QWidget* {
            return new CardRow(true, gpuCard(s, hue, d), neuralEngineCard(s, hue, d), &d);
        },
        shape, state, parent);
    return new ModulePage(pageContent(state, chart, revision), detail, parent);
}

void GPUPage::updatePage(ModulePage& page, const GPUPageState& state, const ChartSpec& chart,
                         int revision) {
    page.update(pageContent(state, chart, revision));
    // A page with another kind of detail still gets its new summary and chart; only the cards are
    // skipped.
    if (auto* detail = dynamic_cast<Detail*>(page.detail())) {
        detail->update(state);
    }
}

GPUPage::GPUPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<GPUPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback reaches the page through the pointer held in self_, not by capturing this.
    tokens_.push_back(
        session_.gpu->observeRevision(self_, [](GPUPage*& page) { page->rebuild(); }));
    // Must come after the layout is installed, because the first pass adds the page through
    // layout().
    rebuild();
}

// Members are destroyed in reverse order of declaration, so tokens_ goes before self_.
GPUPage::~GPUPage() = default;

void GPUPage::rebuild() {
    const GPUPageState& state = session_.gpu->value();
    const ChartSpec chart = siliconChartSpec(DashboardModule::gpu, session_.models(), state, true,
                                             viewEnvironment(this).chartPalette);
    const int revision = static_cast<int>(session_.gpu->revision());
    if (page_) {
        // In place: the scroll position, focus and widgets stay.
        updatePage(*page_, state, chart, revision);
        return;
    }
    page_ = makePage(state, chart, revision, this);
    layout()->addWidget(page_);
    // Reached on the first pass only; later ones return above.
    setAccessibleName(QString::fromStdString(std::string(title(DesktopSection::gpu))));
}

}  // namespace quillmere
