// The menu bar in the screenshot gallery: every status-item style of every
// module as the panel shows it (normal in the panel's ink, elevated, high and
// critical in their colours), the live chart in its three looks, and the
// popovers' building blocks.

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QVBoxLayout>

#include "App/MenuBar/Qt/PopoverLayout.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/Models/MenuBarModule.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/SectionLabel.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "App/SharedViews/Qt/StatRow.h"
#include "App/SharedViews/Qt/StatusBadge.h"
#include "App/SharedViews/Qt/TopList.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Realistic content of a module's item in a style.
ItemContent contentOf(MenuBarModule module, ItemStyle style, StatusLevel status) {
    // Figures come in two sets, not four: normal takes the first number and elevated, high and
    // critical share the second. For cpu that is 23% in one column and 87% in the other three,
    // which then differ by status alone.
    ItemContent c;
    c.status = status;
    switch (module) {
        case MenuBarModule::cpu:
            c.symbol = "cpu";
            c.value = DisplayValue::fromFraction(status == StatusLevel::normal ? 0.23f : 0.87f);
            c.fraction = status == StatusLevel::normal ? 0.23f : 0.87f;
            c.sparkline = {6, 8, 5, 10, 14, 9, 7, 12, 18, 16, 11, 9, 13, 7};
            break;
        case MenuBarModule::memory:
            c.symbol = "memorychip";
            c.value = DisplayValue::fromFraction(status == StatusLevel::normal ? 0.64f : 0.93f);
            c.fraction = status == StatusLevel::normal ? 0.64f : 0.93f;
            c.sparkline = {17, 17, 18, 18, 18, 19, 18, 18, 19, 19, 18, 18, 18, 18};
            break;
        case MenuBarModule::network:
            c.symbol = "network";
            // Two lines need two rates, so 312e3 goes to value and 4.82e6 to secondary; the other
            // styles get a single figure. Status changes neither, and fraction keeps its default.
            if (style == ItemStyle::twoLine) {
                c.value = DisplayValue::fromByteRate(312e3, ByteScale::decimal);
                c.secondary = DisplayValue::fromByteRate(4.82e6, ByteScale::decimal);
            } else {
                c.value = DisplayValue::fromByteRate(5.13e6, ByteScale::decimal);
            }
            c.sparkline = {2, 3, 2, 20, 26, 12, 4, 3, 2, 2, 9, 15, 6, 3};
            break;
        case MenuBarModule::battery:
            // The charge picks the symbol and also feeds value and fraction, so the 0.78 and 0.08
            // here must change together with the two lines below.
            c.symbol =
                std::string(batterySymbol(status == StatusLevel::normal ? 0.78f : 0.08f, false));
            c.value = DisplayValue::fromFraction(status == StatusLevel::normal ? 0.78f : 0.08f);
            c.fraction = status == StatusLevel::normal ? 0.78f : 0.08f;
            break;
        case MenuBarModule::sensors:
            c.symbol = "thermometer.medium";
            c.value = DisplayValue::fromCelsius(status == StatusLevel::normal ? 54 : 97);
            if (style == ItemStyle::twoLine) {
                c.secondary = DisplayValue::fromRPM(status == StatusLevel::normal ? 1840 : 5200);
            }
            break;
    }
    return c;
}

