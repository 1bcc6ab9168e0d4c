/*
 * Gathers what the welcome window displays from the shared desktop services and passes its
 * switches on to them. Reads mostly come from the settings objects, while writes go through the
 * menu bar, history or insights controller, so the model keeps no copy of a switch. The
 * hidden-item count and the notch flag are cached here and change when refresh() runs. Changes in
 * those values, the login item and the observed settings all end in one notification to the
 * model's own observers. Services may be absent: getters then answer off or empty, and setters do
 * nothing.
 */
#include "App/Shell/WelcomeModel.h"

#include "App/Desktop/DesktopServices.h"
#include "App/Foundation/AppSettings.h"
#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"
#include "App/Shell/WelcomeText.h"

namespace quillmere {

std::shared_ptr<WelcomeModel> WelcomeModel::create(std::shared_ptr<DesktopServices> services,
                                                   ReadClippedItems readClippedItems,
                                                   ReadScreens readScreens) {
    auto model = std::make_shared<WelcomeModel>(PassKey{}, std::move(services),
                                                std::move(readClippedItems), std::move(readScreens));
    // Observing has to wait until a shared_ptr owns the model, because shared_from_this() throws
    // inside the constructor.
    model->startObserving();
    return model;
}

// The login item is read from services_, not from the parameter, which has been moved from by
// then. This relies on services_ being declared before launchAtLogin_, and on services not being
// null. The count and the notch flag keep their defaults, 0 and false, until the first refresh().
WelcomeModel::WelcomeModel(PassKey, std::shared_ptr<DesktopServices> services,
                           ReadClippedItems readClippedItems, ReadScreens readScreens)
    : services_(std::move(services)),
      readClippedItems_(std::move(readClippedItems)),
      readScreens_(std::move(readScreens)),
      launchAtLogin_(services_->loginItem) {
    launchAtLogin_.refresh();
}

WelcomeModel::~WelcomeModel() {
    for (auto& token : tokens_) {
        token.cancel();
    }
}

void WelcomeModel::startObserving() {
    auto self = shared_from_this();
    // The handler receives the model as an argument and captures nothing, so the lambda itself
    // does not keep the model alive.
    auto changed = [](WelcomeModel& model) { model.observers_.notify(); };
    tokens_.push_back(clippedItems_.observe(self, changed));
    tokens_.push_back(hasNotch_.observe(self, changed));
    tokens_.push_back(launchAtLogin_.status().observe(self, changed));
    tokens_.push_back(launchAtLogin_.errorMessage().observe(self, changed));
    if (const auto& settings = services_->appSettings) {
        using P = AppSettings::Property;
        for (auto property : {P::historyEnabled, P::historyProcesses, P::insightsInBackground,
                              P::insightNotifications}) {
            tokens_.push_back(settings->observe(property, self, changed));
        }
    }
    if (const auto& menuBarSettings = services_->menuBarSettings) {
        using P = MenuBarSettings::Property;
        for (auto property : {P::enabled, P::styles, P::compactEnabled}) {
            tokens_.push_back(menuBarSettings->observe(property, self, changed));
        }
    }
}

// A missing reader counts as no hidden items or no notch.
void WelcomeModel::refresh() {
    clippedItems_.set(readClippedItems_ ? readClippedItems_() : 0);
    hasNotch_.set(readScreens_ && anyScreenHasNotch(readScreens_()));
    launchAtLogin_.refresh();
}

bool WelcomeModel::anyScreenHasNotch(const std::vector<ScreenAreas>& screens) {
    for (const ScreenAreas& screen : screens) {
        // A left area ending at 800 and a right one starting at 1000 leave a gap, hence a notch.
        // Areas that touch, or a screen reporting just one of them, do not count.
        if (screen.leftMaxX && screen.rightMinX && *screen.leftMaxX < *screen.rightMinX) {
            return true;
        }
    }
    return false;
}

// The live menu bar supplies the order when it exists, otherwise the fixed module list does. A
// module with no entry in the settings counts as off, and without settings the result is empty.
std::vector<MenuBarModule> WelcomeModel::enabledModules() const {
    std::vector<MenuBarModule> candidates(allMenuBarModules.begin(), allMenuBarModules.end());
    if (auto menuBar = services_->menuBar.lock()) {
        candidates = menuBar->modules();
    }
    std::vector<MenuBarModule> result;
    const auto& settings = services_->menuBarSettings;
    if (!settings) {
        return result;
    }
    for (MenuBarModule module : candidates) {
        const auto& enabled = settings->enabled();
        if (const auto it = enabled.find(module); it != enabled.end() && it->second) {
            result.push_back(module);
        }
    }
    return result;
}

std::string WelcomeModel::clippedMessage() const {
    return WelcomeText::clippedItemsMessage(clippedItems(), hasNotch(), compactEnabled());
}

// With two items hidden this is true until the compact item is turned on, whatever the count does
// afterwards.
bool WelcomeModel::offersCompactItem() const { return clippedItems() >= 1 && !compactEnabled(); }

bool WelcomeModel::compactEnabled() const {
    return services_->menuBarSettings && services_->menuBarSettings->compactEnabled();
}

// The menu bar is held weakly, so this can turn false during the model's life; setCompactEnabled()
// locks it again for that reason.
bool WelcomeModel::hasMenuBar() const { return !services_->menuBar.expired(); }

void WelcomeModel::setCompactEnabled(bool on) {
    if (auto menuBar = services_->menuBar.lock()) {
        menuBar->setCompactEnabled(on);
    }
}

bool WelcomeModel::hasHistory() const { return services_->history != nullptr; }

bool WelcomeModel::recordHistory() const {
    return services_->appSettings && services_->appSettings->historyEnabled();
}

// Goes through the controller instead of writing the setting, so without a history controller the
// switch stays as it was.
void WelcomeModel::setRecordHistory(bool on) {
    if (const auto& history = services_->history) {
        history->setEnabled(on);
    }
}

bool WelcomeModel::canRememberProcesses() const {
    // Recording off with names still kept gives true; both off gives false, and so does a missing
    // history controller.
    return hasHistory() && (recordHistory() || rememberProcesses());
}

bool WelcomeModel::rememberProcesses() const {
    return services_->appSettings && services_->appSettings->historyProcesses();
}

void WelcomeModel::setRememberProcesses(bool on) {
    if (const auto& history = services_->history) {
        history->setProcessAttribution(on);
    }
}

bool WelcomeModel::hasInsights() const { return services_->insights != nullptr; }

bool WelcomeModel::analyzeInBackground() const {
    return services_->insights && services_->insights->settings()->insightsInBackground();
}

void WelcomeModel::setAnalyzeInBackground(bool on) {
    if (const auto& insights = services_->insights) {
        insights->setAnalyzesInBackground(on);
    }
}

bool WelcomeModel::sendNotifications() const {
    return services_->appSettings && services_->appSettings->insightNotifications();
}

void WelcomeModel::setSendNotifications(bool on) {
    if (const auto& insights = services_->insights) {
        insights->setNotificationsEnabled(on);
    }
}

}  // namespace quillmere
