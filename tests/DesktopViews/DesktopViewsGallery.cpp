/*
 * Registers gallery entries that picture module pages and the blocks they are built from, with
 * fixed data so that the pictures can be compared from run to run. Each registration pairs a name
 * with a function that builds its widgets when called. The page entries start from a host widget
 * that carries the density, put a ModulePage in it and pass it through settled() to be laid out;
 * the entry for the single blocks stacks them in one column and skips that step. The CPU pages
 * share two histories that are filled on first use.
 */
#include <QApplication>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/MeterRow.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Desktop/Qt/PressureIndicator.h"
#include "App/Desktop/Qt/RingGauge.h"
#include "App/SharedViews/Qt/SectionLabel.h"
#include "Core/MetricRingBuffer.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ThemeStatus.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

constexpr std::uint64_t second = 1'000'000'000;

// Static because the chart's series keep a plain pointer to it, so it has to outlive the page. The
// flag fills it once; a second call would otherwise append the same 241 samples again.
MetricRingBuffer& cpuHistory() {
    static MetricRingBuffer buffer{300};
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i <= 240; ++i) {
            const double x = i / 9.0;
            // The sine swings between 0.16 and 0.44, and after i = 200 each step adds another
            // 0.01. The last sample is 0.3 + 0.14 + 0.40, about 0.84, which brings the curve to
            // just under the 0.85 threshold in cpuChart.
            buffer.append(9000 * second + static_cast<std::uint64_t>(i) * second,
                          static_cast<float>(0.3 + 0.14 * std::sin(x) + (i > 200 ? 0.01 * (i - 200) : 0)));
        }
        filled = true;
    }
    return buffer;
}

MetricRingBuffer& systemHistory() {
    static MetricRingBuffer buffer{300};
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i <= 240; ++i) {
            // The sample times are those of cpuHistory, so the two curves cover the same span; the
            // values stay between 0.05 and 0.15.
            buffer.append(9000 * second + static_cast<std::uint64_t>(i) * second,
                          static_cast<float>(0.1 + 0.05 * std::cos(i / 6.0)));
        }
        filled = true;
    }
    return buffer;
}

ChartSpec cpuChart() {
    ChartSpec spec;
    LiveChart::Series user;
    user.history = &cpuHistory();
    user.color = Theme::hue(Theme::ChartPalette::standard, Theme::Metric::cpu);
    user.isPrimary = true;
    LiveChart::Series system;
    system.history = &systemHistory();
    system.color = DynamicColor::system(&SystemColors::orange);
    system.dash = std::vector<double>{3, 2.5};
    system.name = "System";
    spec.series = {user, system};
    // The level and its label are written separately, so 0.85 and the 85% in the text have to
    // change together.
    spec.thresholds = {{0.85f, StatusLevel::high, "High 85%"}};
    spec.metricName = "CPU";
    // The legend repeats the colours of the series above and does not read them from there; a new
    // colour goes in both places.
    spec.legend = {{"Total", Theme::hue(Theme::ChartPalette::standard, Theme::Metric::cpu), false},
                   {"System", DynamicColor::system(&SystemColors::orange), true}};
    return spec;
}

std::vector<CoreKind> appleLikeKinds() {
    // Six and then four make ten kinds, to go with the ten values of tenLoads and the "10 cores"
    // caption in cpuPage.
    std::vector<CoreKind> kinds(6, CoreKind::performance);
    kinds.insert(kinds.end(), 4, CoreKind::efficiency);
    return kinds;
}

std::vector<float> tenLoads() {
    // The highest load, 0.92, is also the busiest core among the page's heroes; the last one is a
    // core at exactly zero.
    return {0.92f, 0.71f, 0.55f, 0.38f, 0.2f, 0.05f, 0.64f, 0.33f, 0.12f, 0.0f};
}

// Pages follow their viewport as it is measured, as they do in the window:
// lay the page out for real before it is drawn.
gallery::Subject settled(std::unique_ptr<QWidget> widget) {
    // Set before show(), so that the widget is laid out as a visible one but no window appears.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::processEvents();
    return gallery::Subject{std::move(widget)};
}

