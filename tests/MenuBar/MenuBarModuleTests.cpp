/*
 * Pins the fixed facts of each menu bar module: its raw value, title, symbol, styles, and the
 * texts and symbols its renderer is sized for. Each table row is compared with what the lookup
 * functions return, so changing a module means changing its row here too. The last test covers the
 * one symbol that depends on live data, the battery's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/MenuBarModule.h"

namespace quillmere {
namespace {

using Styles = std::vector<ItemStyle>;
using Strings = std::vector<std::string>;

TEST(MenuBarModuleTests, EachModulesFacts) {
    struct Case {
        MenuBarModule module;
        std::string_view raw, title, symbol;
        // Compared as a sequence, so the order of the styles matters as well as which ones are
        // present.
        Styles supported;
        ItemStyle defaultStyle;
    };
    const Case cases[] = {
        {MenuBarModule::cpu, "cpu", "CPU", "cpu",
         {ItemStyle::glyphValue, ItemStyle::sparkline, ItemStyle::tinyBar, ItemStyle::miniPie},
         ItemStyle::glyphValue},
        {MenuBarModule::memory, "memory", "Memory", "memorychip",
         {ItemStyle::glyphValue, ItemStyle::sparkline, ItemStyle::tinyBar, ItemStyle::miniPie},
         ItemStyle::glyphValue},
        {MenuBarModule::network, "network", "Network", "network",
         {ItemStyle::twoLine, ItemStyle::glyphValue, ItemStyle::sparkline}, ItemStyle::twoLine},
        {MenuBarModule::battery, "battery", "Battery", "battery.100percent",
         {ItemStyle::glyphValue, ItemStyle::tinyBar, ItemStyle::miniPie}, ItemStyle::glyphValue},
        {MenuBarModule::sensors, "sensors", "Sensors", "thermometer.medium",
         {ItemStyle::twoLine, ItemStyle::glyphValue}, ItemStyle::twoLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raw));
        EXPECT_EQ(rawValue(c.module), c.raw);
        EXPECT_EQ(menuBarModuleFromRawValue(c.raw), c.module);
        EXPECT_EQ(title(c.module), c.title);
        EXPECT_EQ(symbol(c.module), c.symbol);
        const auto supported = supportedStyles(c.module);
        EXPECT_EQ(Styles(supported.begin(), supported.end()), c.supported);
        EXPECT_EQ(defaultStyle(c.module), c.defaultStyle);
        // Going through all styles also checks the refusals, such as twoLine for the CPU.
        for (ItemStyle style : allItemStyles) {
            EXPECT_EQ(supports(c.module, style),
                      std::find(c.supported.begin(), c.supported.end(), style) !=
                          c.supported.end());
        }
    }
    // Raw values match by exact case: the CPU's title is not its raw value.
    EXPECT_EQ(menuBarModuleFromRawValue("CPU"), std::nullopt);
}

TEST(MenuBarModuleTests, RendererSpecsFixTheWidestTextsAndSymbols) {
    // Each of the five units appears twice, as a whole number and with two decimals. The network
    // spec uses the list in two places.
    const Strings rates = {"888 B/s",  "8.88 B/s",  "888 KB/s", "8.88 KB/s", "888 MB/s",
                           "8.88 MB/s", "888 GB/s", "8.88 GB/s", "888 TB/s",  "8.88 TB/s"};
    struct Case {
        MenuBarModule module;
        RendererSpec spec;
    };
    // Specs are compared whole, so the empty braces count too: an extra text or symbol fails the
    // test. The battery row lists the same six symbols that the next test expects from
    // batterySymbol, so a new symbol belongs in both.
    const Case cases[] = {
        {MenuBarModule::cpu, {{"100%"}, {"cpu"}, {}, {}, {}}},
        {MenuBarModule::memory, {{"100%"}, {"memorychip"}, {}, {}, {}}},
        {MenuBarModule::network, {rates, {"network"}, rates, {"↑", "↓"}, {}}},
        {MenuBarModule::battery,
         {{"100%"},
          {"battery.0percent", "battery.25percent", "battery.50percent", "battery.75percent",
           "battery.100percent", "battery.100percent.bolt"},
          {},
          {},
          {}}},
        {MenuBarModule::sensors,
         {{"188°C"}, {"thermometer.medium"}, {"8888 rpm"}, {}, {"thermometer.medium"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)));
        EXPECT_EQ(rendererSpec(c.module), c.spec);
    }
}

TEST(MenuBarModuleTests, BatterySymbolByChargeAndCharging) {
    struct Case {
        std::optional<float> charge;
        bool charging;
        std::string_view symbol;
    };
    // The steps change halfway between the symbols' charges, at 0.125, 0.375, 0.625 and 0.875, and
    // each bound belongs to the higher step: 0.1249 shows empty, 0.125 shows 25 percent. Floats
    // hold these bounds exactly, so the edge cases are not blurred by rounding. Charging is
    // decided first and wins even without a known charge; otherwise a missing or negative charge
    // shows as empty.
    const Case cases[] = {
        {0.1249f, false, "battery.0percent"},
        {0.125f, false, "battery.25percent"},
        {0.374f, false, "battery.25percent"},
        {0.375f, false, "battery.50percent"},
        {0.625f, false, "battery.75percent"},
        {0.875f, false, "battery.100percent"},
        {1.0f, false, "battery.100percent"},
        {0.0f, true, "battery.100percent.bolt"},
        {std::nullopt, true, "battery.100percent.bolt"},
        {std::nullopt, false, "battery.0percent"},
        {-0.5f, false, "battery.0percent"},
        {std::nanf(""), false, "battery.100percent"},  // compares false with every bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge ? std::to_string(*c.charge) : "none");
        // The charge alone does not name a case, since "none" occurs both with and without
        // charging.
        SCOPED_TRACE(c.charging);
        EXPECT_EQ(batterySymbol(c.charge, c.charging), c.symbol);
    }
}

}  // namespace
}  // namespace quillmere
