/*
 * Loads the user's settings from a key-value store into observable values and writes assignments
 * back under the same keys. The constructor does all the reading, and unusable density, palette,
 * port or rule data is replaced in memory only. From then on getters answer from memory, while a
 * setter updates the observable first and the store second. Alert rules take a longer path: they
 * are stored as one encoded block, and both decoding and encoding can fail.
 */
#include "App/Foundation/AppSettings.h"

#include <exception>
#include <optional>
#include <string>

#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"
#include "Platform/Precondition.h"

namespace quillmere {
namespace {

const Logger& settingsLogger() {
    static const Logger instance(LogSubsystem::app, "settings");
    return instance;
}

// Two cases end in comfortable: no string under the key, and a string that parseDensity does not
// accept.
Theme::Density loadDensity(const UserDefaults& defaults) {
    const auto raw = defaults.string(AppSettings::Keys::density);
    return raw ? Theme::parseDensity(*raw).value_or(Theme::Density::comfortable)
               : Theme::Density::comfortable;
}

Theme::ChartPalette loadChartPalette(const UserDefaults& defaults) {
    const auto raw = defaults.string(AppSettings::Keys::chartPalette);
    return raw ? Theme::parseChartPalette(*raw).value_or(Theme::ChartPalette::standard)
               : Theme::ChartPalette::standard;
}

std::uint16_t loadEndpointPort(const UserDefaults& defaults) {
    const std::int64_t stored = defaults.integer(AppSettings::Keys::endpointPort);
    // The range is checked on the 64-bit value, before the narrowing cast. Cast first, a stored
    // 74809 would wrap to 9273 (74809 - 65536) and pass for a usable port.
    return stored >= 1024 && stored <= 65535 ? static_cast<std::uint16_t>(stored)
                                             : AppSettings::defaultEndpointPort;
}

// Runs within the initializer of defaults_, so the pointer is checked before the later
// initializers dereference it.
std::shared_ptr<UserDefaults> required(std::shared_ptr<UserDefaults> defaults) {
    QM_PRECONDITION(defaults != nullptr, "AppSettings needs a settings store");
    return defaults;
}

}  // namespace

// Members are initialized in the order the class declares them, not the order of this list.
// defaults_ has to stay declared first, because the others read through it.
AppSettings::AppSettings(std::shared_ptr<UserDefaults> defaults)
    : defaults_(required(std::move(defaults))),
      showInDock_(defaults_->boolean(Keys::showInDock)),
      density_(loadDensity(*defaults_)),
      chartPalette_(loadChartPalette(*defaults_)),
      historyEnabled_(defaults_->boolean(Keys::historyEnabled)),
      historyProcesses_(defaults_->boolean(Keys::historyProcesses)),
      insightsInBackground_(defaults_->boolean(Keys::insightsInBackground)),
      insightNotifications_(defaults_->boolean(Keys::insightNotifications)),
      alertRules_(loadAlertRules(*defaults_)),
      endpointEnabled_(defaults_->boolean(Keys::endpointEnabled)),
      endpointPort_(loadEndpointPort(*defaults_)),
      welcomeShown_(defaults_->boolean(Keys::welcomeShown)) {}

void AppSettings::setShowInDock(bool value) {
    showInDock_.set(value);
    defaults_->setBoolean(Keys::showInDock, value);
}

void AppSettings::setDensity(Theme::Density value) {
    density_.set(value);
    // loadDensity parses this text at the next start, so rawValue and parseDensity have to agree;
    // a text the parser rejects would come back as comfortable.
    defaults_->setString(Keys::density, std::string(Theme::rawValue(value)));
}

void AppSettings::setChartPalette(Theme::ChartPalette value) {
    chartPalette_.set(value);
    defaults_->setString(Keys::chartPalette, std::string(Theme::rawValue(value)));
}

void AppSettings::setHistoryEnabled(bool value) {
    historyEnabled_.set(value);
    defaults_->setBoolean(Keys::historyEnabled, value);
}

void AppSettings::setHistoryProcesses(bool value) {
    historyProcesses_.set(value);
    defaults_->setBoolean(Keys::historyProcesses, value);
}

void AppSettings::setInsightsInBackground(bool value) {
    insightsInBackground_.set(value);
    defaults_->setBoolean(Keys::insightsInBackground, value);
}

void AppSettings::setInsightNotifications(bool value) {
    insightNotifications_.set(value);
    defaults_->setBoolean(Keys::insightNotifications, value);
}

// saveAlertRules encodes what alertRules_ holds, so the new list has to be set before the call.
void AppSettings::setAlertRules(std::vector<AlertRule> value) {
    alertRules_.set(std::move(value));
    saveAlertRules();
}

void AppSettings::setEndpointEnabled(bool value) {
    endpointEnabled_.set(value);
    defaults_->setBoolean(Keys::endpointEnabled, value);
}

void AppSettings::setEndpointPort(std::uint16_t value) {
    endpointPort_.set(value);
    defaults_->setInteger(Keys::endpointPort, value);
}

void AppSettings::setWelcomeShown(bool value) {
    welcomeShown_.set(value);
    defaults_->setBoolean(Keys::welcomeShown, value);
}

ObserverToken AppSettings::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::showInDock: return showInDock_.observe(std::move(observer));
        case Property::density: return density_.observe(std::move(observer));
        case Property::chartPalette: return chartPalette_.observe(std::move(observer));
        case Property::historyEnabled: return historyEnabled_.observe(std::move(observer));
        case Property::historyProcesses: return historyProcesses_.observe(std::move(observer));
        case Property::insightsInBackground: return insightsInBackground_.observe(std::move(observer));
        case Property::insightNotifications: return insightNotifications_.observe(std::move(observer));
        case Property::alertRules: return alertRules_.observe(std::move(observer));
        case Property::endpointEnabled: return endpointEnabled_.observe(std::move(observer));
        case Property::endpointPort: return endpointPort_.observe(std::move(observer));
        case Property::welcomeShown: return welcomeShown_.observe(std::move(observer));
    }
    // Reached only with a value that is no enumerator, such as one cast from an integer; the named
    // properties have all returned above.
    QM_PRECONDITION(false, "AppSettings::observe: not a property");
    return ObserverToken();
}

