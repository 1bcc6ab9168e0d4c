#pragma once

#include <memory>
#include <optional>

#include <QDBusConnection>

#include "App/Publishing/WidgetPresence.h"
#include "Platform/MainExecutor.h"
#include "Widgets/WidgetPlacements.h"

namespace quillmere {

// Widget presence as the widget program publishes it: the placement file it
// keeps in the app-group folder says whether any widget is placed, and the
// ReloadAllTimelines signal, sent from the app's bus name, makes every
// widget read the snapshot file again. (The widgets do not watch the
// snapshot file: the app rewrites it more often than the budget lets
// widgets reload.)
//
// The app does watch the placement file, so that a widget placed while it
// runs gets its values at once. The widget program replaces the file by a
// rename, which a watch on the file itself would lose, so the folder is
// watched (or, until it exists, the nearest folder above it), and a change
// counts only when the file itself is another one than before: the app's
// own snapshot writes in the same folder are no change.
//
// Main thread only.
class SystemWidgetPresence final : public WidgetPresence {
public:
    // `placements` none (no app-group folder) answers unknown; a bus that is
    // not connected sends no reloads, and the widgets then redraw only at
    // their stale date.
    SystemWidgetPresence(std::optional<WidgetPlacementFile> placements, QDBusConnection bus,
                         std::shared_ptr<MainExecutor> main);

    void hasWidgets(std::function<void(std::optional<bool>)> done) override;
    void reloadAllTimelines() override;
    std::unique_ptr<SystemEvents::Observation> observeChanges(
        std::function<void()> changed) override;

private:
    std::optional<WidgetPlacementFile> placements_;
    QDBusConnection bus_;
    std::shared_ptr<MainExecutor> main_;
};

}  // namespace quillmere
