/*
 * Joins the services behind the settings page into one model that a view can read and watch.
 * Getters mostly ask the services afresh, while the stored size and the confirmation flag are kept
 * here. Setters hand the change to a controller, endpoint or settings object, and the
 * registrations made in startObserving() pass changes on to the page's observers. Apart from the
 * login item, a service may be absent; its getters then give a neutral answer and its setters do
 * nothing. Use create(), because the constructor alone registers nothing.
 */
#include "App/Shell/SettingsPageModel.h"

#include <algorithm>

#include "App/Desktop/DesktopServices.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/UpdateChecking.h"
#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "App/Recording/HistoryController.h"
#include "Core/DisplayValue.h"

namespace quillmere {

// Registration is a second step because shared_from_this() throws until a shared_ptr owns the
// object, which is not yet so inside the constructor.
std::shared_ptr<SettingsPageModel> SettingsPageModel::create(
    std::shared_ptr<DesktopServices> services) {
    auto model = std::make_shared<SettingsPageModel>(PassKey{}, std::move(services));
    model->startObserving();
    return model;
}

// launchAtLogin_ is built from services_, so services_ has to stay declared before it in the
// class; the parameter is already moved from by then. It must not be null.
SettingsPageModel::SettingsPageModel(PassKey, std::shared_ptr<DesktopServices> services)
    : services_(std::move(services)), launchAtLogin_(services_->loginItem) {
    launchAtLogin_.refresh();
}

// The services are shared and can outlive the model, so the registrations are withdrawn while its
// members still exist.
SettingsPageModel::~SettingsPageModel() {
    for (auto& token : tokens_) {
        token.cancel();
    }
}

void SettingsPageModel::startObserving() {
    auto self = shared_from_this();
    // The callback gets the model as an argument and captures nothing, so it adds no owning
    // reference back to the model.
    auto changed = [](SettingsPageModel& model) { model.observers_.notify(); };
    tokens_.push_back(launchAtLogin_.status().observe(self, changed));
    tokens_.push_back(launchAtLogin_.errorMessage().observe(self, changed));
    if (const auto& settings = services_->appSettings) {
        using P = AppSettings::Property;
        // Only the listed properties are passed on: a setting newly shown on the page has to be
        // added here, or a change made elsewhere would leave the view stale.
        for (auto property : {P::historyEnabled, P::historyProcesses, P::endpointEnabled,
                              P::endpointPort, P::density, P::chartPalette}) {
            tokens_.push_back(settings->observe(property, self, changed));
        }
    }
    if (const auto& menuBarSettings = services_->menuBarSettings) {
        using P = MenuBarSettings::Property;
        for (auto property : {P::enabled, P::styles, P::compactEnabled}) {
            tokens_.push_back(menuBarSettings->observe(property, self, changed));
        }
    }
    // This runs once, from create(), so the menu bar has to exist before the model for its
    // clipping to be watched.
    if (auto menuBar = services_->menuBar.lock()) {
        tokens_.push_back(menuBar->clipping().observe(self, changed));
    }
    if (const auto& history = services_->history) {
        tokens_.push_back(history->stateValue().observe(self, changed));
        // A finished deletion (or any removal) raises the generation: the
        // stored size follows without another refresh.
        tokens_.push_back(history->generationValue().observe(self, [](SettingsPageModel& model) {
            model.readHistorySize();
            model.observers_.notify();
        }));
    }
    if (const auto& endpoint = services_->endpoint) {
        tokens_.push_back(endpoint->isListening().observe(self, changed));
        tokens_.push_back(endpoint->errorMessage().observe(self, changed));
    }
    if (const auto& updates = services_->updates) {
        tokens_.push_back(updates->observe(WeakObserver::of(self, changed)));
    }
}

std::string_view SettingsPageModel::title(Section section) {
    switch (section) {
        case Section::general: return "General";
        case Section::menuBar: return "Panel";
        case Section::history: return "History";
        case Section::endpoint: return "Metrics Endpoint";
        case Section::updates: return "Updates";
        case Section::appearance: return "Appearance";
    }
    // Reached only for a value outside the enumerators. With no default case, compilers can warn
    // when a new section lacks a title.
    return {};
}

std::vector<SettingsPageModel::Section> SettingsPageModel::sections() const {
    std::vector<Section> result{Section::general, Section::menuBar};
    if (services_->history) {
        result.push_back(Section::history);
    }
    if (services_->endpoint) {
        result.push_back(Section::endpoint);
    }
    if (services_->updates) {
        result.push_back(Section::updates);
    }
    result.push_back(Section::appearance);
    return result;
}

void SettingsPageModel::refreshOnAppear() {
    launchAtLogin_.refresh();
    readHistorySize();
    observers_.notify();
}

// Fills the cached number that historySize() and canDeleteHistory() return, so those are as recent
// as the last appearance or generation change. Without a history service it is 0, which also turns
// deletion off.
void SettingsPageModel::readHistorySize() {
    historySize_ = services_->history ? services_->history->location().totalSize() : 0;
}

bool SettingsPageModel::showsApprovalRow() const {
    return launchAtLogin_.status().get() == LoginItemStatus::requiresApproval;
}

// --- Menu Bar. ---

std::optional<SettingsPageModel::Notice> SettingsPageModel::clippingNotice() const {
    auto menuBar = services_->menuBar.lock();
    if (!menuBar) {
        return std::nullopt;
    }
    const ClippingState::Message message = menuBar->clipping().state().message();
    if (!message.text) {
        return std::nullopt;
    }
    Notice notice{*message.text, std::nullopt};
    if (message.offersCompactItem) {
        notice.actionTitle = "Use Compact Item";
    }
    return notice;
}

void SettingsPageModel::useCompactItem() { setCompactEnabled(true); }

std::vector<SettingsPageModel::ModuleRow> SettingsPageModel::moduleRows() const {
    std::vector<ModuleRow> rows;
    auto menuBar = services_->menuBar.lock();
    const auto& settings = services_->menuBarSettings;
    if (!menuBar || !settings) {
        return rows;
    }
    const bool compact = settings->compactEnabled();
    for (MenuBarModule module : menuBar->modules()) {
        // The first three fields are filled by position, so the field order of ModuleRow matters.
        // The quillmere:: prefix is needed because a plain title would find this class's own
        // title(Section) and look no further.
        ModuleRow row{module, std::string(quillmere::title(module)), settings->style(module)};
        row.enabled = settings->isEnabled(module);
        // Two separate conditions: with the compact item on, an enabled module has rowEnabled
        // false but keeps opacity 1.0 and pickerEnabled true; with it off, a disabled module has
        // rowEnabled true, opacity 0.4 and pickerEnabled false.
        row.rowEnabled = !compact;
        row.previewOpacity = row.enabled ? 1.0 : 0.4;
        row.presentation = menuBar->itemPresentation();
        row.pickerEnabled = row.enabled;
        for (ItemStyle style : supportedStyles(module)) {
            row.styleOptions.emplace_back(style, std::string(quillmere::title(style)));
        }
        row.pickerName = row.title + " style";
        row.switchName = "Show " + row.title;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool SettingsPageModel::compactEnabled() const {
    return services_->menuBarSettings && services_->menuBarSettings->compactEnabled();
}

// This and the two setters below go through the controller, while compactEnabled() and the rows
// read menuBarSettings. They send no notification themselves: the page hears of a change when an
// observed settings property reports it.
void SettingsPageModel::setCompactEnabled(bool on) {
    if (auto menuBar = services_->menuBar.lock()) {
        menuBar->setCompactEnabled(on);
    }
}

void SettingsPageModel::setModuleEnabled(MenuBarModule module, bool on) {
    if (auto menuBar = services_->menuBar.lock()) {
        menuBar->setEnabled(on, module);
    }
}

void SettingsPageModel::setModuleStyle(MenuBarModule module, ItemStyle style) {
    if (auto menuBar = services_->menuBar.lock()) {
        menuBar->setStyle(style, module);
    }
}

// --- History. ---

bool SettingsPageModel::recordHistory() const {
    return services_->appSettings && services_->appSettings->historyEnabled();
}

void SettingsPageModel::setRecordHistory(bool on) {
    // The controller writes the setting first, then starts, or stops with a
    // paused event and queues the upkeep; an unchanged value does nothing.
    if (const auto& history = services_->history) {
        history->setEnabled(on);
    }
}

bool SettingsPageModel::rememberProcesses() const {
    return services_->appSettings && services_->appSettings->historyProcesses();
}

void SettingsPageModel::setRememberProcesses(bool on) {
    if (const auto& history = services_->history) {
        history->setProcessAttribution(on);
    }
}

std::optional<std::string> SettingsPageModel::historyStateText(const HistoryState& state) {
    if (state.isReadOnly()) {
        return "The history file was saved by a newer version of Quillmere. It is kept as it is, "
               "and nothing new is saved.";
    }
    if (state.isFailed()) {
        // The failure's own message is for the log, not the page.
        return "History cannot be saved right now. Recent readings stay available until "
               "Quillmere quits.";
    }
    return std::nullopt;
}

std::optional<std::string> SettingsPageModel::historyStateText() const {
    if (!services_->history) {
        return std::nullopt;
    }
    return historyStateText(services_->history->state());
}

std::string SettingsPageModel::storedSizeText(std::int64_t bytes) {
    if (bytes <= 0) {
        return "Zero KB";
    }
    return DisplayValue::fromBytes(static_cast<double>(bytes), ByteScale::decimal).text();
}

void SettingsPageModel::setConfirmDelete(bool value) {
    // A request to open the confirmation without a history service becomes false, while closing
    // works regardless. Notifying on change alone lets a view write the same value back without
    // setting off another round.
    const bool next = value && services_->history != nullptr;
    if (next != confirmDelete_) {
        confirmDelete_ = next;
        observers_.notify();
    }
}

// --- Metrics endpoint. ---

bool SettingsPageModel::serveMetrics() const {
    return services_->appSettings && services_->appSettings->endpointEnabled();
}

void SettingsPageModel::setServeMetrics(bool on) {
    const auto& settings = services_->appSettings;
    const auto& endpoint = services_->endpoint;
    if (!settings || !endpoint) {
        return;
    }
    // Written first, so code that reads the setting during start() or stop() already finds the new
    // value.
    settings->setEndpointEnabled(on);
    if (on) {
        endpoint->start();
    } else {
        endpoint->stop();
    }
}

std::uint16_t SettingsPageModel::port() const {
    return services_->appSettings ? services_->appSettings->endpointPort()
                                  : AppSettings::defaultEndpointPort;
}

void SettingsPageModel::applyPort(long long typed) {
    const auto& settings = services_->appSettings;
    if (!settings) {
        return;
    }
    // Clamping comes before the narrowing cast: 70000 becomes 65535, whereas a bare cast would
    // wrap it to 4464, a port that could be stored. A negative number becomes 0 and is not stored
    // either.
    const auto clamped = static_cast<std::uint16_t>(std::clamp<long long>(typed, 0, 65535));
    if (clamped == settings->endpointPort()) {
        return;
    }
    // Ports below 1024 are never stored; the check is on what was typed.
    if (typed < 1024) {
        return;
    }
    // The new port is stored before the endpoint is told, since portSettingChanged() carries no
    // number.
    settings->setEndpointPort(clamped);
    if (const auto& endpoint = services_->endpoint) {
        endpoint->portSettingChanged();
    }
}

// Retries only when the stored port matches what was typed. With 8080 stored, typing 8080 makes
// applyPort() return early and the retry still runs; typing 70000 stores 65535, which matches
// because this comparison clamps too; typing 80 stores nothing and stops at the lower bound.
void SettingsPageModel::submitPort(long long typed) {
    applyPort(typed);
    const auto& settings = services_->appSettings;
    const auto& endpoint = services_->endpoint;
    if (!settings || !endpoint || typed < 1024) {
        return;
    }
    if (std::clamp<long long>(typed, 0, 65535) == settings->endpointPort()) {
        endpoint->retryFailedStart();
    }
}

std::optional<std::string> SettingsPageModel::address() const {
    const auto& endpoint = services_->endpoint;
    if (!endpoint || !endpoint->isListening().get()) {
        return std::nullopt;
    }
    // The host is the loopback address, so the text is of use on this machine only; the number is
    // the stored port, not one asked of the endpoint.
    return "http://127.0.0.1:" + std::to_string(port()) + "/metrics";
}

std::optional<std::string> SettingsPageModel::endpointError() const {
    const auto& endpoint = services_->endpoint;
    return endpoint ? endpoint->errorMessage().get() : std::nullopt;
}

// --- Updates. ---

bool SettingsPageModel::automaticChecks() const {
    return services_->updates && services_->updates->automaticallyChecksForUpdates();
}

void SettingsPageModel::setAutomaticChecks(bool on) {
    if (const auto& updates = services_->updates) {
        updates->setAutomaticallyChecksForUpdates(on);
    }
}

std::optional<std::string> SettingsPageModel::availableText() const {
    if (!services_->updates) {
        return std::nullopt;
    }
    if (auto version = services_->updates->availableVersion()) {
        return "Quillmere " + *version + " is available.";
    }
    return std::nullopt;
}

std::string SettingsPageModel::checkButtonTitle() const {
    // Follows the same availableVersion() as availableText(), so button and text agree.
    const bool found = services_->updates && services_->updates->availableVersion().has_value();
    // Nothing is installed here: a found update is offered as its release
    // page, so the button says "Get", not "Install".
    return found ? "Get Update…" : "Check Now";
}

bool SettingsPageModel::canCheck() const {
    return services_->updates && services_->updates->canCheckForUpdates();
}

void SettingsPageModel::checkForUpdates() {
    if (const auto& updates = services_->updates) {
        updates->checkForUpdates();
    }
}

// --- Appearance. ---

Theme::Density SettingsPageModel::density() const {
    return services_->appSettings ? services_->appSettings->density() : Theme::Density{};
}

void SettingsPageModel::setDensity(Theme::Density density) {
    // No notify() here: the settings report the density property, and the callback registered in
    // startObserving() passes that on. The palette works the same way.
    if (const auto& settings = services_->appSettings) {
        settings->setDensity(density);
    }
}

Theme::ChartPalette SettingsPageModel::chartPalette() const {
    return services_->appSettings ? services_->appSettings->chartPalette() : Theme::ChartPalette{};
}

void SettingsPageModel::setChartPalette(Theme::ChartPalette palette) {
    if (const auto& settings = services_->appSettings) {
        settings->setChartPalette(palette);
    }
}

}  // namespace quillmere
