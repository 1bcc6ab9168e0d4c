#include "App/Pages/Qt/SensorsPage.h"

#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/MenuBar/Qt/UnavailableNotice.h"
#include "App/Pages/Qt/FanList.h"
#include "App/Pages/Qt/SiliconPageLayout.h"
#include "App/Pages/Qt/TemperatureTable.h"
#include "App/Pages/Qt/ThermalStatePill.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

QWidget* temperaturesCard(const SensorsPageState& state, const DynamicColor& hue,
                          QWidget* parent) {
    if (state.sensors.unavailableReason) {
        return new PageCard(std::string("Temperatures"),
                            new UnavailableNotice(*state.sensors.unavailableReason, parent));
    }
    const auto& sample = state.sensors.sample;
    std::vector<QWidget*> blocks{
        new TemperatureTable(sample ? sample->temperatures : std::vector<TemperatureSummary>{},
                             hue, parent)};
    if (sample && !sample->isVerifiedChip) {
        blocks.push_back(
            new Footnote(std::string(SiliconPageContent::unverifiedChipNote), parent));
    }
    return new PageCard(std::string("Temperatures"), SiliconPageLayout::column(blocks, parent));
}

QWidget* thermalCard(const SensorsPageState& state, QWidget* parent) {
    if (state.thermal.unavailableReason) {
        return new PageCard(std::string("Thermal"),
                            new UnavailableNotice(*state.thermal.unavailableReason, parent));
    }
    auto rows = state.thermalRows();
    std::vector<std::pair<std::string, std::string>> stats;
    // The pill shows the state itself.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        stats.emplace_back(rows[i].label, rows[i].value);
    }
    return new PageCard(std::string("Thermal"),
                        SiliconPageLayout::column(
                            {new ThermalStatePill(state.thermal.sample, parent),
                             new PageStats(stats, parent)},
                            parent));
}

}  // namespace

ModulePage* SensorsPage::makePage(const SensorsPageState& state,
                                  const std::optional<ChartSpec>& chart, int revision,
                                  QWidget* parent) {
    const DynamicColor hue = Theme::hue(viewEnvironment(parent).chartPalette, Theme::Metric::sensors);
    ModulePage::Content content;
    content.summary = state.summary();
    content.metric = Theme::Metric::sensors;
    for (const auto& figure : state.kpis()) {
        content.kpis.push_back({figure.label, figure.value, figure.swatch});
    }
    if (state.sensors.sample && !state.sensors.sample->temperatures.empty()) {
        content.chart = chart;
    }
    content.revision = revision;
    if (content.summary.unavailableReason) {
        return new ModulePage(std::move(content), nullptr, parent);
    }
    const auto& sample = state.sensors.sample;
    auto* fans = new PageCard(
        std::string("Fans"),
        new FanList(sample ? sample->fans : std::vector<FanReading>{}, sample.has_value(), hue,
                    parent));
    auto* detail = SiliconPageLayout::column(
        {temperaturesCard(state, hue, parent),
         new CardRow(true, fans, thermalCard(state, parent), parent)},
        parent);
    return new ModulePage(std::move(content), detail, parent);
}

SensorsPage::SensorsPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<SensorsPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tokens_.push_back(
        session_.sensors->observeRevision(self_, [](SensorsPage*& page) { page->rebuild(); }));
    rebuild();
}

SensorsPage::~SensorsPage() = default;

void SensorsPage::rebuild() {
    const ChartSpec chart =
        siliconChartSpec(DashboardModule::sensors, session_.models(), session_.gpu->value(), true,
                         viewEnvironment(this).chartPalette);
    page_ = SiliconPageLayout::replace(
        this, page_,
        makePage(session_.sensors->value(), chart,
                 static_cast<int>(session_.sensors->revision()), this));
    setAccessibleName(QString::fromStdString(std::string(title(DesktopSection::sensors))));
}

}  // namespace quillmere