// A host that carries the density the page reads.
std::unique_ptr<QWidget> host(Theme::Density density, int width, int height) {
    auto widget = std::make_unique<QWidget>();
    ViewEnvironment environment;
    environment.density = density;
    // Set before a page is built under this widget, so that the page can find the density from the
    // start.
    setViewEnvironment(*widget, environment);
    widget->resize(width, height);
    widget->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

QWidget* cpuDetail(QWidget* parent) {
    auto* heat = new HeatStrip(tenLoads(), appleLikeKinds(), Theme::Metric::cpu);
    heat->setMinimumHeight(64);
    auto* cores = new PageCard(std::string("Cores"), heat, nullptr, parent);
    // User and System add up to the 42% that cpuPage gives as the total, and Idle fills the rest
    // up to 100%.
    auto* stats = new PageStats({{"User", "31%"}, {"System", "11%"}, {"Idle", "58%"}}, parent);
    auto* split = new PageCard(std::string("Split"), stats, nullptr, parent);
    return new CardRow(true, cores, split, parent);
}

std::unique_ptr<QWidget> cpuPage(Theme::Density density, int width, int height) {
    auto widget = host(density, width, height);
    ModulePage::Content content;
    content.summary.title = "CPU";
    content.summary.hero = DisplayValue::fromFraction(0.42f);
    content.summary.status = StatusLevel::elevated;
    content.metric = Theme::Metric::cpu;
    content.heroes = std::vector<HeroItem>{{std::string("Total"), DisplayValue::fromFraction(0.42f),
                                            std::string("10 cores")},
                                           {std::string("Busiest core"),
                                            DisplayValue::fromFraction(0.92f), std::nullopt}};
    content.kpis = {{"User", "31%", std::nullopt}, {"System", "11%", std::nullopt},
                    {"Load", "3.42", std::nullopt}};
    content.chart = cpuChart();
    // The detail is made first, with the host as its parent, and then handed to the page. Qt's
    // parent ownership frees the whole tree with the widget returned here.
    auto* page = new ModulePage(std::move(content), cpuDetail(widget.get()), widget.get());
    widget->layout()->addWidget(page);
    return widget;
}

const gallery::Registration comfortableEntry{
    "Desktop", "module-page-comfortable",
    [](const gallery::Context&) { return settled(cpuPage(Theme::Density::comfortable, 900, 720)); }};

const gallery::Registration compactEntry{
    "Desktop", "module-page-compact",
    [](const gallery::Context&) { return settled(cpuPage(Theme::Density::compact, 900, 720)); }};

// Differs from the comfortable entry in width alone, 520 against 900, so what changes between the
// two pictures comes from the narrower layout.
const gallery::Registration narrowEntry{
    "Desktop", "module-page-narrow",
    [](const gallery::Context&) { return settled(cpuPage(Theme::Density::comfortable, 520, 720)); }};

const gallery::Registration unavailableEntry{
    "Desktop", "module-page-unavailable", [](const gallery::Context&) {
        auto widget = host(Theme::Density::comfortable, 760, 320);
        ModulePage::Content content;
        content.summary.title = "GPU & Neural Engine";
        // The page gets this reason in place of heroes, chart and detail, which is why the detail
        // passed below is null.
        content.summary.unavailableReason = "GPU statistics are not available on this machine.";
        content.metric = Theme::Metric::gpu;
        widget->layout()->addWidget(new ModulePage(std::move(content), nullptr, widget.get()));
        return settled(std::move(widget));
    }};

const gallery::Registration blocksEntry{
    "Desktop", "page-blocks", [](const gallery::Context&) {
        auto widget = std::make_unique<QWidget>();
        // Only the width is fixed; the height follows from the blocks in the column.
        widget->setFixedWidth(420);
        widget->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(widget.get());
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        auto add = [&](const char* caption, QWidget* view) {
            column->addWidget(new SectionLabel(caption));
            column->addWidget(view);
        };
        auto* grouped = new HeatStrip(tenLoads(), appleLikeKinds(), Theme::Metric::cpu);
        grouped->setFixedHeight(60);
        add("Heat strip, kinds known", grouped);
        std::vector<float> many;
        for (int i = 0; i < 24; ++i) {
            // Scaled so that the sine stays within 0 and 1: i = 0 gives 0.5, i = 2 about 0.99 and
            // i = 7 about 0.01, so the strip shows cores from nearly idle to nearly full.
            many.push_back(static_cast<float>(0.5 + 0.5 * std::sin(i * 0.7)));
        }
        auto* plain = new HeatStrip(many, std::nullopt, Theme::Metric::cpu);
        plain->setFixedHeight(40);
        add("Heat strip, 24 cores, kinds unknown", plain);
        auto* empty = new HeatStrip({}, std::nullopt, Theme::Metric::cpu);
        empty->setFixedHeight(24);
        add("Heat strip, no data", empty);
        add("Pressure normal", new PressureIndicator(MemoryPressure::normal));
        add("Pressure warning", new PressureIndicator(MemoryPressure::warning));
        add("Pressure critical", new PressureIndicator(MemoryPressure::critical));
        add("No pressure reading", new PressureIndicator(std::nullopt));
        add("Meter rows",
            new MeterRow({"Used", "5.1 GB", 0.64f,
                          Theme::hue(Theme::ChartPalette::standard, Theme::Metric::memory),
                          std::string("64%"), std::nullopt, std::nullopt}));
        add("Meter row, fraction above one", new MeterRow({"Swap", "0 bytes", 1.4f,
                              Theme::hue(Theme::ChartPalette::standard, Theme::Metric::memory),
                              std::nullopt, std::nullopt, std::nullopt}));
        auto* rings = new QWidget;
        auto* ringRow = new QHBoxLayout(rings);
        ringRow->setContentsMargins(0, 0, 0, 0);
        // The label is passed beside the fraction and not worked out from it: 1.3 comes with
        // "100%", and the missing reading with a placeholder. The three cover a normal, an absent
        // and an overfull ring.
        for (auto [fraction, label] : std::vector<std::pair<std::optional<float>, std::string>>{
                 {0.78f, "78%"}, {std::nullopt, "\xE2\x80\x93"}, {1.3f, "100%"}}) {
            auto* ring = new RingGauge(fraction, Theme::hue(Theme::ChartPalette::standard, Theme::Metric::disk),
                                       label, "Disk", 8);
            ring->setFixedSize(72, 72);
            ringRow->addWidget(ring);
        }
        ringRow->addStretch(1);
        add("Ring gauges", rings);
        add("Swatched stats",
            new SwatchedStats({{"Wired", "2.1 GB", DynamicColor::system(&SystemColors::purple)},
                               {"Compressed", "640 MB", DynamicColor::system(&SystemColors::orange)},
                               {"Cached files", "3.8 GB", std::nullopt}}));
        add("Footnote", new Footnote("Readings come from /proc/stat every two seconds while this page is open."));
        // The action is empty, since the picture needs the button but nobody presses it.
        add("Inline notice", new InlineNotice("History recording is paused.", "pause.circle",
                                              std::string("Resume"), [] {}));
        column->addStretch(1);
        return gallery::Subject{std::move(widget)};
    }};

}  // namespace
}  // namespace quillmere
