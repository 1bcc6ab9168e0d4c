/*
 * Chooses which builder makes a module's live chart and passes it the session's models, along with
 * the memory or silicon feed's current value where that builder takes one.
 */
#include "App/Pages/DashboardChartSpec.h"

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/DiskPageState.h"
#include "App/Desktop/SiliconPageStates.h"
#include "App/Pages/ModuleChartSpecs.h"

namespace quillmere {

ChartSpec chartSpec(DashboardModule module, const DesktopSession& session, bool detailed,
                    Theme::ChartPalette palette) {
    const ModuleModels& models = session.models();
    switch (module) {
        case DashboardModule::cpu:
        case DashboardModule::memory:
        case DashboardModule::network:
        case DashboardModule::battery:
            return modelChartSpec(module, models, session.memory->value(), detailed, palette);
        case DashboardModule::insights:
        case DashboardModule::processes:
        case DashboardModule::cores:
            // The module is replaced by the CPU here, so these three show the same chart as the
            // CPU module.
            return modelChartSpec(DashboardModule::cpu, models, session.memory->value(), detailed,
                                  palette);
        case DashboardModule::disk:
            // The detail flag is not passed on, so a disk tile and the disk page get the same
            // chart.
            return DiskPageState::chartSpec(models, palette);
        case DashboardModule::gpu:
        case DashboardModule::sensors:
        case DashboardModule::power:
            // Leaves the switch for the call below, which still receives the actual module.
            break;
    }
    return siliconChartSpec(module, models, session.gpu->value(), detailed, palette);
}

}  // namespace quillmere
