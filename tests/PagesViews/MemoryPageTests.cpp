/*
 * Checks the Memory page as a user meets it: the tests build it from laptop fixture inputs, then
 * ask a probe which texts, cards and widgets it presents. render() puts a page in a host widget,
 * while laptop() and withoutUsage() supply the two input states, with and without a memory
 * reading. One test goes on to send new inputs to the same page and expects it to be updated, not
 * rebuilt. The expected figures come from the shared fixture, so a change there must be matched
 * here.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/MainChartCard.h"
#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PressureIndicator.h"
#include "App/Pages/ModuleChartSpecs.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "App/SharedViews/Qt/MemoryBarView.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "tests/PagesViews/ModulePageFixtures.h"
#include "tests/PagesViews/PageProbe.h"

namespace quillmere {
namespace {

using testing::PageProbe;

// host owns page through Qt's parent link, so page is valid only while host lives. Returning a
// Rendered moves the owning pointer, not the widget, so page still points at the same object.
struct Rendered {
    std::unique_ptr<QWidget> host;
    ModulePage* page = nullptr;
    PageProbe probe() const { return {page}; }
    const LiveChart::Settings& chart() const {
        return page->chartCard()->chart()->chart()->settings();
    }
};

Rendered render(const MemoryPage::Inputs& inputs) {
    Rendered r;
    r.host = std::make_unique<QWidget>();
    r.host->resize(1000, 1100);
    auto* layout = new QVBoxLayout(r.host.get());
    r.page = MemoryPage::makePage(inputs, r.host.get());
    layout->addWidget(r.page);
    return r;
}

MemoryPage::Inputs laptop() { return fixtures::laptopMemory(Theme::ChartPalette::standard); }

MemoryPage::Inputs withoutUsage() {
    MemoryPage::Inputs inputs = laptop();
    inputs.memory.usage.reset();
    // The spec must be built again after the reset: the one from laptop() was made with a known
    // total and labels its values in bytes, while one made without usage labels them in percent.
    inputs.chart = modelChartSpec(DashboardModule::memory, fixtures::laptopModels().models,
                                  inputs.memory, false, Theme::ChartPalette::standard);
    return inputs;
}

TEST(MemoryPageTests, FiguresAreBytesAndPlaceholdersWithoutUsage) {
    struct Case {
        const char* label;
        MemoryPage::Inputs inputs;
        std::vector<std::string> spoken;
        std::string pressure;
        // Stands for the state of the whole Breakdown card: true expects the bar and its legend,
        // false expects a dash instead.
        bool breakdownBar;
    };
    const Case cases[] = {
        {"a laptop",
         laptop(),
         {"Pressure, Normal", "App, 6.20 GB", "Compressed, 640 MB", "Swap Used, 341 MB",
          "Swap Size, 8.00 GB"},
         "Normal",
         true},
        {"no usage",
         withoutUsage(),
         {"Pressure, \u2013", "App, \u2013", "Compressed, \u2013", "Swap Used, \u2013",
          "Swap Size, \u2013"},
         "Unknown",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Rendered r = render(c.inputs);
        for (const auto& text : c.spoken) {
            EXPECT_TRUE(r.probe().says(text)) << text;
        }
        for (const char* card : {"Breakdown", "Pressure", "Top Processes"}) {
            EXPECT_TRUE(r.probe().hasCard(card)) << card;
        }
        const auto indicators = r.probe().shown<PressureIndicator>();
        ASSERT_EQ(indicators.size(), 1u);
        EXPECT_EQ(indicators[0]->accessibleDescription().toStdString(), c.pressure);
        EXPECT_EQ(r.probe().shown<MemoryBarView>().size(), c.breakdownBar ? 1u : 0u);
        EXPECT_EQ(r.probe().shown<StatBlocks>().size(), c.breakdownBar ? 2u : 1u)
            << "key figures, and the legend beside the bar";
        EXPECT_EQ(r.probe().hasText("\u2013"), !c.breakdownBar) << "the Breakdown card's dash";
    }
}

TEST(MemoryPageTests, TheLegendNamesEveryPartOfTheBar) {
    const Rendered r = render(laptop());
    for (const char* text :
         {"App, 6.20 GB", "Wired, 2.25 GB", "Compressed, 640 MB", "Cached, 4.00 GB", "Free, 2.93 GB"}) {
        EXPECT_TRUE(r.probe().says(text)) << text;
    }
}

// The chart plots used/total: its labels read as bytes of the total, and as
// percents while the total is unknown.
TEST(MemoryPageTests, ChartLabelsAreBytesOfTheTotal) {
    const Rendered withUsage = render(laptop());
    // Half of the fixture's 16 GiB total; the units step by 1024.
    EXPECT_EQ(withUsage.chart().format(0.5f), "8.00 GB");
    EXPECT_EQ(withUsage.chart().format(0), "0 B");
    EXPECT_TRUE(withUsage.chart().thresholds.empty());
    const Rendered noUsage = render(withoutUsage());
    EXPECT_EQ(noUsage.chart().format(0.5f), "50%");
}

TEST(MemoryPageTests, ANewRevisionUpdatesThePageInPlace) {
    Rendered r = render(laptop());
    // findChildren searches the whole tree, so equal lists later mean the same widget objects in
    // the same order.
    const auto before = r.page->findChildren<QWidget*>();
    MemoryPage::Inputs next = laptop();
    next.memory.usage->pressure = MemoryPressure::warning;
    next.memory.usage->swapUsed *= 3;
    next.revision = 2;
    MemoryPage::updatePage(*r.page, next);
    EXPECT_EQ(r.page->findChildren<QWidget*>(), before) << "no widget made or destroyed";
    EXPECT_TRUE(r.probe().says("Pressure, Warning"));
    EXPECT_EQ(r.probe().shown<PressureIndicator>()[0]->accessibleDescription(), "Warning");

    MemoryPage::updatePage(*r.page, withoutUsage());
    EXPECT_TRUE(r.probe().shown<MemoryBarView>().empty());
    // These inputs and the ones before them both carry revision 1, so the bar must come back
    // without the revision changing.
    MemoryPage::updatePage(*r.page, laptop());
    EXPECT_EQ(r.probe().shown<MemoryBarView>().size(), 1u);
}

}  // namespace
}  // namespace quillmere
