#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Integration/WidgetSnapshotStore.h"
#include "Platform/Logger.h"
#include "Widgets/TimelineProviders.h"
#include "Widgets/WidgetPlacements.h"

namespace quillmere {

class DesktopWidgetWindow;

// The widget program's host: one window per placement, the placement file
// kept current after every change, and the timeline they all show. The file
// is read at start, when the app's reload signal arrives and when a widget is
// added or its metric changes, never otherwise; between reads a timer shows
// the timeline's second entry, the moment the data turns stale.
class WidgetHost : public QObject {
public:
    struct Environment {
        std::optional<WidgetPlacementFile> placements;
        std::function<std::optional<WidgetSnapshotStore>()> store;
        std::function<double()> clock;      // wall-clock Unix seconds
        std::function<void()> activateApp;  // a click on a widget
        bool showWindows = true;            // tests keep them hidden
    };

    explicit WidgetHost(Environment environment, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Loads the placements and shows their widgets; with none, opens the
    // Add Widget gallery.
    void start();

    // Reads the file and starts a new timeline for every widget.
    void reloadTimelines();

    // Shows the next entry of the timeline (what the timer does).
    void showNextEntry();

    void add(const WidgetConfiguration& configuration, WidgetFamily family);
    void remove(const std::string& id);
    void chooseMetric(const std::string& id, WidgetMetric metric);
    void moved(const std::string& id, int x, int y);
    void showGallery();

    const std::vector<WidgetPlacement>& placements() const { return placements_; }
    const std::vector<SnapshotEntry>& timeline() const { return timeline_; }
    std::size_t shownEntry() const { return shown_; }
    // Milliseconds until the next entry, when one is due.
    std::optional<int> nextEntryDelay() const;
    int fileReads() const { return fileReads_; }
    DesktopWidgetWindow* window(const std::string& id) const;

private:
    void makeWindow(const WidgetPlacement& placement);
    void save();
    void showCurrentEntry();
    void scheduleNextEntry();

    Environment environment_;
    std::vector<WidgetPlacement> placements_;
    std::map<std::string, std::unique_ptr<DesktopWidgetWindow>> windows_;
    std::vector<SnapshotEntry> timeline_;
    std::size_t shown_ = 0;
    QTimer nextEntry_;
    int fileReads_ = 0;
    QWidget* gallery_ = nullptr;
    Logger logger_;
};

}  // namespace quillmere
