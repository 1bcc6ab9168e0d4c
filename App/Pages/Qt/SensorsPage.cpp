/*
 * Builds the sensors page from a state and keeps it current in place. Each new revision of the
 * session's sensors state calls rebuild, which makes the page the first time and afterwards passes
 * the state to updatePage. The summary, key figures and chart go to the ModulePage, while the
 * three cards live in a LiveDetail. The card functions create widgets and record updaters for
 * them; shape decides whether those updaters suffice or the cards must be built again. A value
 * shown in a card therefore needs either an updater or a place in the shape key.
 */
#include "App/Pages/Qt/SensorsPage.h"

#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Pages/Qt/FanList.h"
#include "App/Pages/Qt/SiliconMeterRow.h"
#include "App/Pages/Qt/SiliconPageLayout.h"
#include "App/Pages/Qt/TemperatureTable.h"
#include "App/Pages/Qt/ThermalStatePill.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

using Detail = SiliconPageLayout::LiveDetail<SensorsPageState>;

// Gives an empty list both when there is no sample and when the sample has no fans; a caller that
// must tell these apart has to look at the sample itself.
std::vector<FanReading> fansOf(const SensorsPageState& state) {
    return state.sensors.sample ? state.sensors.sample->fans : std::vector<FanReading>{};
}

// Skips the first thermal row, so three rows give two stats, and one row or none gives an empty
// list.
std::vector<std::pair<std::string, std::string>> thermalStats(const SensorsPageState& state) {
    const auto rows = state.thermalRows();
    std::vector<std::pair<std::string, std::string>> stats;
    // The pill shows the state itself.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        stats.emplace_back(rows[i].label, rows[i].value);
    }
    return stats;
}

// Which widgets the cards hold: the notices, the groups and fans, the note.
std::string shape(const SensorsPageState& state) {
    const auto& sample = state.sensors.sample;
    // The first four parts have fixed places, with an empty text for whatever is absent, so a
    // reason for the sensors cannot be mistaken for one for the thermal state. Only labels follow,
    // not values: a fan that changes speed keeps the key, a fan that appears changes it.
    std::vector<std::string> parts{
        state.sensors.unavailableReason.value_or(""), state.thermal.unavailableReason.value_or(""),
        sample ? "sample" : "", sample && sample->hasUnverifiedSensorMap() ? "unverified" : ""};
    for (const auto& row : state.temperatureRows()) {
        parts.push_back(row.label);
    }
    for (const auto& row : state.fanRows()) {
        parts.push_back(row.label);
    }
    return SiliconPageLayout::shapeKey(parts);
}

QWidget* temperaturesCard(const SensorsPageState& state, const DynamicColor& hue, Detail& detail) {
    QWidget* parent = &detail;
    // The notice records no updater. Its text is part of the shape key, so a different reason
    // builds the card again.
    if (state.sensors.unavailableReason) {
        return new PageCard(std::string("Temperatures"),
                            new UnavailableNotice(*state.sensors.unavailableReason, parent));
    }
    auto* table = new TemperatureTable(SiliconPageContent::temperatureMeters(state.sensors.sample),
                                       hue, parent);
    // The updater keeps a plain pointer to the table. LiveDetail clears its updaters before it
    // deletes the content they were recorded for, so the pointer is not used after a rebuild.
    detail.onUpdate([table, hue](const SensorsPageState& next) {
        const auto meters = SiliconPageContent::temperatureMeters(next.sensors.sample);
        // Rows and meters are matched by position, which relies on the shape key to catch a
        // changed set of groups. The double bound keeps the loop inside both lists: with four rows
        // and three meters, the first three rows are set and the fourth keeps its content.
        for (std::size_t i = 0; i < table->rows().size() && i < meters.size(); ++i) {
            table->rows()[i]->setContent(siliconMeterContent(meters[i], hue));
        }
    });
    std::vector<QWidget*> blocks{table};
    if (state.sensors.sample && state.sensors.sample->hasUnverifiedSensorMap()) {
        blocks.push_back(new Footnote(std::string(SiliconPageContent::unverifiedChipNote), parent));
    }
    return new PageCard(std::string("Temperatures"), SiliconPageLayout::column(blocks, parent));
}