// Goes over modules and styles twice, once to count the rows and once to paint them. Both loops
// must visit the same styles, or rows would fall outside the image or leave it partly blank.
gallery::Subject statusItems(const gallery::Context& context) {
    const Appearance appearance = context.isDark() ? Appearance::dark() : Appearance::light();
    const SystemColors colors = SystemColors::of(appearance);
    const QColor panel = context.isDark() ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xf4, 0xf4, 0xf4);
    // The ink is derived from the same colour that fills the strips below, so text and background
    // belong together. QColor::rgb() carries alpha in its top byte, which the mask drops: the dark
    // panel's 0xFF2B2B2E becomes 0x2B2B2E.
    const PanelInk ink = panelInkFor(
        PanelBackground::of(Rgba::fromHex(static_cast<std::uint32_t>(panel.rgb() & 0xFFFFFF))));
    // The order must match the headings array, since both are indexed by the same column number.
    const StatusLevel levels[] = {StatusLevel::normal, StatusLevel::elevated, StatusLevel::high,
                                  StatusLevel::critical};

    const double scale = 2;
    const double margin = 16;
    const double labelWidth = 200;
    const double column = 132;
    const double row = 34;
    int rows = 0;
    for (const MenuBarModule module : allMenuBarModules) {
        rows += static_cast<int>(supportedStyles(module).size());
    }
    // In logical points: the width is 32 + 200 + 4 * 132 = 760, and ten rows would give a height
    // of 32 + 20 + 340 = 392. The image itself has twice as many pixels each way.
    const QSizeF size(margin * 2 + labelWidth + column * 4, margin * 2 + 20 + row * rows);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter opens. From then on painter coordinates are logical points,
    // so none of the positions below are multiplied by the scale.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, and the strips cover only part of it.
    image.fill(toQColor(colors.windowBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(Theme::Typography::caption());
    p.setPen(toQColor(colors.secondaryLabel));
    const char* headings[] = {"Normal", "Elevated", "High", "Critical"};
    for (int i = 0; i < 4; ++i) {
        // The extra 8 points match the inset of the items inside their strips, so each heading
        // starts above its column's items.
        p.drawText(QPointF(margin + labelWidth + column * i + 8, margin + 10), headings[i]);
    }
    double y = margin + 20;
    for (const MenuBarModule module : allMenuBarModules) {
        for (const ItemStyle style : supportedStyles(module)) {
            // Set again for each row, because the headings used the caption font and the secondary
            // colour.
            p.setFont(Theme::Typography::body());
            p.setPen(toQColor(colors.label));
            p.drawText(QPointF(margin, y + 20),
                       qs(title(module)) + QStringLiteral(" · ") + qs(title(style)));
            // One renderer serves all four statuses of a style. The ink is set before the first
            // image, as the normal items are drawn in it.
            auto renderer = makeRenderer(rendererSpec(module), style);
            renderer->setPanelInk(ink);
            for (int i = 0; i < 4; ++i) {
                // The strip is 28 points high in a 34-point row, leaving 3 above and below, and 8
                // points narrower than the column, which separates neighbours.
                const QRectF strip(margin + labelWidth + column * i, y + 3, column - 8, 28);
                p.fillRect(strip, panel);
                const ItemImage item = renderer->image(contentOf(module, style, levels[i]));
                // Asked for after every image rather than once per style, so each picture is
                // placed by the size reported for its own content.
                const QSizeF itemSize = renderer->size();
                // Centred vertically: an item 22 points high would start 3 points below the
                // strip's top. The target is in points while the picture is the double-size one,
                // which suits the doubled device.
                p.drawImage(QRectF(QPointF(strip.x() + 8,
                                           strip.y() + (strip.height() - itemSize.height()) / 2),
                                   itemSize),
                            item.image2x);
            }
            y += row;
        }
    }
    // The painter would otherwise stay active on the image until after the return value is built
    // from it.
    p.end();
    return image;
}

// Nanoseconds in a second, the unit of the sample times below.
constexpr std::uint64_t second = 1'000'000'000;

// Histories shared by every chart of the gallery; they live as long as the
// program, as a feed's buffers live as long as the feed.
struct Histories {
    MetricRingBuffer cpu{300};
    MetricRingBuffer download{300};
    MetricRingBuffer upload{300};
    MetricRingBuffer gappy{300};

    Histories() {
        for (int i = 0; i <= 90; ++i) {
            // One sample a second from 5000 s to 5090 s. No clock is read, so the samples are the
            // same in every run.
            const std::uint64_t t = 5000 * second + static_cast<std::uint64_t>(i) * second;
            const double x = i / 7.0;
            // A wave between 0.16 and 0.40 that climbs from i = 71 on. At i = 90 the climb adds
            // 0.6 and the value is about 0.91, so the line ends above the 0.85 threshold set in
            // cpuChart.
            cpu.append(
                t, static_cast<float>(0.28 + 0.12 * std::sin(x) + (i > 70 ? 0.03 * (i - 70) : 0)));
            // Every thirteenth sample, starting with the first, jumps by 3e6 to put spikes on the
            // slow wave.
            download.append(
                t, static_cast<float>(2.4e6 + 1.8e6 * std::sin(x / 2) + (i % 13 == 0 ? 3e6 : 0)));
            upload.append(t, static_cast<float>(3.1e5 + 1.2e5 * std::cos(x)));
            // Samples 40 to 52 are left out, so two neighbouring samples lie 14 seconds apart
            // instead of one. That is the hole the "Missing samples" chart shows.
            if (i < 40 || i > 52) {
                gappy.append(t, static_cast<float>(0.55 + 0.1 * std::sin(x * 1.7)));
            }
        }
    }
};

// Built on first use and never moved, which matters because the charts keep plain pointers to
// these buffers.
Histories& histories() {
    static Histories instance;
    return instance;
}

std::string byteRateText(float value) {
    return DisplayValue::fromByteRate(value, ByteScale::decimal).text();
}

// Returns a chart without a parent, so the caller must hand it to an owner: a layout in the
// sheets, a unique_ptr in the popover.
LiveChartWidget* cpuChart(LiveChart::Style style) {
    auto* chart = new LiveChartWidget;
    LiveChart::Series series;
    series.history = &histories().cpu;
    series.color = Theme::hue(Theme::ChartPalette::standard, Theme::Metric::cpu);
    series.isPrimary = true;
    // A reference into the chart, so filling it configures the chart directly. Callers go on
    // adjusting the same settings after this returns.
    auto& s = chart->settings();
    s.series = {series};
    s.thresholds = {{0.85f, StatusLevel::high, "High 85%"}};
    s.metricName = "CPU";
    s.style = style;
    return chart;
}

LiveChartWidget* networkChart() {
    auto* chart = new LiveChartWidget;
    LiveChart::Series down;
    down.history = &histories().download;
    down.color = Theme::hue(Theme::ChartPalette::standard, Theme::Metric::network);
    down.isPrimary = true;
    LiveChart::Series up;
    up.history = &histories().upload;
    up.color = DynamicColor::system(&SystemColors::orange);
    up.dash = std::vector<double>{3, 2.5};
    up.name = "Upload";
    // The metric name belongs to the primary series, while the second one carries its own name and
    // a dash pattern to tell it apart. Values run into the millions, hence the automatic scale and
    // the byte-rate text.
    auto& s = chart->settings();
    s.series = {down, up};
    s.scale = LiveChart::Scale::automaticScale();
    s.format = byteRateText;
    s.metricName = "Download";
    return chart;
}

// A sheet of labelled views stacked top to bottom.
class Column : public QWidget {
public:
    explicit Column(int width) {
        setFixedWidth(width);
        setAutoFillBackground(true);
        // The widget owns its layout, so layout_ is only a borrowed pointer.
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(16, 16, 16, 16);
        layout_->setSpacing(10);
    }
    // Takes ownership of the view, which the layout reparents to this sheet. Only a positive
    // height is applied; the default of -1 leaves the view to its own size hint.
    void add(const char* caption, QWidget* view, int height = -1) {
        layout_->addWidget(new SectionLabel(caption));
        if (height > 0) {
            view->setFixedHeight(height);
        }
        layout_->addWidget(view);
    }
    // Charts lay themselves out when the gallery sizes the sheet.
    void finish() { layout_->addStretch(1); }

private:
    QVBoxLayout* layout_;
};

gallery::Subject liveCharts(const gallery::Context&) {
    auto sheet = std::make_unique<Column>(372);
    sheet->add("Standard (popover)", cpuChart(LiveChart::Style::standard), 72);
    sheet->add("Two series, automatic scale", networkChart(), 72);
    // Starts as the ordinary CPU chart, then swaps in the history with the hole. Index 0 exists
    // because cpuChart always sets one series.
    auto* gap = cpuChart(LiveChart::Style::standard);
    gap->settings().series[0].history = &histories().gappy;
    gap->settings().thresholds = {};
    sheet->add("Missing samples break the line", gap, 72);
    // Has a name and a threshold but no series at all.
    auto* empty = new LiveChartWidget;
    empty->settings().metricName = "GPU";
    empty->settings().thresholds = {{0.9f, StatusLevel::critical, "Critical 90%"}};
    sheet->add("No data yet", empty, 72);
    auto* page = cpuChart(LiveChart::Style::page);
    // Longer than the 90 seconds of samples, so the history cannot fill the window.
    page->settings().windowSeconds = 120;
    sheet->add("Page", page, 180);
    sheet->add("Sparkline", cpuChart(LiveChart::Style::sparkline), 28);
    sheet->finish();
    return std::unique_ptr<QWidget>(std::move(sheet));
}

gallery::Subject buildingBlocks(const gallery::Context&) {
    auto sheet = std::make_unique<Column>(372);
    sheet->add("ModuleLabel",
               new ModuleLabel("Memory", "memorychip",
                               Theme::hue(Theme::ChartPalette::standard, Theme::Metric::memory)));
    sheet->add(
        "HeroValue (hero, display)",
        new HeroValue(DisplayValue::fromBytes(12.4e9, ByteScale::binary), HeroValue::Size::hero));
    sheet->add("", new HeroValue(DisplayValue::fromFraction(0.42f), HeroValue::Size::display));
    auto* badges = new QWidget;
    auto* row = new QHBoxLayout(badges);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new StatusBadge(StatusLevel::normal, std::nullopt));
    row->addWidget(new StatusBadge(StatusLevel::elevated, std::nullopt));
    row->addWidget(new StatusBadge(StatusLevel::high, std::string("Throttling")));
    row->addWidget(new StatusBadge(StatusLevel::critical, std::nullopt));
    // Absorbs the leftover width so the badges stay together at the left.
    row->addStretch(1);
    sheet->add("StatusBadge", badges);
    sheet->add("StatRow", new StatRow("Swap used", "1.25 GB"));
    sheet->add("StatBlocks (one row)", new StatBlocks(
                                           std::vector<std::pair<std::string, std::string>>{
                                               {"User", "18%"}, {"System", "9%"}, {"Idle", "73%"}},
                                           std::nullopt));
    std::vector<StatBlocks::Item> legend{
        {"App", "6.2 GB", Theme::hue(Theme::ChartPalette::standard, Theme::Metric::memory)},
        {"Wired", "2.1 GB", DynamicColor::system(&SystemColors::orange)},
        {"Compressed", "812 MB", DynamicColor::system(&SystemColors::purple)},
        {"Cached", "3.3 GB", DynamicColor::system(&SystemColors::teal)},
        {"Free", "1.6 GB", std::nullopt}};
    // Five items in three columns take two rows. "Free" has no colour, which puts an entry without
    // one beside the coloured ones.
    sheet->add("StatBlocks (3 columns, swatches)", new StatBlocks(legend, 3));
    sheet->add("UnavailableNotice",
               new UnavailableNotice("Temperature sensors could not be read on this machine."));
    // The rows cover three cases: an ordinary entry, a name too long for the width, and the
    // remainder, whose null action makes it a row that cannot be clicked.
    std::vector<TopList::Row> rows{
        {"1", "firefox-esr", "23.4%", false, std::nullopt, [] {}},
        {"2", "a-process-with-a-very-long-name-that-must-be-shortened", "7.9%", false, std::nullopt,
         [] {}},
        {"3", "Kernel and unlisted", "4.1%", true, std::nullopt, nullptr}};
    sheet->add("TopList (3 rows of 5)",
               new TopList("Top Processes", rows, 5, true, "Shows it on the Processes page"));
    sheet->finish();
    return std::unique_ptr<QWidget>(std::move(sheet));
}

