/*
 * Keeps the menu-bar choices in observable values and mirrors them to the settings store. The
 * constructor registers the defaults, then loads each choice once; from then on the getters answer
 * from memory. Each setter updates the observable value first and writes the store second.
 */
#include "App/MenuBar/MenuBarSettings.h"

namespace quillmere {

namespace {

// Sensors are off until the user turns them on, and the battery is on only where the machine has
// one.
bool enabledByDefault(MenuBarModule module, bool hasBattery) {
    switch (module) {
        case MenuBarModule::cpu:
        case MenuBarModule::memory:
        case MenuBarModule::network:
            return true;
        case MenuBarModule::battery:
            return hasBattery;
        case MenuBarModule::sensors:
            break;
    }
    return false;
}

// The stored style when it names one the module supports, else the default.
ItemStyle loadedStyle(const UserDefaults& defaults, MenuBarModule module) {
    const auto stored = defaults.string(MenuBarSettings::key(module, MenuBarSettings::styleSuffix));
    if (stored) {
        // Both checks are needed: the text may name no style at all, or name a real style that
        // this module does not offer.
        if (const auto style = itemStyleFromRawValue(*stored); style && supports(module, *style)) {
            return *style;
        }
    }
    return defaultStyle(module);
}

}  // namespace

MenuBarSettings::MenuBarSettings(std::shared_ptr<UserDefaults> defaults, bool hasBattery)
    : defaults_(std::move(defaults)) {
    std::map<std::string, UserDefaults::Value, std::less<>> registered;
    registered.emplace(std::string(compactEnabledKey), false);
    for (MenuBarModule module : allMenuBarModules) {
        registered.emplace(key(module, enabledSuffix), enabledByDefault(module, hasBattery));
        registered.emplace(key(module, styleSuffix), std::string(rawValue(defaultStyle(module))));
    }
    // Registration has to come before the first read below, so that a key the user never stored
    // reads as its default.
    defaults_->registerDefaults(registered);

    compactEnabled_.set(defaults_->boolean(compactEnabledKey));
    std::map<MenuBarModule, bool> enabled;
    std::map<MenuBarModule, ItemStyle> styles;
    for (MenuBarModule module : allMenuBarModules) {
        enabled[module] = defaults_->boolean(key(module, enabledSuffix));
        styles[module] = loadedStyle(*defaults_, module);
    }
    // The maps are filled completely before they are set, so they hold an entry for every module
    // from here on.
    enabled_.set(std::move(enabled));
    styles_.set(std::move(styles));
}

std::string MenuBarSettings::key(MenuBarModule module, std::string_view suffix) {
    std::string result = "menuBar.";
    result += rawValue(module);
    result += suffix;
    return result;
}

// A module missing from the map counts as off.
bool MenuBarSettings::isEnabled(MenuBarModule module) const {
    const auto it = enabled_.get().find(module);
    return it != enabled_.get().end() && it->second;
}

ItemStyle MenuBarSettings::style(MenuBarModule module) const {
    const auto it = styles_.get().find(module);
    return it != styles_.get().end() ? it->second : defaultStyle(module);
}

void MenuBarSettings::setEnabled(bool enabled, MenuBarModule module) {
    // The change is made on a copy, so that set() receives a whole new map to compare with the old
    // one and can stay silent when they are equal.
    auto updated = enabled_.get();
    updated[module] = enabled;
    enabled_.set(std::move(updated));
    defaults_->setBoolean(key(module, enabledSuffix), enabled);
}

void MenuBarSettings::setStyle(ItemStyle style, MenuBarModule module) {
    // Together with the check in loadedStyle() this keeps the rule that the map holds only styles
    // their module supports.
    if (!supports(module, style)) {
        return;
    }
    auto updated = styles_.get();
    updated[module] = style;
    // Watchers are told here, before the store is written, so they should read the new style from
    // this object and not from the store.
    styles_.set(std::move(updated));
    defaults_->setString(key(module, styleSuffix), std::string(rawValue(style)));
}

void MenuBarSettings::setCompactEnabled(bool value) {
    compactEnabled_.set(value);
    defaults_->setBoolean(compactEnabledKey, value);
}

ObserverToken MenuBarSettings::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::enabled:
            return enabled_.observe(std::move(observer));
        case Property::styles:
            return styles_.observe(std::move(observer));
        // This case leaves the switch to share the final return, which gives the function a result
        // on every path.
        case Property::compactEnabled:
            break;
    }
    return compactEnabled_.observe(std::move(observer));
}

}  // namespace quillmere
