/*
 * Answers fixed questions about each menu-bar module: stored name, title, symbol, allowed and
 * default styles, and the renderer's texts and symbols. Names and specs are found by using the
 * enum value as an array index, so table order and enum order must stay the same. The style lists
 * and specs have static storage, so the spans and references handed out stay valid. batterySymbol
 * is the one lookup that depends on a reading.
 */
#include "App/Models/MenuBarModule.h"

#include <algorithm>
#include <string>

#include "Core/DisplayValue.h"

namespace quillmere {

namespace {

struct ModuleRow {
    MenuBarModule module;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Rows stand in enum order: network has the value 2 and so takes the third row. A new module needs
// its row at the matching place, here and in the array inside rendererSpec.
constexpr std::array<ModuleRow, 5> moduleRows{{
    {MenuBarModule::cpu, "cpu", "CPU", "cpu"},
    {MenuBarModule::memory, "memory", "Memory", "memorychip"},
    {MenuBarModule::network, "network", "Network", "network"},
    {MenuBarModule::battery, "battery", "Battery", "battery.100percent"},
    {MenuBarModule::sensors, "sensors", "Sensors", "thermometer.medium"},
}};

constexpr std::array cpuStyles{ItemStyle::glyphValue, ItemStyle::sparkline, ItemStyle::tinyBar,
                               ItemStyle::miniPie};
constexpr std::array networkStyles{ItemStyle::twoLine, ItemStyle::glyphValue,
                                   ItemStyle::sparkline};
constexpr std::array batteryStyles{ItemStyle::glyphValue, ItemStyle::tinyBar, ItemStyle::miniPie};
constexpr std::array sensorsStyles{ItemStyle::twoLine, ItemStyle::glyphValue};

// The index is not range-checked, so module must be one of the five enumerators.
const ModuleRow& rowOf(MenuBarModule module) {
    return moduleRows[static_cast<std::size_t>(module)];
}

std::vector<std::string> strings(std::initializer_list<std::string_view> texts) {
    return {texts.begin(), texts.end()};
}

RendererSpec makeSpec(MenuBarModule module) {
    const std::string percent(DisplayValue::widestPercentText);
    switch (module) {
        case MenuBarModule::cpu:
        case MenuBarModule::memory:
            return {{percent}, {std::string(symbol(module))}, {}, {}, {}};
        case MenuBarModule::network: {
            const auto& rates = DisplayValue::widestByteRateTexts();
            std::vector<std::string> widest(rates.begin(), rates.end());
            return {widest, {"network"}, widest, strings({"↑", "↓"}), {}};
        }
        case MenuBarModule::battery:
            // All six symbols are listed, since batterySymbol may pick a different one as the
            // charge changes.
            return {{percent}, {batterySymbols.begin(), batterySymbols.end()}, {}, {}, {}};
        case MenuBarModule::sensors:
            return {{"188°C"}, {"thermometer.medium"}, {"8888 rpm"}, {}, {"thermometer.medium"}};
    }
    return {};
}

}  // namespace

std::string_view rawValue(MenuBarModule module) {
    return rowOf(module).raw;
}

std::optional<MenuBarModule> menuBarModuleFromRawValue(std::string_view raw) {
    // Matching is exact and case-sensitive: "cpu" is found, while the title "CPU" gives no module.
    for (const ModuleRow& row : moduleRows) {
        if (row.raw == raw) {
            return row.module;
        }
    }
    return std::nullopt;
}

std::string_view title(MenuBarModule module) {
    return rowOf(module).title;
}

std::string_view symbol(MenuBarModule module) {
    return rowOf(module).symbol;
}

std::span<const ItemStyle> supportedStyles(MenuBarModule module) {
    switch (module) {
        case MenuBarModule::cpu:
        case MenuBarModule::memory:
            return cpuStyles;
        case MenuBarModule::network:
            return networkStyles;
        case MenuBarModule::battery:
            return batteryStyles;
        case MenuBarModule::sensors:
            return sensorsStyles;
    }
    return {};
}

bool supports(MenuBarModule module, ItemStyle style) {
    const auto styles = supportedStyles(module);
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

// Each default is also the first entry of the module's list in supportedStyles, so supports
// accepts it; keep that true when changing either.
ItemStyle defaultStyle(MenuBarModule module) {
    switch (module) {
        case MenuBarModule::network:
        case MenuBarModule::sensors:
            return ItemStyle::twoLine;
        default:
            return ItemStyle::glyphValue;
    }
}

const RendererSpec& rendererSpec(MenuBarModule module) {
    // Built on the first call and then kept, so later calls create no strings.
    static const std::array<RendererSpec, 5> specs{
        makeSpec(MenuBarModule::cpu), makeSpec(MenuBarModule::memory),
        makeSpec(MenuBarModule::network), makeSpec(MenuBarModule::battery),
        makeSpec(MenuBarModule::sensors)};
    return specs[static_cast<std::size_t>(module)];
}

std::string_view batterySymbol(std::optional<float> charge, bool isCharging) {
    // Tested before the charge, so a charging battery with no known charge still shows the bolt.
    if (isCharging) {
        return batterySymbols[5];
    }
    if (!charge) {
        return batterySymbols[0];
    }
    const float c = *charge;
    // The bounds lie midway between the quarters and belong to the upper step: 0.37 gives
    // battery.25percent, 0.375 gives battery.50percent.
    if (c < 0.125f) {
        return batterySymbols[0];
    }
    if (c < 0.375f) {
        return batterySymbols[1];
    }
    if (c < 0.625f) {
        return batterySymbols[2];
    }
    if (c < 0.875f) {
        return batterySymbols[3];
    }
    return batterySymbols[4];
}

}  // namespace quillmere
