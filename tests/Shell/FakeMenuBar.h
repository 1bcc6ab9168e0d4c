/*
 * Gives tests a menu-bar controller that works on a real MenuBarSettings and leaves a readable
 * trace. The four setters each append a line to calls first; three of them then change the shared
 * settings, while setPaused keeps its flag in the fake itself. A test can therefore compare the
 * order of the requests with the state they led to.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarSettings.h"

namespace quillmere::testing {

// The menu-bar controller as the palette and the settings surfaces drive it:
// every change goes to the real settings, as the status bar controller's
// would, and is written in a journal of the calls.
class FakeMenuBar final : public MenuBarControlling {
public:
    FakeMenuBar(std::shared_ptr<MenuBarSettings> settings, bool hasBattery)
        : settings_(std::move(settings)), hasBattery_(hasBattery) {}

    std::vector<MenuBarModule> modules() const override {
        std::vector<MenuBarModule> out;
        for (MenuBarModule module : allMenuBarModules) {
            // Without a battery that one module is left out; the rest keep the order of
            // allMenuBarModules.
            if (module != MenuBarModule::battery || hasBattery_) {
                out.push_back(module);
            }
        }
        return out;
    }
    void setEnabled(bool enabled, MenuBarModule module) override {
        calls.push_back(std::string(enabled ? "show " : "hide ") + std::string(rawValue(module)));
        settings_->setEnabled(enabled, module);
    }
    void setStyle(ItemStyle style, MenuBarModule module) override {
        calls.push_back("style " + std::string(rawValue(module)) + " " +
                        std::string(rawValue(style)));
        settings_->setStyle(style, module);
    }
    void setCompactEnabled(bool enabled) override {
        calls.push_back(enabled ? "compact on" : "compact off");
        settings_->setCompactEnabled(enabled);
    }
    bool paused() const override { return paused_; }
    void setPaused(bool paused) override {
        // Written even if the state stays the same, so a repeated request shows as a second line.
        calls.push_back(paused ? "pause" : "resume");
        paused_ = paused;
    }
    MenuBarClipping& clipping() override { return clipping_; }
    StatusItemPresentation itemPresentation() const override { return presentation; }

    std::vector<std::string> calls;
    // Public so that a test can choose the answer; nothing in the class changes it.
    StatusItemPresentation presentation = StatusItemPresentation::wide;
    bool paused_ = false;

private:
    std::shared_ptr<MenuBarSettings> settings_;
    bool hasBattery_;
    MenuBarClipping clipping_;
};

}  // namespace quillmere::testing
