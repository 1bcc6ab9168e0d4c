/*
 * Builds the power page once, then refreshes it in place whenever the session's power state has a
 * new revision. rebuild() reads the session and goes to makePage the first time and to updatePage
 * after that. The header, heroes and chart come from pageContent, while the cards live in a
 * LiveDetail, which is given a builder, a key from shape() and the state. The card builders
 * register updaters for what can change in place, so whatever decides which widgets exist has to
 * show in the key.
 */
#include "App/Pages/Qt/PowerPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/ModuleSummaries.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Desktop/Qt/RingGauge.h"
#include "App/Pages/Qt/SiliconPageLayout.h"
#include "App/Pages/Qt/StackedBar.h"
#include "App/Pages/SiliconPageContent.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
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

using Detail = SiliconPageLayout::LiveDetail<PowerPageState>;

// Used both to build the bar and to update it, so the two cannot drift apart.
std::vector<StackedBar::Segment> barSegments(const PowerPageState& state,
                                             Theme::ChartPalette palette) {
    std::vector<StackedBar::Segment> segments;
    for (const auto& segment : state.breakdown(palette)) {
        segments.push_back({segment.label, segment.watts, segment.color});
    }
    return segments;
}

std::vector<StatBlocks::Item> powerItems(const PowerPageState& state, Theme::ChartPalette palette) {
    std::vector<StatBlocks::Item> rows;
    for (const auto& row : state.powerRows(palette)) {
        rows.push_back({row.label, row.value, row.swatch});
    }
    return rows;
}

std::vector<std::pair<std::string, std::string>> batteryStats(const PowerPageState& state) {
    std::vector<std::pair<std::string, std::string>> stats;
    for (const auto& pair : batteryRows(state.battery)) {
        stats.emplace_back(pair.label, pair.value);
    }
    return stats;
}

// No battery gives no value at all, which the gauge can tell from a charge of 0.
std::optional<float> chargeOf(const PowerPageState& state) {
    if (!state.battery.battery) {
        return std::nullopt;
    }
    return state.battery.battery->charge;
}

// Which widgets the cards hold: the notices, the rows by label, the note.
std::string shape(const PowerPageState& state, bool hasBattery) {
    // The reason's text is part of the key, because the notice showing it has no updater. With a
    // reason set, the Power card is that notice alone, so rows and note are left out.
    std::vector<std::string> parts{state.power.unavailableReason.value_or("")};
    if (!state.power.unavailableReason) {
        // Just the labels are read here, so the palette makes no difference to the key. Values and
        // colours stay out, as updaters handle them.
        for (const auto& row : state.powerRows(Theme::ChartPalette::standard)) {
            parts.push_back(row.label);
        }
        // The note goes in with its full text, since its Footnote is not updated in place; an
        // empty string stands for no note.
        parts.push_back(state.power.sample ? state.power.sample->note.value_or("") : "");
    }
    if (hasBattery) {
        const ModuleSummary battery = summary(state.battery);
        parts.push_back(battery.unavailableReason.value_or("available"));
        // The caption counts by presence alone, because batteryCard updates its text in place. The
        // status line is missing from the key for a similar reason: its label exists even without
        // a status and then shows the placeholder.
        parts.push_back(battery.caption ? "caption" : "");
        for (const auto& row : batteryRows(state.battery)) {
            parts.push_back(row.label);
        }
    }
    return SiliconPageLayout::shapeKey(parts);
}

// Makes the Power card: the reason alone when there is one, otherwise the bar, the figures and the
// note from top to bottom. The updaters keep raw pointers to the widgets made here, so they must
// not run once those widgets are gone.
QWidget* powerCard(const PowerPageState& state, Theme::ChartPalette palette, Detail& detail) {
    QWidget* parent = &detail;
    if (state.power.unavailableReason) {
        return new PageCard(std::string("Power"),
                            new UnavailableNotice(*state.power.unavailableReason, parent));
    }
    std::vector<QWidget*> blocks;
    // An empty breakdown gets no bar, and then no updater for one either.
    if (!state.breakdown(palette).empty()) {
        auto* bar = new StackedBar(barSegments(state, palette), barHeight, "Power breakdown",
                                   wattsText, parent);
        // The palette is copied into the closure, so later updates draw with the colours the card
        // was built with.
        detail.onUpdate([bar, palette](const PowerPageState& next) {
            bar->setSegments(barSegments(next, palette));
        });
        blocks.push_back(bar);
    }
    auto* stats = new SwatchedStats(powerItems(state, palette), parent);
    detail.onUpdate([stats, palette](const PowerPageState& next) {
        stats->setRows(powerItems(next, palette));
    });
    blocks.push_back(stats);
    if (state.power.sample && state.power.sample->note) {
        blocks.push_back(new Footnote(*state.power.sample->note, parent));
    }
    return new PageCard(std::string("Power"), SiliconPageLayout::column(blocks, parent));
}