// Builds the same popover with data or with a reason for its absence. Without data, chart, stats
// and list stay null, so the layout must cope with missing parts.
std::unique_ptr<QWidget> cpuPopover(bool available) {
    PopoverLayout::Content c;
    c.heading.title = "CPU";
    // Both branches become an optional float; an empty one stands for a reading that is not there.
    c.heading.hero = DisplayValue::fromFraction(available ? 0.37f : std::optional<float>());
    if (available) {
        // The figures agree with each other: 24 + 13 gives the 37% above, and the idle share below
        // is the remaining 63%. Change them together.
        c.heading.heroCaption = "User 24% · System 13%";
        c.heading.status = StatusLevel::elevated;
        c.chart.reset(cpuChart(LiveChart::Style::standard));
        c.stats = std::make_unique<StatBlocks>(
            std::vector<std::pair<std::string, std::string>>{
                {"Cores", "8"}, {"Peak Core", "71%"}, {"Idle", "63%"}},
            std::nullopt);
        std::vector<TopList::Row> rows{
            {"1", "firefox-esr", "23.4%", false, std::nullopt, [] {}},
            {"2", "gnome-shell", "6.1%", false, std::nullopt, [] {}},
            {"3", "quillmere", "0.8%", false, std::nullopt, [] {}},
            {"4", "Kernel and unlisted", "4.1%", true, std::nullopt, nullptr}};
        c.list = std::make_unique<TopList>("Top Processes", std::move(rows), 5, true,
                                           "Shows it on the Processes page");
    } else {
        c.unavailableReason = "CPU load could not be read.";
    }
    c.heading.metric = Theme::Metric::cpu;
    c.onOpenWindow = [] {};
    // The content holds unique_ptrs and can only be moved, so c must be complete by here and not
    // be used afterwards.
    auto layout = std::make_unique<PopoverLayout>(std::move(c));
    layout->setAutoFillBackground(true);
    return layout;
}

// These objects are constructed during static initialisation, before a QApplication can exist.
// They therefore store functions that build the subjects later, since creating a widget at this
// point would abort the program.
const gallery::Registration statusItemsEntry{"MenuBar", "status-items", statusItems};
const gallery::Registration liveChartsEntry{"MenuBar", "live-charts", liveCharts};
const gallery::Registration blocksEntry{"MenuBar", "popover-blocks", buildingBlocks};
// The lambda fixes the argument of cpuPopover and ignores the context. Its return type is spelled
// out so that the widget pointer is converted to a Subject.
const gallery::Registration popoverEntry{
    "MenuBar", "popover-layout",
    [](const gallery::Context&) -> gallery::Subject { return cpuPopover(true); }};
const gallery::Registration unavailableEntry{
    "MenuBar", "popover-layout-unavailable",
    [](const gallery::Context&) -> gallery::Subject { return cpuPopover(false); }};

}  // namespace
}  // namespace quillmere
