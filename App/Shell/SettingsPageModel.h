#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/MenuBarModule.h"
#include "App/Shell/LaunchAtLoginModel.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"

namespace quillmere {

class HistoryState;
struct DesktopServices;

// What the settings page shows and does, without the widgets: which sections
// exist, the rows of each with their texts and enabled states, and every
// change, which goes through the same operation the rest of the app uses for
// it (the history controller, the endpoint, the menu bar controller, the
// login item), so a change made here has the same effects as one made
// elsewhere and a change made elsewhere shows here.
//
// The page has no Dock toggle: a taskbar entry with no window open has no
// counterpart on this desktop, so "app.showInDock" keeps its stored value.
//
// Made through create(); observe() tells the view after anything it shows
// changed. Main thread only.
class SettingsPageModel : public std::enable_shared_from_this<SettingsPageModel> {
    struct PassKey {};

public:
    enum class Section { general, menuBar, history, endpoint, updates, appearance };

    struct ModuleRow {
        MenuBarModule module;
        std::string title;
        ItemStyle style;
        // The item is on.
        bool enabled = false;
        // The compact item is off; otherwise the whole row is disabled.
        bool rowEnabled = true;
        // The preview's opacity: dimmed while the item is off.
        double previewOpacity = 1.0;
        // What the preview draws: the item as this panel shows it.
        StatusItemPresentation presentation = StatusItemPresentation::wide;
        // The style picker is usable only while the item is on.
        bool pickerEnabled = true;
        // The module's styles in picker order, with their titles.
        std::vector<std::pair<ItemStyle, std::string>> styleOptions;
        // Names of the picker and the switch, whose labels are not drawn.
        std::string pickerName;
        std::string switchName;

        friend bool operator==(const ModuleRow&, const ModuleRow&) = default;
    };

    struct Notice {
        std::string text;
        std::optional<std::string> actionTitle;

        friend bool operator==(const Notice&, const Notice&) = default;
    };

    static std::shared_ptr<SettingsPageModel> create(std::shared_ptr<DesktopServices> services);
    SettingsPageModel(PassKey, std::shared_ptr<DesktopServices> services);
    ~SettingsPageModel();
    SettingsPageModel(const SettingsPageModel&) = delete;
    SettingsPageModel& operator=(const SettingsPageModel&) = delete;

    static std::string_view title(Section section);
    // In page order; History, Metrics Endpoint and Updates only with their
    // service.
    std::vector<Section> sections() const;

    // Each time the page is shown: the login status and the size of the
    // stored history are read again.
    void refreshOnAppear();

    const std::shared_ptr<DesktopServices>& services() const { return services_; }
    LaunchAtLoginModel& launchAtLogin() { return launchAtLogin_; }
    const LaunchAtLoginModel& launchAtLogin() const { return launchAtLogin_; }

    // --- General. ---
    bool launchAtLoginOn() const { return launchAtLogin_.isEnabled(); }
    void setLaunchAtLogin(bool on) { launchAtLogin_.setEnabled(on); }
    bool showsApprovalRow() const;

    // --- Menu Bar. ---
    // Only while the menu bar reports hidden items.
    std::optional<Notice> clippingNotice() const;
    void useCompactItem();
    // One per module the menu bar can show; none without the menu bar.
    std::vector<ModuleRow> moduleRows() const;
    bool compactEnabled() const;
    void setCompactEnabled(bool on);
    void setModuleEnabled(MenuBarModule module, bool on);
    void setModuleStyle(MenuBarModule module, ItemStyle style);

    // --- History. ---
    bool recordHistory() const;
    void setRecordHistory(bool on);
    bool rememberProcesses() const;
    void setRememberProcesses(bool on);
    // The fixed line for a state that keeps history from being saved.
    static std::optional<std::string> historyStateText(const HistoryState& state);
    std::optional<std::string> historyStateText() const;
    std::int64_t historySize() const { return historySize_; }
    // "Zero KB" for nothing, else the size in decimal units.
    static std::string storedSizeText(std::int64_t bytes);
    bool canDeleteHistory() const { return historySize_ > 0; }
    // Whether the confirmation is up; only with a history controller.
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool value);

    // --- Metrics endpoint. ---
    bool serveMetrics() const;
    void setServeMetrics(bool on);
    std::uint16_t port() const;
    // A typed port: below 1024 or unchanged stores nothing; above 65535 is
    // stored as 65535; a running listener moves to the new port, and an
    // endpoint switched on that failed tries it.
    void applyPort(long long typed);
    // Return on the Port field: applyPort, and when the typed port is then the
    // stored one, an endpoint switched on whose start failed tries it again,
    // so a port freed by another program can be taken without typing a
    // different one first.
    void submitPort(long long typed);
    // "http://127.0.0.1:<port>/metrics" while the endpoint listens.
    std::optional<std::string> address() const;
    std::optional<std::string> endpointError() const;

    // --- Updates. ---
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);
    // "Quillmere 2.1 is available." once a check found 2.1.
    std::optional<std::string> availableText() const;
    std::string checkButtonTitle() const;
    bool canCheck() const;
    void checkForUpdates();

    // --- Appearance. ---
    Theme::Density density() const;
    void setDensity(Theme::Density density);
    Theme::ChartPalette chartPalette() const;
    void setChartPalette(Theme::ChartPalette palette);

    ObserverToken observe(WeakObserver observer) { return observers_.add(std::move(observer)); }
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observers_.add(owner, std::move(handle));
    }

private:
    void startObserving();
    void readHistorySize();

    std::shared_ptr<DesktopServices> services_;
    LaunchAtLoginModel launchAtLogin_;
    std::int64_t historySize_ = 0;
    bool confirmDelete_ = false;
    Observers observers_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
