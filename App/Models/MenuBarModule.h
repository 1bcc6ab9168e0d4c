#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "App/Models/ItemStyle.h"
#include "App/Models/RendererSpec.h"

namespace quillmere {

// The modules that can have a menu-bar item, in the order every list of them
// is walked.
enum class MenuBarModule {
    cpu,
    memory,
    network,
    battery,
    sensors,
};

inline constexpr std::array<MenuBarModule, 5> allMenuBarModules{
    MenuBarModule::cpu, MenuBarModule::memory, MenuBarModule::network, MenuBarModule::battery,
    MenuBarModule::sensors};

// "cpu", "memory", ...: the case name, also the stored form.
std::string_view rawValue(MenuBarModule module);
std::optional<MenuBarModule> menuBarModuleFromRawValue(std::string_view raw);

// The name of the module's item and menu entries: "CPU", "Memory", ...
std::string_view title(MenuBarModule module);
// The symbol of the module's glyph-and-value content.
std::string_view symbol(MenuBarModule module);
// The styles the module allows, in the order pickers list them.
std::span<const ItemStyle> supportedStyles(MenuBarModule module);
bool supports(MenuBarModule module, ItemStyle style);
ItemStyle defaultStyle(MenuBarModule module);
const RendererSpec& rendererSpec(MenuBarModule module);

// The battery item's symbol: the bolt while charging, else the quarter the
// charge rounds to. No charge reads as empty; a charge that is not a number
// compares false with every bound and reads as full.
std::string_view batterySymbol(std::optional<float> charge, bool isCharging);

// Every symbol batterySymbol can return, emptiest first, the bolt last.
inline constexpr std::array<std::string_view, 6> batterySymbols{
    "battery.0percent",  "battery.25percent",  "battery.50percent",
    "battery.75percent", "battery.100percent", "battery.100percent.bolt"};

}  // namespace quillmere
