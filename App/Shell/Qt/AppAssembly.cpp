#include "App/Shell/Qt/AppAssembly.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

#include "App/MenuBar/MenuBarSettings.h"
#include "App/MenuBar/ModuleModels.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/InsightsFeeds.h"
#include "App/Recording/Qt/LinuxSystemEvents.h"
#include "App/Recording/Qt/SystemInsightNotifier.h"
#include "App/Shell/ActivationPolicyController.h"
#include "App/Shell/AppSettings.h"
#include "App/Shell/MainAppLoginItem.h"
#include "App/Shell/Qt/IniUserDefaults.h"
#include "App/Shell/Qt/LinuxConditionsSource.h"
#include "App/Shell/Qt/QtMainExecutor.h"
#include "App/Shell/SystemConditionsMonitor.h"
#include "Core/LogSubsystem.h"
#include "Core/MonotonicClock.h"
#include "Providers/BatteryPresence.h"
#include "Store/WallClock.h"

namespace quillmere {

using Step = AppDelegate::LaunchStep;
using Stop = AppDelegate::TerminationStep;

AppAssembly::AppAssembly(std::shared_ptr<QtMainExecutor> main, AppDelegate& delegate)
    : main_(std::move(main)), delegate_(delegate) {
    fillSteps();
}

AppAssembly::~AppAssembly() = default;

void AppAssembly::fillSteps() {
    AppDelegate& d = delegate_;

    d.setLaunchStep(Step::conditionsMonitor, [this](AppDelegate::Launch&) {
        // Sleep and Low Power Mode are watched once, for the conditions, the
        // history and the insights alike.
        systemEvents_ = std::make_shared<LinuxSystemEvents>(QDBusConnection::systemBus());
        conditionsSource_ = std::make_shared<LinuxConditionsSource>(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), systemEvents_);
        conditionsMonitor_ =
            SystemConditionsMonitor::make(delegate_.scheduler(), conditionsSource_, main_);
    });
    d.setLaunchStep(Step::batteryProbe, [](AppDelegate::Launch& launch) {
        launch.hasBattery = BatteryPresence::isPresent();
    });
    d.setLaunchStep(Step::moduleModels, [this](AppDelegate::Launch&) {
        models_ = std::make_shared<ModuleModels>(delegate_.scheduler(), main_);
    });
    d.setLaunchStep(Step::appSettings, [this](AppDelegate::Launch&) {
        settings_ = std::make_shared<AppSettings>(IniUserDefaults::openStandard());
    });
    d.setLaunchStep(Step::menuBarSettings, [this](AppDelegate::Launch& launch) {
        menuBarSettings_ = std::make_shared<MenuBarSettings>(settings_->defaults(), launch.hasBattery);
    });
    d.setLaunchStep(Step::activationPolicy, [this](AppDelegate::Launch&) {
        policy_ = std::make_shared<ActivationPolicyController>(
            std::make_shared<LinuxPolicyApplier>(), Logger(LogSubsystem::app, "lifecycle"),
            settings_->showInDock());
        policy_->apply();
    });
    d.setLaunchStep(Step::loginItem, [this](AppDelegate::Launch&) {
        loginItem_ = std::make_shared<MainAppLoginItem>(
            Logger(LogSubsystem::app, "login-item"), MainAppLoginItem::Places::standard(),
            [](const std::filesystem::path& folder) {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(folder.string())));
            });
    });
    d.setLaunchStep(Step::history, [this](AppDelegate::Launch& launch) {
        history_ = HistoryController::live(settings_, delegate_.scheduler(), main_,
                                           launch.hasBattery, systemEvents_);
        if (settings_->historyEnabled()) {
            history_->start();
        } else {
            // Nothing watches the setting: a settings surface that turns it
            // on starts the controller itself.
            history_->enqueueUpkeep();
        }
    });
    d.setLaunchStep(Step::insights, [this](AppDelegate::Launch& launch) {
        notifier_ = std::make_shared<SystemInsightNotifier>(QDBusConnection::sessionBus());
        InsightsController::Environment environment;
        environment.main = main_;
        environment.monotonic = [] { return MonotonicClock::now(); };
        environment.currentDate = [] { return SystemWallClock().now(); };
        environment.recorder = InsightsController::recorderOf(history_);
        environment.systemEvents = systemEvents_;
        insights_ = InsightsController::make(InsightsFeeds::from(*models_, launch.hasBattery),
                                             settings_, launch.hasBattery, notifier_,
                                             std::move(environment));
        insights_->start();
    });

    d.setTerminationStep(Stop::insights, [this] {
        if (insights_) {
            insights_->stop();
        }
    });
    d.setTerminationStep(Stop::history, [this] {
        if (history_) {
            history_->flushAtQuit();
        }
    });
    d.setTerminationStep(Stop::conditionsMonitor, [this] {
        if (conditionsMonitor_) {
            conditionsMonitor_->stop();
        }
    });
}

}  // namespace quillmere
