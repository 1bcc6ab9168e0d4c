/*
 * Builds the app's models over one scheduler and one main executor. The shorter constructor only
 * supplies the live application table and delegates, so the wiring all happens in the longer one.
 * The order there matters for the sensors module model, which is built from two of the silicon
 * models.
 */
#include "App/Models/ModuleModels.h"

#include <utility>

#include "App/Models/DesktopEntryApplications.h"
#include "Providers/Chip.h"

namespace quillmere {

ModuleModels::ModuleModels(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main)
    : ModuleModels(std::move(scheduler), std::move(main), DesktopEntryApplications::live()) {}

ModuleModels::ModuleModels(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
                           std::shared_ptr<RunningApplications> applications) {
    // The scheduler and executor are passed on without std::move, because the create calls further
    // down use them again.
    cpu = CPUModel::create(scheduler, main);
    memory = MemoryModel::create(scheduler, main);
    network = NetworkModel::create(scheduler, main);
    battery = BatteryModel::create(scheduler, main);
    processes = ProcessesModel::create(scheduler, main, applications);
    processList = ProcessListModel::create(scheduler, main, applications);

    silicon.topology = CPUTopology::current();
    // The empty braces stand where the GPU, power and sensors models pass their extractors; this
    // one has none.
    silicon.clusters =
        FeedModel<CPUClusterProvider>::create(scheduler, main, {}, &CPUClusterProvider::live);
    silicon.gpu = FeedModel<GPUProvider>::create(scheduler, main, SiliconModels::gpuExtractors(),
                                                 &GPUProvider::live);
    silicon.power = FeedModel<PowerProvider>::create(
        scheduler, main, SiliconModels::powerExtractors(), &PowerProvider::live);
    silicon.thermal =
        FeedModel<ThermalProvider>::create(scheduler, main, {}, &ThermalProvider::live);
    // The chip is looked up when the feed first needs its provider.
    silicon.sensors =
        FeedModel<SensorsProvider>::create(scheduler, main, SiliconModels::sensorsExtractors(),
                                           [] { return SensorsProvider::live(Chip::current()); });
    // Has to come after silicon.sensors and silicon.thermal are assigned, since it is handed both
    // and they are null until then.
    sensors = SensorsModuleModel::create(silicon.sensors, silicon.thermal);

    disk.disk = FeedModel<DiskProvider>::create(scheduler, main, DiskModels::diskExtractors(),
                                                &DiskProvider::live);
    disk.available = FeedModel<ImportantCapacityProvider>::create(scheduler, main, {},
                                                                  &ImportantCapacityProvider::live);
}

}  // namespace quillmere
