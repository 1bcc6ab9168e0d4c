#include "App/Pages/Qt/PowerPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Desktop/Qt/RingGauge.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "App/MenuBar/Qt/UnavailableNotice.h"
#include "App/Pages/ModuleSummaries.h"
#include "App/Pages/Qt/SiliconPageLayout.h"
#include "App/Pages/Qt/StackedBar.h"
#include "App/Pages/SiliconPageContent.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

constexpr double barHeight = 12;
constexpr double ringLineWidth = 8;
constexpr int ringSide = 72;

std::string wattsText(double watts) {
    return DisplayValue::fromWatts(watts).text();
}

QWidget* powerCard(const PowerPageState& state, Theme::ChartPalette palette, QWidget* parent) {
    if (state.power.unavailableReason) {
        return new PageCard(std::string("Power"),
                            new UnavailableNotice(*state.power.unavailableReason, parent));
    }
    std::vector<QWidget*> blocks;
    const auto breakdown = state.breakdown(palette);
    if (!breakdown.empty()) {
        std::vector<StackedBar::Segment> segments;
        for (const auto& segment : breakdown) {
            segments.push_back({segment.label, segment.watts, segment.color});
        }
        blocks.push_back(
            new StackedBar(std::move(segments), barHeight, "Power breakdown", wattsText, parent));
    }
    std::vector<StatBlocks::Item> rows;
    for (const auto& row : state.powerRows(palette)) {
        rows.push_back({row.label, row.value, row.swatch});
    }
    blocks.push_back(new SwatchedStats(rows, parent));
    if (state.power.sample && state.power.sample->note) {
        blocks.push_back(new Footnote(*state.power.sample->note, parent));
    }
    return new PageCard(std::string("Power"), SiliconPageLayout::column(blocks, parent));
}

QWidget* batteryCard(const PowerPageState& state, Theme::ChartPalette palette, QWidget* parent) {
    const ModuleSummary battery = summary(state.battery);
    if (battery.unavailableReason) {
        return new PageCard(std::string("Battery"),
                            new UnavailableNotice(*battery.unavailableReason, parent));
    }
    auto* top = new QWidget(parent);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    std::optional<float> charge;
    if (state.battery.battery) {
        charge = state.battery.battery->charge;
    }
    auto* ring = new RingGauge(charge, Theme::hue(palette, Theme::Metric::power),
                               battery.hero.text(), "Battery charge", ringLineWidth, top);
    ring->setFixedSize(ringSide, ringSide);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    texts->addWidget(new TextLine(battery.statusText.value_or(std::string(DisplayValue::placeholderText)),
                                  Theme::Typography::headline(), PopoverText::Tone::primary, top));
    if (battery.caption) {
        texts->addWidget(new TextLine(*battery.caption, Theme::Typography::caption(),
                                      PopoverText::Tone::secondary, top));
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    std::vector<std::pair<std::string, std::string>> stats;
    for (const auto& pair : batteryRows(state.battery)) {
        stats.emplace_back(pair.label, pair.value);
    }
    return new PageCard(std::string("Battery"),
                        SiliconPageLayout::column({top, new PageStats(stats, parent)}, parent));
}

}  // namespace

ModulePage* PowerPage::makePage(const PowerPageState& state, bool hasBattery,
                                const std::optional<ChartSpec>& chart, int revision,
                                QWidget* parent) {
    const Theme::ChartPalette palette = viewEnvironment(parent).chartPalette;
    ModulePage::Content content;
    content.summary = SiliconPageContent::powerSummary(state, hasBattery);
    content.metric = Theme::Metric::power;
    content.heroes = SiliconPageContent::powerHeroes(state, hasBattery);
    if (state.power.sample) {
        content.chart = chart;
    }
    content.revision = revision;
    QWidget* detail = nullptr;
    if (hasBattery) {
        detail = new CardRow(true, powerCard(state, palette, parent),
                             batteryCard(state, palette, parent), parent);
    } else {
        detail = powerCard(state, palette, parent);
    }
    return new ModulePage(std::move(content), detail, parent);
}

PowerPage::PowerPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<PowerPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tokens_.push_back(
        session_.power->observeRevision(self_, [](PowerPage*& page) { page->rebuild(); }));
    rebuild();
}

PowerPage::~PowerPage() = default;

void PowerPage::rebuild() {
    const ChartSpec chart =
        siliconChartSpec(DashboardModule::power, session_.models(), session_.gpu->value(), true,
                         viewEnvironment(this).chartPalette);
    page_ = SiliconPageLayout::replace(
        this, page_,
        makePage(session_.power->value(), session_.hasBattery(), chart,
                 static_cast<int>(session_.power->revision()), this));
    setAccessibleName(QString::fromStdString(
        std::string(displayTitle(DesktopSection::battery, session_.hasBattery()))));
}

}  // namespace quillmere
