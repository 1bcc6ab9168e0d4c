#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Models/MenuBarModule.h"
#include "App/Shell/LaunchAtLoginModel.h"

namespace quillmere {

struct DesktopServices;

// What the welcome window shows beyond its fixed texts: how many of the
// app's tray items the panel hides, whether a screen has a camera notch,
// which module items are on, and the opt-in switches, each changed through
// the operation the rest of the app uses for it. Lives while the window
// shows its content; the window controller calls refresh after making the
// content and whenever the window comes back to the front.
//
// Made through create(); observe() tells the view after anything it shows
// changed. Main thread only.
class WelcomeModel : public std::enable_shared_from_this<WelcomeModel> {
    struct PassKey {};

public:
    // The free areas of a screen's top edge beside a camera housing, as far
    // as the screen reports them (left area's largest x, right area's
    // smallest x).
    struct ScreenAreas {
        std::optional<double> leftMaxX;
        std::optional<double> rightMinX;
    };

    using ReadClippedItems = std::function<int()>;
    using ReadScreens = std::function<std::vector<ScreenAreas>()>;

    // No screens reader: no screen reports such areas on this desktop.
    static std::shared_ptr<WelcomeModel> create(std::shared_ptr<DesktopServices> services,
                                                ReadClippedItems readClippedItems,
                                                ReadScreens readScreens = {});
    WelcomeModel(PassKey, std::shared_ptr<DesktopServices> services,
                 ReadClippedItems readClippedItems, ReadScreens readScreens);
    ~WelcomeModel();
    WelcomeModel(const WelcomeModel&) = delete;
    WelcomeModel& operator=(const WelcomeModel&) = delete;

    // Re-reads the hidden items, the notch and the login item.
    void refresh();

    int clippedItems() const { return clippedItems_.get(); }
    bool hasNotch() const { return hasNotch_.get(); }
    // Whether any screen has both areas with the left one ending before the
    // right one begins.
    static bool anyScreenHasNotch(const std::vector<ScreenAreas>& screens);

    // The module items that are on, in menu-bar order.
    std::vector<MenuBarModule> enabledModules() const;
    std::string clippedMessage() const;
    // Some item is hidden and the compact item is off: the notice warns.
    bool offersCompactItem() const;
    bool compactEnabled() const;
    bool hasMenuBar() const;
    void setCompactEnabled(bool on);

    // --- The opt-in switches. ---
    bool hasHistory() const;
    bool recordHistory() const;
    void setRecordHistory(bool on);
    // Usable while history records or process names are kept, so it can
    // always be turned off.
    bool canRememberProcesses() const;
    bool rememberProcesses() const;
    void setRememberProcesses(bool on);
    bool hasInsights() const;
    bool analyzeInBackground() const;
    void setAnalyzeInBackground(bool on);
    bool sendNotifications() const;
    void setSendNotifications(bool on);

    LaunchAtLoginModel& launchAtLogin() { return launchAtLogin_; }
    const LaunchAtLoginModel& launchAtLogin() const { return launchAtLogin_; }
    const std::shared_ptr<DesktopServices>& services() const { return services_; }

    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observers_.add(owner, std::move(handle));
    }

private:
    void startObserving();

    std::shared_ptr<DesktopServices> services_;
    ReadClippedItems readClippedItems_;
    ReadScreens readScreens_;
    LaunchAtLoginModel launchAtLogin_;
    ObservableValue<int> clippedItems_{0};
    ObservableValue<bool> hasNotch_{false};
    Observers observers_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
