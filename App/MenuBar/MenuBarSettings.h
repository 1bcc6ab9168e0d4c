#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/UserDefaults.h"
#include "App/Foundation/WeakObserver.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/MenuBarModule.h"

namespace quillmere {

// The user's menu-bar choices: which module items are on, in which style, and
// whether the compact item is on. Registered defaults are the settings
// store's fallback (never written), so what the user stored wins and the
// battery default follows the machine at each launch. The store is read once,
// here; every change is written straight back.
//
// Keys: "menuBar.<module>.enabled" (bool), "menuBar.<module>.style" (a style's
// raw value), "menuBar.compact.enabled" (bool). A stored style that names no
// style, or one the module does not support, loads as the module's default
// and stays stored untouched until the user next picks a style.
//
// Main thread only.
class MenuBarSettings {
public:
    enum class Property { enabled, styles, compactEnabled };

    static constexpr std::string_view enabledSuffix = ".enabled";
    static constexpr std::string_view styleSuffix = ".style";
    static constexpr std::string_view compactEnabledKey = "menuBar.compact.enabled";

    MenuBarSettings(std::shared_ptr<UserDefaults> defaults, bool hasBattery);
    MenuBarSettings(const MenuBarSettings&) = delete;
    MenuBarSettings& operator=(const MenuBarSettings&) = delete;

    // "menuBar." + the module's raw value + the suffix.
    static std::string key(MenuBarModule module, std::string_view suffix);

    // Every module, after initialisation.
    const std::map<MenuBarModule, bool>& enabled() const { return enabled_.get(); }
    bool isEnabled(MenuBarModule module) const;
    // Every module, each with a style it supports.
    const std::map<MenuBarModule, ItemStyle>& styles() const { return styles_.get(); }
    ItemStyle style(MenuBarModule module) const;
    bool compactEnabled() const { return compactEnabled_.get(); }

    // Stores the choice (watchers told when it changed) and writes it.
    void setEnabled(bool enabled, MenuBarModule module);
    // A style the module does not support changes and writes nothing.
    void setStyle(ItemStyle style, MenuBarModule module);
    // Writes the value on every assignment; watchers are told only of a change.
    void setCompactEnabled(bool value);

    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

    ObserverToken observe(Property property, WeakObserver observer);
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

private:
    ObservableValue<std::map<MenuBarModule, bool>> enabled_{{}};
    ObservableValue<std::map<MenuBarModule, ItemStyle>> styles_{{}};
    ObservableValue<bool> compactEnabled_{false};
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace quillmere
