#pragma once

#include <memory>
#include <optional>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/DesktopWindowHost.h"
#include "App/Desktop/OverviewTiles.h"
#include "App/Foundation/UserDefaults.h"
#include "App/Models/ModuleModels.h"
#include "Platform/Executor.h"
#include "Platform/Logger.h"

namespace quillmere {

// Owns the app's one desktop window and the session behind it. The window is
// made on the first show and kept; a session lives exactly while the window
// is open. The controller keeps the title on the selected section, counts the
// window in the app's taskbar presence while open, tells the session whether
// the window can be seen, and tears the session down when it closes.
//
//   auto windows = DesktopWindowController::create(services, overview, models, hasBattery,
//                                                  defaults, main, factory);
//   windows->show(DesktopSection::cpu);
//   windows->togglePalette(false);
//
// Main thread only.
class DesktopWindowController : public DesktopWindowEvents,
                                public std::enable_shared_from_this<DesktopWindowController> {
    struct PassKey {};

public:
    static const DesktopWindowSpec windowSpec;

    static std::shared_ptr<DesktopWindowController> create(
        std::shared_ptr<DesktopServices> services, std::shared_ptr<OverviewTiles> overview,
        ModuleModels models, bool hasBattery, std::shared_ptr<UserDefaults> defaults,
        std::shared_ptr<const Executor> main, std::shared_ptr<DesktopWindowFactory> factory,
        DesktopSession::Environment sessionEnvironment = DesktopSession::Environment());

    DesktopWindowController(PassKey, std::shared_ptr<DesktopServices> services,
                            std::shared_ptr<OverviewTiles> overview, ModuleModels models,
                            bool hasBattery, std::shared_ptr<UserDefaults> defaults,
                            std::shared_ptr<const Executor> main,
                            std::shared_ptr<DesktopWindowFactory> factory,
                            DesktopSession::Environment sessionEnvironment);
    DesktopWindowController(const DesktopWindowController&) = delete;
    DesktopWindowController& operator=(const DesktopWindowController&) = delete;

    // Opens the window (making it and a session as needed) on `section`, or
    // on the current selection when none is given, and brings it to front.
    void show(std::optional<DesktopSection> section = std::nullopt);
    // Shows the window, then opens the palette, or closes it when open.
    void togglePalette(bool includeDebug);
    // Sets the window title for `section`, when the window exists.
    void retitle(DesktopSection section);
    // Tells the session whether the window can be seen now.
    void updateVisibility();
    // From the start of a quit until the window closes: the window samples
    // nothing, whatever it shows meanwhile.
    void stopSampling();

    void windowVisibilityChanged() override { updateVisibility(); }
    void windowWillClose() override;

    // None before the first show.
    DesktopWindowHost* window() const { return window_.get(); }
    // Present exactly while the window is open.
    const std::shared_ptr<DesktopSession>& session() const { return session_; }

private:
    void checkMain() const;

    std::shared_ptr<DesktopServices> services_;
    std::shared_ptr<OverviewTiles> overview_;
    ModuleModels models_;
    bool hasBattery_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<const Executor> main_;
    std::shared_ptr<DesktopWindowFactory> factory_;
    DesktopSession::Environment sessionEnvironment_;
    std::unique_ptr<DesktopWindowHost> window_;
    std::shared_ptr<DesktopSession> session_;
    bool samplingStopped_ = false;
    Logger logger_;
};

}  // namespace quillmere
