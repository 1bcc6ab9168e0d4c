/*
 * Builds real Qt page widgets and checks what they arrange, show, speak and paint. The layout
 * tests put a page into a host of known size and density, let Qt deliver its events and then read
 * the resulting arrangement or height. The update tests feed new content to widgets already shown
 * and expect the same objects to carry it. The paint tests count paint events through an event
 * filter, so events have to be processed once before counting starts and again after each change.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>

#include "App/Desktop/HeatStripLayout.h"
#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Desktop/Qt/HeroRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/MainChartCard.h"
#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageStats.h"
#include "App/Desktop/Qt/PressureIndicator.h"
#include "App/Desktop/Qt/RingGauge.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/LegendSwatch.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {
namespace {

// A page shown offscreen in a host of a density, laid out for real.
struct PageHost {
    // Pages are created as children of this widget, which destroys them along with itself at the
    // end of a test.
    QWidget host;
    explicit PageHost(Theme::Density density = Theme::Density::comfortable) {
        ViewEnvironment environment;
        environment.density = density;
        setViewEnvironment(host, environment);
        auto* layout = new QVBoxLayout(&host);
        // Without margins the page gets exactly the size passed to show(), which the tests at a
        // one-pixel limit such as 791 and 792 depend on.
        layout->setContentsMargins(0, 0, 0, 0);
        // Qt then treats the host as shown, with layout and events, but opens no window on the
        // screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
    }
    void show(QWidget* page, QSize size) {
        host.layout()->addWidget(page);
        host.resize(size);
        host.show();
        // Layout and resize work can wait in the event queue, so it is run here; callers can read
        // sizes and arrangements as soon as show() returns.
        QApplication::processEvents();
    }
};

TEST(PageViewsTests, CardRowsFollowThePageWidth) {
    struct Case {
        int width;
        Theme::Density density;
        bool sideBySide;
    };
    const Case cases[] = {
        {792, Theme::Density::comfortable, true},
        {791, Theme::Density::comfortable, false},
        {784, Theme::Density::compact, true},
        {783, Theme::Density::compact, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PageHost host(c.density);
        auto* page = new PageContainer(&host.host);
        // The first argument asks for equal heights, which is why the wide cases expect
        // sideBySideEqualHeights and not plain sideBySide.
        auto* row = new CardRow(true, new PageCard(std::string("A"), nullptr),
                                new PageCard(std::string("B"), nullptr), &host.host);
        page->addBlock(row);
        EXPECT_EQ(row->arrangement(), PageLayout::CardRowArrangement::stacked)
            << "narrow before the first measurement";
        host.show(page, QSize(c.width, 600));
        // The host's size has now reached the page and, through its environment, the row: at a
        // comfortable density 792 puts the cards side by side, and 791 leaves them stacked.
        EXPECT_EQ(page->environment().isWide, c.sideBySide);
        EXPECT_EQ(page->environment().viewportHeight, 600);
        EXPECT_EQ(row->arrangement(), c.sideBySide
                                          ? PageLayout::CardRowArrangement::sideBySideEqualHeights
                                          : PageLayout::CardRowArrangement::stacked);
    }
}

TEST(PageViewsTests, CardTitleRows) {
    EXPECT_FALSE(PageCard(std::nullopt, nullptr).hasTitleRow());
    // An accessory alone is enough for a title row, but it gives the card no name to speak.
    PageCard accessoryOnly(std::nullopt, nullptr, new QWidget);
    EXPECT_TRUE(accessoryOnly.hasTitleRow());
    EXPECT_EQ(accessoryOnly.accessibleName(), "");
    EXPECT_EQ(PageCard(std::string("Cores"), nullptr).accessibleName(), "Cores");
}

TEST(PageViewsTests, MainChartHeightFollowsTheViewport) {
    struct Case {
        int height;
        Theme::Density density;
        int chart;
    };
    // The chart widget has to end up with the height worked out from the viewport: 1000 reaches
    // the upper limit of its density and 300 the lower one, 280 and 160 when comfortable, 224 and
    // 128 when compact.
    const Case cases[] = {
        {1000, Theme::Density::comfortable, 280},
        {300, Theme::Density::comfortable, 160},
        {1000, Theme::Density::compact, 224},
        {300, Theme::Density::compact, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        PageHost host(c.density);
        auto* page = new PageContainer(&host.host);
        auto* card = new MainChartCard(ChartSpec{}, 0, "Last 5 Minutes", 300, &host.host);
        page->addBlock(card);
        host.show(page, QSize(900, c.height));
        EXPECT_EQ(card->chart()->height(), c.chart);
    }
}

TEST(PageViewsTests, ModulePageShowsTheReasonAlone) {
    PageHost host;
    ModulePage::Content content;
    content.summary.title = "GPU & Neural Engine";
    content.summary.unavailableReason = "No GPU statistics";
    content.kpis = {{"Busy", "12%", std::nullopt}};
    content.chart = ChartSpec{};
    // A QPointer becomes null when its widget is destroyed, so the test can tell a detail that is
    // kept but hidden from one that was deleted.
    QPointer<QWidget> detail = new QWidget;
    auto* page = new ModulePage(std::move(content), detail, &host.host);
    host.show(page, QSize(900, 600));
    EXPECT_EQ(page->findChildren<UnavailableNotice*>().size(), 1);
    EXPECT_EQ(page->findChildren<HeroValue*>().size(), 0);
    EXPECT_EQ(page->chartCard(), nullptr);
    ASSERT_FALSE(detail.isNull()) << "kept for when the data comes back";
    EXPECT_FALSE(detail->isVisible()) << "the detail is not shown";
}

// A live page goes from a reason to its figures and back in the same
// widgets; the notice and the figures are never shown together.
TEST(PageViewsTests, ModulePageUpdatesInPlace) {
    PageHost host;
    ModulePage::Content content;
    content.summary.title = "CPU";
    content.summary.hero = DisplayValue::fromFraction(0.4f);
    content.summary.status = StatusLevel::normal;
    content.kpis = {{"User", "30%", std::nullopt}, {"System", "10%", std::nullopt}};
    content.chart = ChartSpec{};
    auto* detail = new QWidget;
    // The content is copied, not moved, because the later steps change it and pass it to update()
    // again.
    auto* page = new ModulePage(content, detail, &host.host);
    host.show(page, QSize(900, 600));
    // These pointers are kept to check later that the same row comes back after the failure, not a
    // new one that looks alike.
    const auto* heroes = page->heroRow();
    const auto* chart = page->chartCard();
    ASSERT_NE(heroes, nullptr);
    ASSERT_NE(chart, nullptr);
    // Comparing this list after an update compares pointers, so a widget replaced by an equal one
    // would fail the test too.
    const auto widgets = page->findChildren<QWidget*>();

    content.summary.hero = DisplayValue::fromFraction(0.9f);
    content.summary.status = StatusLevel::high;
    content.kpis[0].value = "80%";
    content.revision = 1;
    page->update(content);
    EXPECT_EQ(page->findChildren<QWidget*>(), widgets) << "texts change, widgets stay";
    // The size is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(page->findChildren<HeroValue*>().size(), 1);
    EXPECT_EQ(page->findChildren<HeroValue*>().front()->value().text(), "90%");

    // The reason goes into a copy, so that content itself stays free of it and can bring the
    // figures back below.
    auto failed = content;
    failed.summary.unavailableReason = "CPU load cannot be read";
    page->update(failed);
    // The accessors give null while the reason is shown, although the hero row still exists: the
    // same pointer is returned once the figures are back.
    EXPECT_EQ(page->heroRow(), nullptr);
    EXPECT_EQ(page->chartCard(), nullptr);
    // isVisibleTo() tells whether the detail would show if the page did, so the answer does not
    // depend on the state of the host window.
    EXPECT_FALSE(detail->isVisibleTo(page));
    ASSERT_EQ(page->findChildren<UnavailableNotice*>().size(), 1);
    EXPECT_TRUE(page->findChildren<UnavailableNotice*>().front()->isVisibleTo(page));

    // Recovery and the loss of the chart happen in one update: heroes and detail return while the
    // chart card stays away, now for lack of a chart and not because of a reason.
    content.chart.reset();
    page->update(content);
    EXPECT_EQ(page->heroRow(), heroes);
    EXPECT_EQ(page->chartCard(), nullptr) << "no chart given";
    EXPECT_TRUE(detail->isVisibleTo(page));
    // The notice is still found among the children after recovery; it is hidden, not deleted.
    EXPECT_FALSE(page->findChildren<UnavailableNotice*>().front()->isVisibleTo(page));
}

TEST(PageViewsTests, SwatchedStatsUpdateInPlace) {
    PageHost host;
    const DynamicColor blue = DynamicColor::system(&SystemColors::blue);
    auto* stats = new SwatchedStats({{"CPU", "4.2 W", blue}, {"GPU", "1.0 W", blue}}, &host.host);
    host.show(stats, QSize(300, 100));
    // Collects what each row speaks, its name and value joined by a comma. Only direct children
    // are taken, as the widgets inside a row are not rows themselves.
    const auto spoken = [&] {
        std::vector<std::string> out;
        for (const QWidget* row : stats->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            out.push_back(row->accessibleName().toStdString());
        }
        return out;
    };
    // Taken before the first change, so that an update with the same number of rows and the same
    // swatches can be shown to reuse each widget.
    const auto widgets = stats->findChildren<QWidget*>();

    stats->setRows({{"CPU", "6.0 W", blue}, {"GPU", "1.0 W", blue}});
    EXPECT_EQ(stats->findChildren<QWidget*>(), widgets) << "texts change, widgets stay";
    EXPECT_EQ(spoken(), (std::vector<std::string>{"CPU, 6.0 W", "GPU, 1.0 W"}));

    struct Case {
        const char* name;
        std::vector<StatBlocks::Item> rows;
        std::vector<std::string> spoken;
        int swatches;
    };
    // The cases run in order on one widget, each starting from the rows the one before left
    // behind: two rows grow to three, the middle one loses its swatch, and then all go.
    const std::vector<Case> cases{
        {"a row more",
         {{"CPU", "6.0 W", blue}, {"GPU", "1.0 W", blue}, {"ANE", "0.1 W", blue}},
         {"CPU, 6.0 W", "GPU, 1.0 W", "ANE, 0.1 W"},
         3},
        {"a swatch lost",
         {{"CPU", "6.0 W", blue}, {"GPU", "1.0 W", std::nullopt}, {"ANE", "0.1 W", blue}},
         {"CPU, 6.0 W", "GPU, 1.0 W", "ANE, 0.1 W"},
         2},
        {"no rows", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stats->setRows(c.rows);
        // No events are processed after setRows(), so rows that are dropped have to leave the list
        // of children at once; a deferred deletion alone would leave them to be counted here.
        EXPECT_EQ(spoken(), c.spoken);
        // This search goes through all levels, since swatches sit inside the rows.
        EXPECT_EQ(static_cast<int>(stats->findChildren<LegendSwatch*>().size()), c.swatches);
    }
}

TEST(PageViewsTests, NarrowHeroRowsPutTheKeyFiguresBelow) {
    // The same two heroes and three key figures are laid out at both widths, so only the width can
    // decide whether the row is wide.
    for (int width : {900, 320}) {
        SCOPED_TRACE(width);
        PageHost host;
        ModulePage::Content content;
        content.summary.title = "CPU";
        content.summary.hero = DisplayValue::fromFraction(0.4f);
        content.heroes =
            std::vector<HeroItem>{{std::string("Total"), DisplayValue::fromFraction(0.4f), {}},
                                  {std::string("Busiest"), DisplayValue::fromFraction(0.9f), {}}};
        content.kpis = {{"User", "31%", std::nullopt},
                        {"System", "11%", std::nullopt},
                        {"Load", "3.42", std::nullopt}};
        auto* page = new ModulePage(std::move(content), nullptr, &host.host);
        host.show(page, QSize(width, 600));
        EXPECT_EQ(page->heroRow()->isWide(), width == 900);
    }
}

TEST(PageViewsTests, SpokenSummaries) {
    // Each kind of core is averaged by itself: with one core of each, 0.5 and 0.25 are spoken as
    // 50 and 25 percent.
    HeatStrip strip({0.5f, 0.25f}, std::vector{CoreKind::performance, CoreKind::efficiency},
                    Theme::Metric::cpu);
    EXPECT_EQ(strip.accessibleName(), "Per-core load");
    EXPECT_EQ(strip.accessibleDescription(),
              "1 performance core, average 50 percent; 1 efficiency core, average 25 percent");
    PressureIndicator pressure(std::nullopt);
    EXPECT_EQ(pressure.accessibleName(), "Memory pressure");
    EXPECT_EQ(pressure.accessibleDescription(), "Unknown");
    // With an empty title the value text serves as the name and the description stays empty, so
    // 42% is not spoken twice.
    RingGauge untitled(std::nullopt, DynamicColor::fixed({0, 0, 1, 1}), "42%", "", 8);
    EXPECT_EQ(untitled.accessibleName(), "42%");
    EXPECT_EQ(untitled.accessibleDescription(), "");
}

// Counts the paints a widget gets, and the region they cover.
class PaintCounter final : public QObject {
public:
    // Qt drops an event filter when the filtering object is destroyed, so a counter on the stack
    // may go before its widget.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // The cast relies on the type check above. Regions add up over all paints and are not
            // cleared with the count, so a test that reads them should use a fresh counter.
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // Returning false passes the event on, so the widget still paints as usual.
        return false;
    }
};

// A page shows its heat strip again whenever any of its states refreshes
// (the top processes, the clusters); loads that did not change draw nothing,
// as each paint of the cells wakes the painter's helper threads.
TEST(PageViewsTests, AHeatStripDrawsOnlyWhenTheLoadsChange) {
    const std::vector<CoreKind> kinds{CoreKind::performance, CoreKind::efficiency};
    HeatStrip strip({0.5f, 0.25f}, kinds, Theme::Metric::cpu);
    strip.resize(240, 72);
    strip.show();
    // Delivers the first paints of the newly shown strip before the counter exists, so they do not
    // add to the first step.
    QApplication::processEvents();
    PaintCounter counter(strip);

    struct Step {
        const char* what;
        std::vector<float> values;
        std::optional<std::vector<CoreKind>> kinds;
        int paints;
    };
    // Each step is compared with the loads the previous one set, so the order matters: the third
    // repeats the second and draws nothing. Forgetting the kinds counts as a change even with
    // equal loads.
    const Step steps[] = {
        {"the same loads", {0.5f, 0.25f}, kinds, 0},
        {"a core's load changed", {0.5f, 0.75f}, kinds, 1},
        {"the same loads again", {0.5f, 0.75f}, kinds, 0},
        {"the kinds forgotten", {0.5f, 0.75f}, std::nullopt, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        counter.paints = 0;
        strip.setValues(step.values, step.kinds);
        // Widgets usually ask for a repaint that Qt delivers later from the event queue, so the
        // count is only meaningful after this call.
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, step.paints);
    }
    EXPECT_EQ(strip.accessibleDescription().toStdString(),
              HeatStripLayout::spokenSummary({0.5f, 0.75f}, std::nullopt));
}

// A new reading draws again only the cells whose load changed, from the
// bottom to the taller fill: a paint as tall as the strip costs the painter's
// helper threads a wakeup each, and idle cores change only their foot.
TEST(PageViewsTests, AHeatStripDrawsOnlyTheCellsWhoseLoadChanged) {
    HeatStrip strip({0.1f, 0.1f, 0.1f, 0.1f}, std::nullopt, Theme::Metric::cpu);
    // Four cells and three gaps fill the width exactly, 4 × 10 + 3 × 3 = 49, so the cell edges
    // fall on whole pixels.
    strip.resize(49, 40);  // cells 10 wide, 3 apart
    strip.show();
    QApplication::processEvents();
    PaintCounter counter(strip);
    strip.setValues({0.1f, 0.25f, 0.1f, 0.1f}, std::nullopt);
    QApplication::processEvents();
    ASSERT_EQ(counter.paints, 1);
    // The second cell's columns and its fill's 10 points at the bottom, with
    // a pixel round them for the antialiased edge, within the strip.
    EXPECT_EQ(counter.painted.boundingRect(), QRect(12, 29, 12, 11));
}

// The pressure indicator and the ring gauge are shown again at every refresh
// of their page too: the same reading draws nothing, a new one draws once.
TEST(PageViewsTests, GaugesDrawOnlyWhenTheirReadingChanges) {
    PressureIndicator pressure(MemoryPressure::normal);
    const auto blue = DynamicColor::fixed({0, 0, 1, 1});
    RingGauge ring(0.4f, blue, "40%", "Used", 8);
    struct Step {
        const char* what;
        std::function<void()> show;
        QWidget* widget;
        int paints;
    };
    // The steps build on each other. The fuller ring sets 0.5 and 50%, so that the last step
    // differs from it in colour alone, and the equal colour is a separately built object, which
    // shows that colours are compared by value.
    const Step steps[] = {
        {"the same pressure", [&] { pressure.setPressure(MemoryPressure::normal); }, &pressure, 0},
        {"a new pressure", [&] { pressure.setPressure(MemoryPressure::warning); }, &pressure, 1},
        {"no pressure known", [&] { pressure.setPressure(std::nullopt); }, &pressure, 1},
        {"the same ring", [&] { ring.setContent(0.4f, blue, "40%", "Used"); }, &ring, 0},
        {"the same ring in an equal colour",
         [&] {
             ring.setContent(0.4f, DynamicColor::fixed({0, 0, 1, 1}), "40%", "Used");
         },
         &ring, 0},
        {"a fuller ring", [&] { ring.setContent(0.5f, blue, "50%", "Used"); }, &ring, 1},
        {"another colour",
         [&] {
             ring.setContent(0.5f, DynamicColor::fixed({1, 0, 0, 1}), "50%", "Used");
         },
         &ring, 1},
    };
    // The casts give both pointers one type, without which the braced list could not be looped
    // over.
    for (QWidget* widget : {static_cast<QWidget*>(&pressure), static_cast<QWidget*>(&ring)}) {
        widget->resize(120, 72);
        widget->show();
    }
    QApplication::processEvents();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A new counter per step starts from zero and stops filtering at the end of the loop body,
        // so the counters do not pile up on one widget.
        PaintCounter counter(*step.widget);
        step.show();
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, step.paints);
    }
    EXPECT_EQ(pressure.accessibleDescription(), "Unknown");
}

TEST(PageViewsTests, InlineNoticeButtonNeedsTitleAndAction) {
    // A title with an empty function gives no button at all, so a click without effect is never
    // offered.
    EXPECT_EQ(InlineNotice("Paused", "pause.circle", std::string("Resume"), {}).button(), nullptr);
    int runs = 0;
    InlineNotice notice("Paused", "pause.circle", std::string("Resume"), [&] { ++runs; });
    ASSERT_NE(notice.button(), nullptr);
    // click() runs the connected action before it returns, so the count can be checked without
    // processing events.
    notice.button()->click();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace quillmere