// Makes the Battery card: a charge ring beside the status and optional caption, with the figures
// below. One updater refreshes them all from a single summary, so they show the same state.
QWidget* batteryCard(const PowerPageState& state, Theme::ChartPalette palette, Detail& detail) {
    QWidget* parent = &detail;
    const ModuleSummary battery = summary(state.battery);
    if (battery.unavailableReason) {
        return new PageCard(std::string("Battery"),
                            new UnavailableNotice(*battery.unavailableReason, parent));
    }
    auto* top = new QWidget(parent);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const DynamicColor hue = Theme::hue(palette, Theme::Metric::power);
    auto* ring = new RingGauge(chargeOf(state), hue, battery.hero.text(), "Battery charge",
                               ringLineWidth, top);
    ring->setFixedSize(ringSide, ringSide);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // This stretch and the one after the texts share the spare height, which centres the lines
    // beside the ring.
    texts->addStretch(1);
    // Held as a string so the updater below can capture its own copy by value.
    const std::string placeholder(DisplayValue::placeholderText);
    auto* status = new TextLine(battery.statusText.value_or(placeholder),
                                Theme::Typography::headline(), PopoverText::Tone::primary, top);
    texts->addWidget(status);
    // Stays null when there is no caption at build time; the updater tests this pointer as well as
    // the new caption before it writes.
    TextLine* caption = nullptr;
    if (battery.caption) {
        caption = new TextLine(*battery.caption, Theme::Typography::caption(),
                               PopoverText::Tone::secondary, top);
        texts->addWidget(caption);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto* stats = new PageStats(batteryStats(state), parent);
    detail.onUpdate([=](const PowerPageState& next) {
        const ModuleSummary now = summary(next.battery);
        ring->setContent(chargeOf(next), hue, now.hero.text(), "Battery charge");
        status->setText(now.statusText.value_or(placeholder));
        if (caption && now.caption) {
            caption->setText(*now.caption);
        }
        stats->setRows(batteryStats(next));
    });
    return new PageCard(std::string("Battery"), SiliconPageLayout::column({top, stats}, parent));
}

ModulePage::Content pageContent(const PowerPageState& state, bool hasBattery,
                                const std::optional<ChartSpec>& chart, int revision) {
    ModulePage::Content content;
    content.summary = SiliconPageContent::powerSummary(state, hasBattery);
    content.metric = Theme::Metric::power;
    content.symbol = SiliconPageContent::powerSymbol(hasBattery);
    content.heroes = SiliconPageContent::powerHeroes(state, hasBattery);
    // Without a sample the content carries no chart, even though the caller passed one.
    if (state.power.sample) {
        content.chart = chart;
    }
    content.revision = revision;
    return content;
}

}  // namespace

ModulePage* PowerPage::makePage(const PowerPageState& state, bool hasBattery,
                                const std::optional<ChartSpec>& chart, int revision,
                                QWidget* parent) {
    // The palette is read once from the parent's environment and captured by the builder, so cards
    // the builder makes later use it too.
    const Theme::ChartPalette palette = viewEnvironment(parent).chartPalette;
    auto* detail = new Detail(
        [hasBattery, palette](const PowerPageState& s, Detail& d) -> QWidget* {
            if (!hasBattery) {
                return powerCard(s, palette, d);
            }
            // C++ does not fix which of the two card calls runs first, so neither card may rely on
            // the other having registered its updaters.
            return new CardRow(true, powerCard(s, palette, d), batteryCard(s, palette, d), &d);
        },
        [hasBattery](const PowerPageState& s) { return shape(s, hasBattery); }, state, parent);
    return new ModulePage(pageContent(state, hasBattery, chart, revision), detail, parent);
}

void PowerPage::updatePage(ModulePage& page, const PowerPageState& state, bool hasBattery,
                           const std::optional<ChartSpec>& chart, int revision) {
    page.update(pageContent(state, hasBattery, chart, revision));
    // A page whose detail is of another type has just its content updated; the cast gives null and
    // the cards are skipped.
    if (auto* detail = dynamic_cast<Detail*>(page.detail())) {
        detail->update(state);
    }
}

// The layout has to exist before rebuild() runs, because the first build adds the page to it. The
// closing call makes page() valid as soon as the constructor returns. tokens_ is declared after
// self_ and is therefore destroyed first, while the pointer handed to the observer still exists.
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
    // Worked out on every revision, with or without a power sample; pageContent decides whether it
    // is used.
    const ChartSpec chart =
        siliconChartSpec(DashboardModule::power, session_.models(), session_.gpu->value(), true,
                         viewEnvironment(this).chartPalette);
    const int revision = static_cast<int>(session_.power->revision());
    if (page_) {
        // In place: the scroll position, focus and widgets stay.
        updatePage(*page_, session_.power->value(), session_.hasBattery(), chart, revision);
        return;
    }
    page_ = makePage(session_.power->value(), session_.hasBattery(), chart, revision, this);
    layout()->addWidget(page_);
    setAccessibleName(QString::fromStdString(
        std::string(displayTitle(DesktopSection::battery, session_.hasBattery()))));
}

}  // namespace quillmere
