/*
 * Assembles the popover widgets from the shared models. Each module's function pairs a closure,
 * which computes a fresh spec from the models for a given palette, with subscriptions to the
 * models that closure reads, and hands both to a ModulePopoverView. The function module() chooses
 * among them by enum value and binds that value into the callback, while compact() passes the
 * callback on as it came. The closures and subscriptions have to be kept in step: a model read but
 * not followed would not prompt an update by itself.
 */
#include "App/MenuBar/Qt/PopoverViews.h"

#include "App/MenuBar/ModulePopovers.h"
#include "App/MenuBar/Qt/CompactPopoverView.h"
#include "App/MenuBar/Qt/ModulePopoverView.h"
#include "App/MenuBar/SensorsPopover.h"

namespace quillmere {

// Destroys the widget tree unless take() has moved it out, in which case widget_ is null and
// nothing is deleted here.
QtPopoverContent::~QtPopoverContent() = default;

namespace PopoverViews {

std::unique_ptr<ModulePopoverView> cpu(const ModuleModels& models, PopoverEnvironment environment,
                                       std::function<void()> onOpenWindow) {
    // The captures are copies, since the closure outlives this call and must not refer back to
    // `models`. The silicon value is fixed at this point, whereas cpu and processes are
    // dereferenced anew at each call and so give their current readings.
    auto make = [cpu = models.cpu, processes = models.processes,
                 silicon = models.silicon](Theme::ChartPalette palette) {
        return CPUPopover::spec(*cpu, *processes, silicon.topology, palette);
    };
    // Two subscriptions for the two models the spec dereferences; the topology has none, being a
    // captured value.
    return std::make_unique<ModulePopoverView>(
        std::move(make),
        std::vector<ModulePopoverView::Subscribe>{ModulePopoverView::follow(models.cpu),
                                                  ModulePopoverView::follow(models.processes)},
        std::move(environment), std::move(onOpenWindow));
}

std::unique_ptr<ModulePopoverView> memory(const ModuleModels& models,
                                          PopoverEnvironment environment,
                                          std::function<void()> onOpenWindow) {
    // Captures the processes along with the memory model because the spec reads both; hence the
    // two subscriptions below.
    auto make = [memory = models.memory, processes = models.processes](Theme::ChartPalette palette) {
        return MemoryPopover::spec(*memory, *processes, palette);
    };
    return std::make_unique<ModulePopoverView>(
        std::move(make),
        std::vector<ModulePopoverView::Subscribe>{ModulePopoverView::follow(models.memory),
                                                  ModulePopoverView::follow(models.processes)},
        std::move(environment), std::move(onOpenWindow));
}

std::unique_ptr<ModulePopoverView> network(const ModuleModels& models,
                                           PopoverEnvironment environment,
                                           std::function<void()> onOpenWindow) {
    // The spec reads the network model alone, so processes are neither captured nor followed.
    auto make = [network = models.network](Theme::ChartPalette palette) {
        return NetworkPopover::spec(*network, palette);
    };
    return std::make_unique<ModulePopoverView>(
        std::move(make),
        std::vector<ModulePopoverView::Subscribe>{ModulePopoverView::follow(models.network)},
        std::move(environment), std::move(onOpenWindow));
}

std::unique_ptr<ModulePopoverView> battery(const ModuleModels& models,
                                           PopoverEnvironment environment,
                                           std::function<void()> onOpenWindow) {
    // Palette is a parameter rather than a capture, so the same closure can serve another palette
    // without the view being rebuilt.
    auto make = [battery = models.battery, processes = models.processes](Theme::ChartPalette palette) {
        return BatteryPopover::spec(*battery, *processes, palette);
    };
    return std::make_unique<ModulePopoverView>(
        std::move(make),
        std::vector<ModulePopoverView::Subscribe>{ModulePopoverView::follow(models.battery),
                                                  ModulePopoverView::follow(models.processes)},
        std::move(environment), std::move(onOpenWindow));
}

std::unique_ptr<ModulePopoverView> sensors(const ModuleModels& models,
                                           PopoverEnvironment environment,
                                           std::function<void()> onOpenWindow) {
    // Same pairing again: what the closure dereferences, sensors and processes, is what gets
    // followed below.
    auto make = [sensors = models.sensors, processes = models.processes](Theme::ChartPalette palette) {
        return SensorsPopover::spec(*sensors, *processes, palette);
    };
    return std::make_unique<ModulePopoverView>(
        std::move(make),
        std::vector<ModulePopoverView::Subscribe>{ModulePopoverView::follow(models.sensors),
                                                  ModulePopoverView::follow(models.processes)},
        std::move(environment), std::move(onOpenWindow));
}

std::unique_ptr<QWidget> module(MenuBarModule module, const ModuleModels& models,
                                PopoverEnvironment environment,
                                std::function<void(MenuBarModule)> onOpenWindow) {
    // Turns the callback that takes a module into one without arguments, for instance calling
    // onOpenWindow(battery) for the battery popover. The check matters because calling an empty
    // std::function throws std::bad_function_call. The wrapper itself is never empty, even when no
    // callback was given, so the view cannot tell the difference.
    std::function<void()> open = [onOpenWindow = std::move(onOpenWindow), module] {
        if (onOpenWindow) {
            onOpenWindow(module);
        }
    };
    // Only one case runs, so moving environment and open in each is no double move. Without a
    // default label, compilers that warn about unhandled enumerators can point out a new module.
    switch (module) {
        case MenuBarModule::cpu:
            return cpu(models, std::move(environment), std::move(open));
        case MenuBarModule::memory:
            return memory(models, std::move(environment), std::move(open));
        case MenuBarModule::network:
            return network(models, std::move(environment), std::move(open));
        case MenuBarModule::battery:
            return battery(models, std::move(environment), std::move(open));
        case MenuBarModule::sensors:
            return sensors(models, std::move(environment), std::move(open));
    }
    // Reached only by a value that matches no case above; the caller then gets a null pointer
    // instead of a widget.
    return nullptr;
}

// The callback keeps its module argument, as this one view is given all the models; an empty
// callback is passed on unchecked, unlike in module().
std::unique_ptr<QWidget> compact(const ModuleModels& models, PopoverEnvironment environment,
                                 std::function<void(MenuBarModule)> onOpenWindow) {
    return std::make_unique<CompactPopoverView>(models, std::move(environment),
                                                std::move(onOpenWindow));
}

}  // namespace PopoverViews

}  // namespace quillmere