std::vector<AlertRule> AppSettings::loadAlertRules(const UserDefaults& defaults) {
    std::vector<AlertRule> stored;
    if (const auto data = defaults.data(Keys::alertRules)) {
        try {
            stored = decodeAlertRules(*data);
        } catch (const std::exception&) {
            // The assignment happens only once decoding has returned, so a failure leaves no
            // partial list and the loop below falls back to the defaults throughout.
            stored.clear();
        }
    }
    std::vector<AlertRule> result;
    // Walking the defaults rather than the stored list fixes the length and order of the result.
    // With defaults of kinds A, B, C and stored rules C, A, the result is stored A, default B,
    // stored C.
    for (const AlertRule& fallback : AlertRule::defaults()) {
        AlertRule rule = fallback;
        for (const AlertRule& candidate : stored) {
            if (candidate.kind == fallback.kind) {
                rule = candidate;
                // Stopping here lets the first of several stored rules of one kind win.
                break;
            }
        }
        result.push_back(rule);
    }
    return result;
}

void AppSettings::saveAlertRules() {
    std::string encoded;
    try {
        encoded = encodeAlertRules(alertRules_.get());
    } catch (const std::exception& error) {
        // The stored list stays the last one that could be written; the next
        // rule change that can be saved replaces it.
        settingsLogger().error("Alert rules not saved: {}", Private{std::string(error.what())});
        // Leaves before the write, so memory holds the new list while the store keeps the old one,
        // which is what a restart would load.
        return;
    }
    defaults_->setData(Keys::alertRules, std::move(encoded));
}

}  // namespace quillmere
