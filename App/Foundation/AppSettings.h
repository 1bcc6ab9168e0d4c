#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/UserDefaults.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"
#include "Insights/AlertRule.h"

namespace quillmere {

// The app's own settings: eleven choices of the user, read from the settings
// store once when made and written through on every assignment. One instance
// lives for the whole process; the shell hands it to the services that need
// it. A change made to the store by anything else while the app runs is seen
// at the next launch only.
//
// Each property has its own observers (observe): an assignment that changes
// the value tells them, an equal one is silent but still written to the store.
// Values the store holds that are absent or unusable read as the defaults
// below, without a message, and the store is left as it was.
//
// Main thread only.
class AppSettings {
public:
    enum class Property {
        showInDock,
        density,
        chartPalette,
        historyEnabled,
        historyProcesses,
        insightsInBackground,
        insightNotifications,
        alertRules,
        endpointEnabled,
        endpointPort,
        welcomeShown,
    };

    struct Keys {
        static constexpr std::string_view showInDock = "app.showInDock";
        static constexpr std::string_view density = "app.density";
        static constexpr std::string_view chartPalette = "app.chartPalette";
        static constexpr std::string_view historyEnabled = "history.enabled";
        static constexpr std::string_view historyProcesses = "history.processes";
        static constexpr std::string_view insightsInBackground = "insights.background";
        static constexpr std::string_view insightNotifications = "insights.notifications";
        static constexpr std::string_view alertRules = "insights.rules";
        static constexpr std::string_view endpointEnabled = "integration.endpoint";
        static constexpr std::string_view endpointPort = "integration.endpointPort";
        static constexpr std::string_view welcomeShown = "app.welcomeShown";
    };

    // The port when none usable is stored; a stored port is used only from
    // 1024 to 65535.
    static constexpr std::uint16_t defaultEndpointPort = 9273;

    // Reads every key once; writes nothing.
    explicit AppSettings(std::shared_ptr<UserDefaults> defaults);
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Keep a Dock icon (a taskbar entry) while no window of the app is open.
    bool showInDock() const { return showInDock_.get(); }
    void setShowInDock(bool value);

    // Spacing of the desktop window's views.
    Theme::Density density() const { return density_.get(); }
    void setDensity(Theme::Density value);

    // Colours of the charts in the app, the menu bar and the widgets.
    Theme::ChartPalette chartPalette() const { return chartPalette_.get(); }
    void setChartPalette(Theme::ChartPalette value);

    // Record history; remember the top processes in it.
    bool historyEnabled() const { return historyEnabled_.get(); }
    void setHistoryEnabled(bool value);
    bool historyProcesses() const { return historyProcesses_.get(); }
    void setHistoryProcesses(bool value);

    // Analyse in the background; send insight notifications.
    bool insightsInBackground() const { return insightsInBackground_.get(); }
    void setInsightsInBackground(bool value);
    bool insightNotifications() const { return insightNotifications_.get(); }
    void setInsightNotifications(bool value);

    // The user's alert rules: one per kind, in the default order, as loaded;
    // exactly the list last assigned afterwards.
    const std::vector<AlertRule>& alertRules() const { return alertRules_.get(); }
    void setAlertRules(std::vector<AlertRule> value);

    // Run the loopback metrics endpoint, and its port. Any port may be
    // assigned and is stored as it is; the next launch reads one below 1024 as
    // the default.
    bool endpointEnabled() const { return endpointEnabled_.get(); }
    void setEndpointEnabled(bool value);
    std::uint16_t endpointPort() const { return endpointPort_.get(); }
    void setEndpointPort(std::uint16_t value);

    // The welcome window has been shown once.
    bool welcomeShown() const { return welcomeShown_.get(); }
    void setWelcomeShown(bool value);

    // The store this model was made with; it never changes.
    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

    // Registers a handler for changes of one property.
    ObserverToken observe(Property property, WeakObserver observer);
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

    // The stored rule list made whole: for each default rule in order, the
    // first stored rule of its kind, else the default. Stored data that does
    // not decode (malformed, a missing key, a wrong type, an unknown kind)
    // counts as no stored rule at all.
    static std::vector<AlertRule> loadAlertRules(const UserDefaults& defaults);

private:
    // Encodes the rules and stores them; a list that cannot be encoded (a
    // number JSON cannot hold) is not stored.
    void saveAlertRules();

    std::shared_ptr<UserDefaults> defaults_;
    ObservableValue<bool> showInDock_;
    ObservableValue<Theme::Density> density_;
    ObservableValue<Theme::ChartPalette> chartPalette_;
    ObservableValue<bool> historyEnabled_;
    ObservableValue<bool> historyProcesses_;
    ObservableValue<bool> insightsInBackground_;
    ObservableValue<bool> insightNotifications_;
    ObservableValue<std::vector<AlertRule>> alertRules_;
    ObservableValue<bool> endpointEnabled_;
    ObservableValue<std::uint16_t> endpointPort_;
    ObservableValue<bool> welcomeShown_;
};

}  // namespace quillmere
