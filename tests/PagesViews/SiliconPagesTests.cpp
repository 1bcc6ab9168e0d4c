/*
 * Checks which cards, heroes, meters, notices and texts the power, sensors and GPU pages show for
 * each kind of state. Most tests build a page from a fixture with makePage, hand it to Rendered,
 * and then search its widget tree by accessible names and text. Tables of cases cover feeds that
 * are present, missing or not yet read. The last test instead sends new states through updatePage
 * and compares widget pointers, to tell a refresh in place from a rebuild.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/CardRow.h"
#include "App/Desktop/Qt/HeroRow.h"
#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/MeterRow.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Pages/Qt/FanList.h"
#include "App/Pages/Qt/GPUPage.h"
#include "App/Pages/Qt/PowerPage.h"
#include "App/Pages/Qt/SensorsPage.h"
#include "App/Pages/Qt/StackedBar.h"
#include "App/Pages/Qt/TemperatureTable.h"
#include "App/Pages/Qt/ThermalStatePill.h"
#include "App/Pages/SiliconPageContent.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/Qt/Typography.h"
#include "tests/PagesViews/SiliconPageFixtures.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

// The placeholder shown for a missing figure, taken from DisplayValue so that the expectations
// follow it.
const std::string dash(DisplayValue::placeholderText);

// A page laid out in a host of the window's usual size.
struct Rendered {
    // The host owns the page once it is in the layout; the pointer below only refers to it and
    // stays null until show() is called.
    std::unique_ptr<QWidget> host;
    ModulePage* page = nullptr;

    explicit Rendered(int width = 1000, int height = 1000) : host(std::make_unique<QWidget>()) {
        host->resize(width, height);
        new QVBoxLayout(host.get());
    }
    // Must run before any of the queries below, since they go through the page pointer.
    void show(ModulePage* made) {
        page = made;
        host->layout()->addWidget(page);
        // Set before show(), so the page is laid out as if visible without a window appearing.
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->show();
        // Forces the layout now, so widths can be read without running the event loop.
        host->layout()->activate();
    }

    std::vector<std::string> cards() const {
        std::vector<std::string> out;
        for (auto* card : page->findChildren<PageCard*>()) {
            // Asks whether the card would be visible if the page were, so cards that the page has
            // hidden are left out.
            if (card->isVisibleTo(page)) {
                out.push_back(card->accessibleName().toStdString());
            }
        }
        return out;
    }
    bool hasCard(const std::string& title) const {
        const auto all = cards();
        return std::find(all.begin(), all.end(), title) != all.end();
    }
    PageCard* card(const std::string& title) const {
        for (auto* card : page->findChildren<PageCard*>()) {
            if (card->isVisibleTo(page) && card->accessibleName().toStdString() == title) {
                return card;
            }
        }
        // Null when no visible card has this title. Callers either assert on it or pass it only
        // where the card must exist, as meters() and contains() need a real widget.
        return nullptr;
    }
    // Text lines, footnotes and spoken names of every element inside `root`.
    static std::vector<std::string> textsIn(const QWidget* root) {
        // Hidden widgets are not filtered out here. A text expected to be absent must therefore be
        // gone from the tree, not merely out of sight.
        std::vector<std::string> out;
        for (auto* line : root->findChildren<TextLine*>()) {
            out.push_back(line->text());
        }
        for (auto* label : root->findChildren<QLabel*>()) {
            out.push_back(label->text().toStdString());
        }
        // The spoken names are how a whole row such as "Cycles, 212" can be found as one string.
        // An element may turn up both by text and by name; duplicates do no harm to a search.
        for (auto* widget : root->findChildren<QWidget*>()) {
            if (!widget->accessibleName().isEmpty()) {
                out.push_back(widget->accessibleName().toStdString());
            }
        }
        return out;
    }
    static bool contains(const QWidget* root, const std::string& text) {
        const auto all = textsIn(root);
        // Compares whole strings, so "Active, 21%" does not match a longer text that contains it.
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool has(const std::string& text) const { return contains(page, text); }
    std::vector<std::string> meters(const QWidget* root) const {
        std::vector<std::string> out;
        for (auto* meter : root->findChildren<MeterRow*>()) {
            // Visibility is measured against the page even when the root is a single card, so a
            // meter inside a hidden card is skipped too.
            if (!meter->isVisibleTo(page))
                continue;
            // Joins name and description, giving for example "Fan 1: 3940 rpm, max 6550 rpm".
            out.push_back(meter->accessibleName().toStdString() + ": " +
                          meter->accessibleDescription().toStdString());
        }
        return out;
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (auto* notice : page->findChildren<UnavailableNotice*>()) {
            if (notice->isVisibleTo(page))
                out.push_back(notice->accessibleName().toStdString());
        }
        return out;
    }
};

// MARK: - Power

TEST(PowerPageTests, CardsAndHeroesFollowTheBatteryAndTheFeeds) {
    // These two states each lose one feed and gain its reason, while the other feed stays intact.
    // That shows whether one failure spills over into the other's card.
    PowerPageState batteryGone = fixtures::laptopPower();
    batteryGone.battery.battery.reset();
    batteryGone.battery.unavailableReason = "Battery charge unavailable";
    PowerPageState powerGone = fixtures::laptopPower();
    powerGone.power.sample.reset();
    powerGone.power.unavailableReason = "Power readings are not available on this computer";

    // An empty heroes list marks the page that has nothing but an explanation; the loop checks it
    // separately and skips the rest.
    struct Case {
        const char* label;
        PowerPageState state;
        bool hasBattery;
        std::string title;
        bool cardRow;
        bool chart;
        std::vector<std::string> heroes;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"laptop",
         fixtures::laptopPower(),
         true,
         "Battery & Power",
         true,
         true,
         {"Power, 11.6 W, System power", "Battery, 73%, 4:14 remaining"},
         {}},
        {"desktop: the Power card alone",
         fixtures::desktopPower(),
         false,
         "Power",
         false,
         true,
         {"Power, 38.4 W, Chip power"},
         {}},
        {"battery unreadable: its card says why, no Battery hero",
         batteryGone,
         true,
         "Battery & Power",
         true,
         true,
         {"Power, 11.6 W, System power"},
         {"Battery charge unavailable"}},
        {"power feed gone: the reason in its card, the battery stays",
         powerGone,
         true,
         "Battery & Power",
         true,
         false,
         {"Power, " + dash, "Battery, 73%, 4:14 remaining"},
         {"Power readings are not available on this computer"}},
        {"this machine: nothing to show but why",
         fixtures::virtualMachinePower(),
         false,
         "Power",
         false,
         false,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rendered r;
        // A chart is passed in every case, even without a power sample. The check on chartCard()
        // below therefore tests that the page itself leaves it out.
        r.show(PowerPage::makePage(c.state, c.hasBattery,
                                   fixtures::powerChart(c.state, Theme::ChartPalette::standard), 1,
                                   r.host.get()));
        EXPECT_TRUE(r.has(c.title));
        if (c.heroes.empty()) {
            // The page says why it has nothing, with no empty hero or card.
            EXPECT_EQ(r.page->heroRow(), nullptr);
            EXPECT_FALSE(r.hasCard("Power"));
            // The page wraps the feed's reason in a longer text, so the expected string is made by
            // the same function.
            EXPECT_TRUE(r.has(SiliconPageContent::powerUnavailableText(
                "Power readings are not available on this computer")));
            continue;
        }
        // An assertion rather than an expectation, as the hero row is searched next. A failure
        // here ends the test, including the cases still to come.
        ASSERT_NE(r.page->heroRow(), nullptr) << "the reason never replaces the page";
        for (const auto& hero : c.heroes) {
            EXPECT_TRUE(Rendered::contains(r.page->heroRow(), hero)) << hero;
        }
        // A battery that cannot be read must have no hero at all, not one with a placeholder.
        EXPECT_FALSE(Rendered::contains(r.page->heroRow(), "Battery, –"));
        // The row that puts two cards side by side exists only with a battery; the desktop's
        // single card stands without one.
        EXPECT_EQ(r.page->findChildren<CardRow*>().size(), c.cardRow ? 1u : 0u);
        EXPECT_TRUE(r.hasCard("Power"));
        EXPECT_EQ(r.hasCard("Battery"), c.hasBattery);
        EXPECT_EQ(r.page->chartCard() != nullptr, c.chart);
        // Compares the complete list, so an extra notice fails as well as a missing one.
        EXPECT_EQ(r.notices(), c.reasons);
    }
}

TEST(PowerPageTests, PowerCardHoldsTheBreakdownFiguresAndNote) {
    PowerPageState state = fixtures::laptopPower();
    // The laptop fixture has no note, so one is added to check that it reaches the card.
    state.power.sample->note = "Per-cluster and memory power are not available on this system.";
    Rendered r;
    r.show(PowerPage::makePage(
        state, true, fixtures::powerChart(state, Theme::ChartPalette::standard), 1, r.host.get()));
    testing::saveScreenshot(testing::renderWidget(*r.host), "power-page-laptop");
    PageCard* power = r.card("Power");
    ASSERT_NE(power, nullptr);
    auto bars = power->findChildren<StackedBar*>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->accessibleName(), "Power breakdown");
    // The rest of the system is the total minus the four parts: 11.6 - (4.82 + 1.37 + 0.12 + 0.64)
    // = 4.65 W, expected as 4.6. The chip's 6.95 W is expected as 7.0, so the two rounded figures
    // still add up to 11.6.
    EXPECT_EQ(bars[0]->accessibleDescription().toStdString(),
              "CPU 4.8 W, GPU 1.4 W, Neural Engine 0.1 W, Memory 0.6 W, Rest of System 4.6 W");
    // The cluster figures round from 4.05 and 0.77. The system total and the chip's sum are rows
    // in the card but not segments of the bar.
    for (const char* row : {"System, 11.6 W", "Chip, 7.0 W", "CPU, 4.8 W", "Rest of System, 4.6 W",
                            "Performance Clusters, 4.1 W", "Efficiency Cluster, 0.8 W"}) {
        EXPECT_TRUE(Rendered::contains(power, row)) << row;
    }
    EXPECT_TRUE(Rendered::contains(power, *state.power.sample->note));
    PageCard* battery = r.card("Battery");
    ASSERT_NE(battery, nullptr);
    EXPECT_TRUE(Rendered::contains(battery, "Battery charge"));
    EXPECT_TRUE(Rendered::contains(battery, "On Battery"));
    EXPECT_TRUE(Rendered::contains(battery, "Cycles, 212"));
}

TEST(PowerPageTests, ABreakdownOfZerosDrawsNoSegment) {
    // Zero is a reading, unlike an unset figure: the bar must exist, with nothing drawn in it.
    PowerSample zeros;
    zeros.cpu = 0;
    zeros.gpu = 0;
    zeros.system = 0;
    PowerPageState state;
    state.power.sample = zeros;
    Rendered r;
    r.show(PowerPage::makePage(
        state, false, fixtures::powerChart(state, Theme::ChartPalette::standard), 1, r.host.get()));
    auto bars = r.page->findChildren<StackedBar*>();
    ASSERT_EQ(bars.size(), 1u);
    // Makes sure the bar has been given room. In a bar with no width, segments of width 0 would
    // prove nothing.
    ASSERT_GT(bars[0]->width(), 0);
    for (double width : bars[0]->segmentWidths()) {
        EXPECT_EQ(width, 0);
    }
    // Without any figure there is no bar at all.
    PowerPageState empty;
    // The sample is present but its figures are unset, which is different from the zeros above.
    empty.power.sample = PowerSample{};
    Rendered none;
    none.show(PowerPage::makePage(empty, false, std::nullopt, 1, none.host.get()));
    EXPECT_TRUE(none.page->findChildren<StackedBar*>().empty());
}

// MARK: - Sensors

TEST(SensorsPageTests, CardsShowWhatEachFeedHolds) {
    // Removes the sensor sample but keeps the thermal one; the next state does the reverse.
    SensorsPageState noSensors = fixtures::laptopSensors();
    noSensors.sensors.sample.reset();
    noSensors.sensors.unavailableReason =
        "Temperature and fan sensors are not available on this computer";
    SensorsPageState noThermal = fixtures::laptopSensors();
    noThermal.thermal.sample.reset();
    noThermal.thermal.unavailableReason = "Thermal state is not available on this computer";
    // Neither samples nor reasons are set, as before the first reading. The cards must then stay,
    // with placeholders and no notice, whereas a state with a reason for both feeds loses them.
    SensorsPageState nothingYet;

    struct Case {
        const char* label;
        SensorsPageState state;
        bool cards;
        bool chart;
        std::vector<std::string> reasons;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"laptop",
         fixtures::laptopSensors(),
         true,
         true,
         {},
         {"Thermal state", "Thermal Pressure, Moderate", "Throttling, No"}},
        {"sensors gone, thermal known",
         noSensors,
         true,
         false,
         {"Temperature and fan sensors are not available on this computer"},
         {dash, "Thermal Pressure, Moderate"}},
        {"thermal gone",
         noThermal,
         true,
         true,
         {"Thermal state is not available on this computer"},
         {"Fan 1"}},
        {"nothing read yet", nothingYet, true, false, {}, {"No temperature sensors", dash}},
        {"this machine: only the header and the reason",
         fixtures::virtualMachineSensors(),
         false,
         false,
         {"Temperature and fan sensors are not available on this computer"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rendered r;
        // Here too a chart is always supplied, and the page must drop it when there is no sensor
        // sample.
        r.show(SensorsPage::makePage(c.state,
                                     fixtures::sensorsChart(c.state, Theme::ChartPalette::standard),
                                     1, r.host.get()));
        EXPECT_EQ(r.hasCard("Temperatures"), c.cards);
        EXPECT_EQ(r.hasCard("Fans"), c.cards);
        EXPECT_EQ(r.hasCard("Thermal"), c.cards);
        EXPECT_EQ(r.page->chartCard() != nullptr, c.chart);
        // On the virtual machine both feeds have a reason, yet only the one for the sensors is
        // expected as a notice.
        EXPECT_EQ(r.notices(), c.reasons);
        for (const auto& text : c.texts) {
            EXPECT_TRUE(r.has(text)) << text;
        }
    }
}

TEST(SensorsPageTests, TemperaturesFansAndFootnote) {
    Rendered r;
    const SensorsPageState intel = fixtures::intelSensors();
    r.show(SensorsPage::makePage(
        intel, fixtures::sensorsChart(intel, Theme::ChartPalette::standard), 1, r.host.get()));
    testing::saveScreenshot(testing::renderWidget(*r.host), "sensors-page-intel");
    // An x86 machine's sensors are its drivers' own labelled sensors: the
    // package sensor is the CPU package, and no reference data was used that
    // could be unverified.
    EXPECT_EQ(r.meters(r.card("Temperatures")),
              (std::vector<std::string>{"CPU Package temperature: hottest 64°C, average 58°C",
                                        "Storage temperature: hottest 37°C, average 37°C"}));
    // The chip is unverified in this state, but without a profile the note would have nothing to
    // refer to.
    EXPECT_FALSE(r.has(std::string(SiliconPageContent::unverifiedChipNote)));
    // One stopped fan without limits: labelled "Fan", no detail.
    EXPECT_EQ(r.meters(r.card("Fans")), (std::vector<std::string>{"Fan: 0 rpm"}));

    Rendered verified;
    const SensorsPageState laptop = fixtures::laptopSensors();
    // Built without a chart, since only the texts and meters matter here.
    verified.show(SensorsPage::makePage(laptop, std::nullopt, 1, verified.host.get()));
    EXPECT_FALSE(verified.has(std::string(SiliconPageContent::unverifiedChipNote)));
    EXPECT_TRUE(verified.has("SoC Die")) << "a chip profile's SoC die keeps its name";

    // A chip profile whose map is not checked on this model: the note.
    Rendered unverified;
    SensorsPageState unchecked = fixtures::laptopSensors();
    // The only change from the verified laptop, so the note that appears must come from this flag.
    unchecked.sensors.sample->isVerifiedChip = false;
    unverified.show(SensorsPage::makePage(unchecked, std::nullopt, 1, unverified.host.get()));
    // Spelled out in full instead of using the constant, which pins the wording that the user
    // reads.
    EXPECT_TRUE(unverified.has(
        "Sensor locations for this chip come from reference data that Quillmere has not verified "
        "on this model."));
    EXPECT_EQ(verified.meters(verified.card("Fans")),
              (std::vector<std::string>{"Fan 1: 3940 rpm, max 6550 rpm",
                                        "Fan 2: 3810 rpm, max 6550 rpm"}));
}

TEST(SensorsPageTests, TemperatureColumnsFollowTheWidth) {
    struct Case {
        double width;
        int columns;
    };
    // The widths sit on both sides of each boundary: 503 still gives one column and 504 two, 767
    // still two and 768 three.
    for (const Case& c : {Case{200, 1}, Case{503, 1}, Case{504, 2}, Case{767, 2}, Case{768, 3}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(TemperatureTable::columnsFor(c.width), c.columns);
    }
    QWidget host;
    auto* table = new TemperatureTable(
        SiliconPageContent::temperatureMeters(fixtures::laptopSensors().sensors.sample),
        DynamicColor::fixed({0, 0, 0, 1}), &host);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    // Qt delivers resize events at once only to visible widgets, so the host must be shown before
    // the table is resized.
    host.show();
    // The table is in no layout, so its width is exactly what is set here. 900 is past 768 and
    // gives three columns; 400 below is under 504 and gives one, which shows that the count also
    // goes down again.
    table->resize(900, 200);
    EXPECT_EQ(table->columns(), 3);
    table->resize(400, 200);
    EXPECT_EQ(table->columns(), 1);
}

TEST(SensorsPageTests, ThermalPillTintsAnAlert) {
    struct Case {
        const char* label;
        std::optional<ThermalStatus> thermal;
        std::string spoken;
        bool tinted;
    };
    // Throttling takes over the text even though the level is serious. A missing status reads
    // "Unknown" and counts as no alert.
    const Case cases[] = {
        {"throttling", ThermalStatus{ThermalLevel::serious, std::nullopt, true, 90.0}, "Throttling",
         true},
        {"nominal", ThermalStatus{ThermalLevel::nominal, ThermalPressure::nominal, false, {}},
         "Nominal", false},
        {"unknown", std::nullopt, "Unknown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ThermalStatePill pill(c.thermal);
        EXPECT_EQ(pill.accessibleName(), "Thermal state");
        EXPECT_EQ(pill.accessibleDescription().toStdString(), c.spoken);
        // The pill carries a level only when it is tinted, so the presence of the value is what is
        // compared.
        EXPECT_EQ(pill.pill().level.has_value(), c.tinted);
        // The symbol takes room only with an alert.
        const int textWidth = QFontMetrics(Theme::Typography::title())
                                  .horizontalAdvance(QString::fromStdString(pill.pill().text));
        EXPECT_EQ(pill.sizeHint().width() > textWidth + 8, c.tinted);
    }
}

// MARK: - GPU

TEST(GPUPageTests, CardsFollowTheKindOfSample) {
    GPUPageState noSample;
    GPUPageState noted = fixtures::laptopGPU();
    // Sets both a note on the sample and a reason on the feed. The sample is still there, so its
    // note must be shown and the reason ignored.
    noted.power.sample->note = "CPU and Neural Engine power are not available on this system.";
    noted.power.unavailableReason = "stale reason";
    struct Case {
        const char* label;
        GPUPageState state;
        bool cards;
        std::vector<std::string> meters;
        std::vector<std::string> texts;
        std::vector<std::string> absent;
    };
    // The figure shown by a meter must not be repeated as a row, hence the absent "Active, 21%"
    // and "Utilization, 42%". The laptop's "Power, 0.1 W" is the Neural Engine's 0.12 W. Memory is
    // counted in units of 1024³ bytes although the text says GB: the fixture's 1.3 reads "1.30
    // GB", where decimal units would give 1.40.
    const Case cases[] = {
        {"laptop",
         fixtures::laptopGPU(),
         true,
         {"GPU frequency: 1.02 GHz, of 1.40 GHz", "Neural Engine active: 21%"},
         {"Utilization, 46%", "Peak Frequency, 1.40 GHz", "Power, 0.1 W",
          "Active is the time the GPU was powered on; Utilization is how busy the GPU driver "
          "says it was."},
         {"This computer does not report Neural Engine activity.", "Active, 21%"}},
        {"amdgpu: the driver's utilization",
         fixtures::amdGPU(),
         true,
         {"GPU utilization: 42%", "Neural Engine active: " + dash},
         {"Memory in Use, 1.30 GB",
          "Frequency and thermal limiting are not available on this computer, so the GPU figure is "
          "the driver's utilization.",
          "This computer does not report Neural Engine activity."},
         {"Utilization, 42%", "Frequency, " + dash}},
        {"nothing read yet",
         noSample,
         true,
         {"GPU frequency: " + dash, "Neural Engine active: " + dash},
         {"Active, " + dash, "Thermal Limiting, " + dash,
          "This computer does not report Neural Engine activity."},
         {}},
        // i915 and xe: powered-on time, no frequency: one dash, not "– of –".
        {"Intel: no frequency at all",
         fixtures::intelGPU(),
         true,
         {"GPU frequency: " + dash, "Neural Engine active: " + dash},
         {"Active, 34%"},
         {"of " + dash}},
        {"a held power note wins over the reason",
         noted,
         true,
         {"GPU frequency: 1.02 GHz, of 1.40 GHz", "Neural Engine active: 21%"},
         {"CPU and Neural Engine power are not available on this system."},
         {"stale reason"}},
        {"this machine",
         fixtures::virtualMachineGPU(),
         false,
         {},
         {SiliconPageContent::gpuUnavailableText("GPU activity is not available on this computer")},
         {}},
        {"a driver whose idle counter stands still",
         fixtures::stillCounterGPU(),
         false,
         {},
         {SiliconPageContent::gpuUnavailableText(
             "GPU activity counters are not updating on this computer")},
         {SiliconPageContent::gpuUnavailableText(
             "GPU activity is not available on this computer")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rendered r;
        r.show(GPUPage::makePage(
            c.state, fixtures::gpuChart(c.state, Theme::ChartPalette::standard), 1, r.host.get()));
        EXPECT_EQ(r.hasCard("GPU"), c.cards);
        EXPECT_EQ(r.hasCard("Neural Engine"), c.cards);
        // Unlike the power and sensors pages, this one keeps its chart before the first reading;
        // it goes only when the cards go.
        EXPECT_EQ(r.page->chartCard() != nullptr, c.cards);
        // The order matters too: the GPU meter is expected ahead of the Neural Engine one.
        EXPECT_EQ(r.meters(r.page), c.meters);
        for (const auto& text : c.texts) {
            EXPECT_TRUE(r.has(text)) << text;
        }
        for (const auto& text : c.absent) {
            EXPECT_FALSE(r.has(text)) << text;
        }
    }
}

// MARK: - In place

TEST(SiliconPagesInPlaceTests, NewFiguresKeepTheWidgetsAndANewShapeRebuildsTheDetail) {
    // Power: the bar and battery ring stay; their figures follow.
    {
        // This state is changed step by step and sent to the same page, so each update builds on
        // the one before.
        PowerPageState state = fixtures::laptopPower();
        Rendered r;
        r.show(PowerPage::makePage(state, true, std::nullopt, 1, r.host.get()));
        // Kept for comparison: finding the same pointer after an update means that the bar was
        // refreshed, not replaced.
        StackedBar* bar = r.page->findChild<StackedBar*>();
        ASSERT_NE(bar, nullptr);
        state.power.sample->cpu = 6.0;
        state.battery.battery->charge = 0.5f;
        // The number passed last rises with each update of a page, from 1 in makePage to 2 and 3
        // here.
        PowerPage::updatePage(*r.page, state, true, std::nullopt, 2);
        EXPECT_EQ(r.page->findChild<StackedBar*>(), bar);
        EXPECT_NE(bar->accessibleDescription().indexOf("CPU 6.0 W"), -1);
        // The chip sum follows the new CPU figure: 6.0 + 1.37 + 0.12 + 0.64 = 8.13 W.
        EXPECT_TRUE(r.has("Chip, 8.1 W"));
        // Only the charge was changed, so the remaining time stays as it was.
        EXPECT_TRUE(Rendered::contains(r.page->heroRow(), "Battery, 50%, 4:14 remaining"));
        // The feed fails: the Power card says why, the battery stays.
        state.power.sample.reset();
        state.power.unavailableReason = "Power readings are not available on this computer";
        PowerPage::updatePage(*r.page, state, true, std::nullopt, 3);
        EXPECT_EQ(r.notices(),
                  (std::vector<std::string>{"Power readings are not available on this computer"}));
        EXPECT_TRUE(r.hasCard("Battery"));
    }
    // Sensors: the meters stay and move; a fan that appears rebuilds the list.
    {
        SensorsPageState state = fixtures::laptopSensors();
        Rendered r;
        r.show(SensorsPage::makePage(state, std::nullopt, 1, r.host.get()));
        auto* table = r.page->findChild<TemperatureTable*>();
        ASSERT_NE(table, nullptr);
        // Changes the maximum alone. The average stays at 71.4, so the first row must read 95 and
        // 71.
        state.sensors.sample->temperatures[0].maximum = 95;
        state.thermal.sample->isThrottling = true;
        SensorsPage::updatePage(*r.page, state, std::nullopt, 2);
        EXPECT_EQ(r.page->findChild<TemperatureTable*>(), table);
        EXPECT_EQ(table->rows()[0]->accessibleDescription().toStdString(),
                  "hottest 95°C, average 71°C");
        // Throttling now replaces the serious level as the pill's text.
        EXPECT_EQ(r.page->findChild<ThermalStatePill*>()->pill().text, "Throttling");
        // A third fan needs a row that does not exist yet, so new values in the old rows would not
        // be enough.
        state.sensors.sample->fans.push_back({2, 1000, 1200, 6550});
        SensorsPage::updatePage(*r.page, state, std::nullopt, 3);
        EXPECT_EQ(r.meters(r.card("Fans")).size(), 3u);
        // Both feeds gone: only the reason under the header.
        SensorsPage::updatePage(*r.page, fixtures::virtualMachineSensors(), std::nullopt, 4);
        EXPECT_FALSE(r.hasCard("Temperatures"));
        EXPECT_EQ(r.page->heroRow(), nullptr);
    }
    // GPU: the meters stay; falling back to the driver's figure rebuilds.
    {
        GPUPageState state = fixtures::laptopGPU();
        Rendered r;
        // Made once and passed to all the updates below, so the chart stays the same while the
        // figures change.
        const ChartSpec chart = fixtures::gpuChart(state, Theme::ChartPalette::standard);
        r.show(GPUPage::makePage(state, chart, 1, r.host.get()));
        MeterRow* first = r.page->findChildren<MeterRow*>().front();
        state.gpu.sample->frequencyMHz = 700;
        GPUPage::updatePage(*r.page, state, chart, 2);
        EXPECT_EQ(r.page->findChildren<MeterRow*>().front(), first);
        // Below 1000 MHz the figure stays in MHz, while the unchanged maximum of 1398 still reads
        // 1.40 GHz.
        EXPECT_EQ(first->accessibleDescription().toStdString(), "700 MHz, of 1.40 GHz");
        // The kind of meter changes from frequency to utilization here. The old pointer is not
        // used after this call, because a rebuild may have deleted its widget; the meters are
        // looked up afresh.
        GPUPage::updatePage(*r.page, fixtures::amdGPU(), chart, 3);
        EXPECT_EQ(r.meters(r.card("GPU")), (std::vector<std::string>{"GPU utilization: 42%"}));
    }
}

}  // namespace
}  // namespace quillmere
