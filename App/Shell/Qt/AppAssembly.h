#pragma once

#include <memory>

#include "App/Shell/AppDelegate.h"

class QApplication;

namespace quillmere {

class ActivationPolicyController;
class AppSettings;
class HistoryController;
class InsightsController;
class LinuxConditionsSource;
class LinuxSystemEvents;
class MainAppLoginItem;
class MenuBarSettings;
class QtMainExecutor;
class SingleInstance;
class SystemConditionsMonitor;
class SystemInsightNotifier;
struct ModuleModels;

// The app's services, made by the delegate's start-up steps and stopped by
// its termination steps. This file only says how each service is made on
// this desktop; the order is the delegate's. A subsystem joins the app by
// filling its step here.
//
// Holds every service for the life of the process; main thread only.
class AppAssembly {
public:
    AppAssembly(std::shared_ptr<QtMainExecutor> main, AppDelegate& delegate);
    ~AppAssembly();
    AppAssembly(const AppAssembly&) = delete;
    AppAssembly& operator=(const AppAssembly&) = delete;

private:
    void fillSteps();

    std::shared_ptr<QtMainExecutor> main_;
    AppDelegate& delegate_;

    std::shared_ptr<LinuxSystemEvents> systemEvents_;
    std::shared_ptr<LinuxConditionsSource> conditionsSource_;
    std::shared_ptr<SystemConditionsMonitor> conditionsMonitor_;
    std::shared_ptr<ModuleModels> models_;
    std::shared_ptr<AppSettings> settings_;
    std::shared_ptr<MenuBarSettings> menuBarSettings_;
    std::shared_ptr<ActivationPolicyController> policy_;
    std::shared_ptr<MainAppLoginItem> loginItem_;
    std::shared_ptr<HistoryController> history_;
    std::shared_ptr<SystemInsightNotifier> notifier_;
    std::shared_ptr<InsightsController> insights_;
};

}  // namespace quillmere
