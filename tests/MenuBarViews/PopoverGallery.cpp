// The popovers of every status item, fed with a minute of plausible
// readings, as they open under the tray.

#include <memory>

#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/QtPopoverHost.h"
#include "tests/MenuBarViews/PopoverFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using testing::PopoverFixture;

// What the models have received before the view is built: a full minute, no reading at all, or a
// sensors feed that reports an error.
enum class Feeding { minute, nothing, unavailable };

// The popover in its window, as a person sees it.
std::unique_ptr<QWidget> inHost(std::unique_ptr<QWidget> content) {
    auto host = std::make_unique<QtPopoverHost>(QtPopoverHost::Kind::popup);
    host->setContent(std::make_unique<QtPopoverContent>(std::move(content)));
    // The size depends on the content, so it is worked out after the content is in.
    host->adjustSize();
    return host;
}

// Returns a recipe and builds nothing yet: the fixture and the widgets come into being when the
// gallery calls it. Without a module it makes the compact popover.
gallery::MakeSubject popover(std::optional<MenuBarModule> module, Feeding feeding) {
    return [module, feeding](const gallery::Context&) -> gallery::Subject {
        PopoverFixture fixture;
        // Feeding::nothing matches neither branch, which leaves the models empty and shows the
        // view while it waits for data.
        if (feeding == Feeding::minute) {
            fixture.feedMinute();
        } else if (feeding == Feeding::unavailable) {
            fixture.models.silicon.sensors->feed().receive(
                SensorsModuleModel::SensorsFeedModel::Feed::Reading::unavailable(
                    MetricError::unavailable(
                        "No temperature sensors were found on this machine.")));
        }
        // Built after the feeding, so the picture shows a popover opened on its data and not one
        // that was updated later.
        auto content =
            module
                ? PopoverViews::module(*module, fixture.models, PopoverFixture::environment(), {})
                : PopoverViews::compact(fixture.models, PopoverFixture::environment(), {});
        return inHost(std::move(content));
    };
}

// These entries are constructed during static initialization, before a QApplication can be counted
// on. That works because popover() just stores its two arguments in a lambda.
const gallery::Registration cpuEntry{"MenuBar", "popover-cpu",
                                     popover(MenuBarModule::cpu, Feeding::minute)};
const gallery::Registration memoryEntry{"MenuBar", "popover-memory",
                                        popover(MenuBarModule::memory, Feeding::minute)};
const gallery::Registration networkEntry{"MenuBar", "popover-network",
                                         popover(MenuBarModule::network, Feeding::minute)};
const gallery::Registration batteryEntry{"MenuBar", "popover-battery",
                                         popover(MenuBarModule::battery, Feeding::minute)};
const gallery::Registration sensorsEntry{"MenuBar", "popover-sensors",
                                         popover(MenuBarModule::sensors, Feeding::minute)};
// The empty optional selects PopoverViews::compact.
const gallery::Registration compactEntry{"MenuBar", "popover-compact",
                                         popover(std::nullopt, Feeding::minute)};
// The same module as the first entry but with no readings, so the two pictures show the waiting
// and the filled state.
const gallery::Registration waitingEntry{"MenuBar", "popover-cpu-waiting",
                                         popover(MenuBarModule::cpu, Feeding::nothing)};
const gallery::Registration unavailableEntry{"MenuBar", "popover-sensors-unavailable",
                                             popover(MenuBarModule::sensors, Feeding::unavailable)};

}  // namespace
}  // namespace quillmere