QWidget* fansCard(const SensorsPageState& state, const DynamicColor& hue, Detail& detail) {
    // The fan list is empty with and without a sample, so the flag tells the widget which of the
    // two it is showing.
    auto* list = new FanList(fansOf(state), state.sensors.sample.has_value(), hue, &detail);
    detail.onUpdate([list, hue](const SensorsPageState& next) {
        const auto meters = SiliconPageContent::fanMeters(fansOf(next));
        for (std::size_t i = 0; i < list->rows().size() && i < meters.size(); ++i) {
            list->rows()[i]->setContent(siliconMeterContent(meters[i], hue));
        }
    });
    return new PageCard(std::string("Fans"), list);
}

QWidget* thermalCard(const SensorsPageState& state, Detail& detail) {
    QWidget* parent = &detail;
    if (state.thermal.unavailableReason) {
        return new PageCard(std::string("Thermal"),
                            new UnavailableNotice(*state.thermal.unavailableReason, parent));
    }
    auto* pill = new ThermalStatePill(state.thermal.sample, parent);
    auto* stats = new PageStats(thermalStats(state), parent);
    // Pill and stats are set from the same state, so the badge and the figures beneath it do not
    // drift apart.
    detail.onUpdate([pill, stats](const SensorsPageState& next) {
        pill->setThermal(next.thermal.sample);
        stats->setRows(thermalStats(next));
    });
    return new PageCard(std::string("Thermal"), SiliconPageLayout::column({pill, stats}, parent));
}

ModulePage::Content pageContent(const SensorsPageState& state,
                                const std::optional<ChartSpec>& chart, int revision) {
    ModulePage::Content content;
    content.summary = state.summary();
    content.metric = Theme::Metric::sensors;
    for (const auto& figure : state.kpis()) {
        content.kpis.push_back({figure.label, figure.value, figure.swatch});
    }
    // Without a sample, or with one that lists no temperatures, content.chart stays unset even
    // though the caller passed a chart.
    if (state.sensors.sample && !state.sensors.sample->temperatures.empty()) {
        content.chart = chart;
    }
    content.revision = revision;
    return content;
}

}  // namespace

ModulePage* SensorsPage::makePage(const SensorsPageState& state,
                                  const std::optional<ChartSpec>& chart, int revision,
                                  QWidget* parent) {
    // Read once from the parent's environment and captured by value below, so cards that the
    // detail builds later use the same hue as the first ones.
    const DynamicColor hue =
        Theme::hue(viewEnvironment(parent).chartPalette, Theme::Metric::sensors);
    // The LiveDetail constructor runs the build function at once, so the cards for this state
    // exist before the ModulePage receives the detail.
    auto* detail = new Detail(
        [hue](const SensorsPageState& s, Detail& d) {
            return SiliconPageLayout::column(
                {temperaturesCard(s, hue, d),
                 new CardRow(true, fansCard(s, hue, d), thermalCard(s, d), &d)},
                &d);
        },
        shape, state, parent);
    return new ModulePage(pageContent(state, chart, revision), detail, parent);
}

void SensorsPage::updatePage(ModulePage& page, const SensorsPageState& state,
                             const std::optional<ChartSpec>& chart, int revision) {
    page.update(pageContent(state, chart, revision));
    // LiveDetail is a template without Q_OBJECT, so the lookup uses dynamic_cast rather than
    // qobject_cast. A page whose detail has another type gets only its header content updated.
    if (auto* detail = dynamic_cast<Detail*>(page.detail())) {
        detail->update(state);
    }
}

SensorsPage::SensorsPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<SensorsPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback captures nothing and reaches the page through self_, the shared holder of its
    // pointer.
    tokens_.push_back(
        session_.sensors->observeRevision(self_, [](SensorsPage*& page) { page->rebuild(); }));
    // Shows the current state without waiting for the next revision. The layout must be installed
    // by now, because the first rebuild adds the page to it.
    rebuild();
}

SensorsPage::~SensorsPage() = default;

void SensorsPage::rebuild() {
    // Worked out on each rebuild, whether or not there are temperatures; pageContent decides if
    // the chart is shown.
    const ChartSpec chart =
        siliconChartSpec(DashboardModule::sensors, session_.models(), session_.gpu->value(), true,
                         viewEnvironment(this).chartPalette);
    const int revision = static_cast<int>(session_.sensors->revision());
    if (page_) {
        // In place: the scroll position, focus and widgets stay.
        updatePage(*page_, session_.sensors->value(), chart, revision);
        return;
    }
    // Reached only once, as page_ stays set from here on; the accessible name is therefore also
    // set just once.
    page_ = makePage(session_.sensors->value(), chart, revision, this);
    layout()->addWidget(page_);
    setAccessibleName(QString::fromStdString(std::string(title(DesktopSection::sensors))));
}

}  // namespace quillmere
