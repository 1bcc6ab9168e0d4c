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
// widget read the snapshot file again. A file watch would not do: the app
// rewrites the snapshot more often than the budget lets widgets reload.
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

private:
    std::optional<WidgetPlacementFile> placements_;
    QDBusConnection bus_;
    std::shared_ptr<MainExecutor> main_;
};

}  // namespace quillmere
