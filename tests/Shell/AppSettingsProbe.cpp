// Prints, one "name=value" line each, what the app's settings read from the
// settings file given as the argument, the way a newly started app would see
// them. Used by the settings tests to look past one process's caches.

#include <cstdio>
#include <memory>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/Qt/IniUserDefaults.h"

int main(int argc, char** argv) {
    using namespace quillmere;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <settings file>\n", argv[0]);
        return 2;
    }
    const AppSettings settings(std::make_shared<IniUserDefaults>(argv[1]));
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::printf("showInDock=%s\n", flag(settings.showInDock()));
    std::printf("density=%s\n", std::string(Theme::rawValue(settings.density())).c_str());
    std::printf("chartPalette=%s\n", std::string(Theme::rawValue(settings.chartPalette())).c_str());
    std::printf("historyEnabled=%s\n", flag(settings.historyEnabled()));
    std::printf("historyProcesses=%s\n", flag(settings.historyProcesses()));
    std::printf("insightsInBackground=%s\n", flag(settings.insightsInBackground()));
    std::printf("insightNotifications=%s\n", flag(settings.insightNotifications()));
    std::printf("alertRules=%s\n", encodeAlertRules(settings.alertRules()).c_str());
    std::printf("endpointEnabled=%s\n", flag(settings.endpointEnabled()));
    std::printf("endpointPort=%u\n", static_cast<unsigned>(settings.endpointPort()));
    std::printf("welcomeShown=%s\n", flag(settings.welcomeShown()));
    return 0;
}
