/*
 * Pins down the names and tables behind the desktop window: sections, dashboard tiles and silicon
 * feeds, with their raw values, titles, sidebar groups, shortcuts and JSON form. Raw values go out
 * through rawValue() and come back through a matching parser, which answers nullopt for text it
 * doesn't know; the JSON decoder throws instead. Several checks run over the complete lists of
 * cases, so a newly added case falls under them too.
 */
#include <gtest/gtest.h>

#include <string>
#include <nlohmann/json.hpp>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/DesktopSection.h"
#include "App/Desktop/SiliconFeed.h"
#include "Platform/CodingError.h"

namespace quillmere {
namespace {

TEST(DesktopSectionTests, RawValuesRoundTripAndNothingElseParses) {
    for (DesktopSection section : allDesktopSections) {
        SCOPED_TRACE(std::string(rawValue(section)));
        EXPECT_EQ(desktopSectionFromRawValue(rawValue(section)), section);
    }
    // Matching is exact in case and spaces. The last two are real names elsewhere, power of a
    // silicon feed and cores of a dashboard tile, but not of a section.
    for (std::string_view raw : {"Overview", "cpu ", "", " cpu", "CPU", "power", "cores"}) {
        SCOPED_TRACE(std::string(raw));
        EXPECT_EQ(desktopSectionFromRawValue(raw), std::nullopt);
    }
}

TEST(DesktopSectionTests, SidebarGroupsCoverEverySectionOnceInOrder) {
    const auto& groups = sidebarGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].title, std::nullopt);
    EXPECT_EQ(groups[1].title, "Modules");
    EXPECT_EQ(groups[2].title, "Activity");
    EXPECT_EQ(groups[3].title, std::nullopt);
    // Joined in display order and compared with the full list, so a section that is missing,
    // listed twice or out of place fails here.
    std::vector<DesktopSection> flattened;
    for (const auto& group : groups) {
        flattened.insert(flattened.end(), group.sections.begin(), group.sections.end());
    }
    EXPECT_EQ(flattened, std::vector<DesktopSection>(allDesktopSections.begin(),
                                                     allDesktopSections.end()));
}

TEST(DesktopSectionTests, NineShortcutsEndingWithProcesses) {
    const auto& shortcuts = shortcutSections();
    ASSERT_EQ(shortcuts.size(), 9u);
    EXPECT_EQ(shortcuts.front(), DesktopSection::overview);
    EXPECT_EQ(shortcuts.back(), DesktopSection::processes);
    for (DesktopSection unnumbered :
         {DesktopSection::history, DesktopSection::insights, DesktopSection::settings}) {
        EXPECT_EQ(std::find(shortcuts.begin(), shortcuts.end(), unnumbered), shortcuts.end());
    }
}

// The flag says whether the machine has a battery. Of the titles tried here, just the battery
// section's changes with it.
TEST(DesktopSectionTests, BatterySectionReadsPowerOnlyWhereTheMachineHasNoBattery) {
    EXPECT_EQ(title(DesktopSection::battery), "Battery & Power");
    EXPECT_EQ(displayTitle(DesktopSection::battery, true), "Battery & Power");
    EXPECT_EQ(displayTitle(DesktopSection::battery, false), "Power");
    EXPECT_EQ(displayTitle(DesktopSection::gpu, false), "GPU & Neural Engine");
    EXPECT_EQ(displayTitle(DesktopSection::insights, false), "Insights & Alerts");
}

TEST(DashboardModuleTests, TilesOpenTheirSectionInTheirHue) {
    struct Case {
        DashboardModule module;
        DesktopSection section;
        Theme::Metric hue;
        std::string_view title;
    };
    // The mapping isn't one to one: battery and power both open the battery section, cpu and cores
    // the cpu section. Insights and processes share the cpu hue, while the battery tile takes the
    // power one.
    const Case cases[] = {
        {DashboardModule::cpu, DesktopSection::cpu, Theme::Metric::cpu, "CPU"},
        {DashboardModule::memory, DesktopSection::memory, Theme::Metric::memory, "Memory"},
        {DashboardModule::network, DesktopSection::network, Theme::Metric::network, "Network"},
        {DashboardModule::battery, DesktopSection::battery, Theme::Metric::power, "Battery"},
        {DashboardModule::gpu, DesktopSection::gpu, Theme::Metric::gpu, "GPU"},
        {DashboardModule::sensors, DesktopSection::sensors, Theme::Metric::sensors, "Sensors"},
        {DashboardModule::power, DesktopSection::battery, Theme::Metric::power, "Power"},
        {DashboardModule::insights, DesktopSection::insights, Theme::Metric::cpu, "Insights"},
        {DashboardModule::processes, DesktopSection::processes, Theme::Metric::cpu,
         "Top Processes"},
        {DashboardModule::cores, DesktopSection::cpu, Theme::Metric::cpu, "Cores"},
        {DashboardModule::disk, DesktopSection::disk, Theme::Metric::disk, "Disk"},
    };
    // A new module without a row in the table stops the test here.
    ASSERT_EQ(std::size(cases), allDashboardModules.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)));
        EXPECT_EQ(section(c.module), c.section);
        EXPECT_EQ(metric(c.module), c.hue);
        EXPECT_EQ(title(c.module), c.title);
        EXPECT_EQ(dashboardModuleFromRawValue(rawValue(c.module)), c.module);
    }
}

TEST(DashboardModuleTests, CodesAsOneJSONString) {
    EXPECT_EQ(toJSON(DashboardModule::cores), nlohmann::json("cores"));
    EXPECT_EQ(dashboardModuleFromJSON(nlohmann::json::parse(R"("gpu")")), DashboardModule::gpu);
    // Each text is valid JSON, so parse() succeeds and the DecodingError comes from the decoder: a
    // name in the wrong case, a number, an object and null are all turned down.
    for (const char* bad : {R"("GPU")", "4", R"({"module":"gpu"})", "null", R"("")"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(dashboardModuleFromJSON(nlohmann::json::parse(bad)), DecodingError);
    }
}

TEST(SiliconFeedTests, RawValuesAreCaseNames) {
    std::vector<std::string_view> raws;
    for (SiliconFeed feed : allSiliconFeeds) {
        raws.push_back(rawValue(feed));
        EXPECT_EQ(siliconFeedFromRawValue(rawValue(feed)), feed);
    }
    // Compared as a list, so the order of allSiliconFeeds is fixed along with the names.
    EXPECT_EQ(raws, (std::vector<std::string_view>{"clusters", "gpu", "power", "thermal",
                                                    "sensors"}));
    EXPECT_EQ(siliconFeedFromRawValue("Sensors"), std::nullopt);
}

}  // namespace
}  // namespace quillmere
