#pragma once

#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/DesktopSection.h"
#include "App/Desktop/SiliconFeed.h"
#include "App/Models/MenuBarModule.h"
#include "App/Models/ModuleModels.h"
#include "App/Models/SamplingLease.h"
#include "Core/Duration.h"
#include "Platform/Logger.h"

namespace quillmere {

// Keeps the desktop window's sampling leases equal to what its visible page
// shows: one lease per key at the table's interval. A hidden, minimised or
// closed window holds none. Switching pages leaves alone every lease both
// pages want at the same interval, and takes new leases before it releases
// old ones, so a metric two pages share never stops.
//
//   DesktopLeaseCoordinator leases(models, hasBattery);
//   leases.update(true, DesktopSection::cpu, {});    // cpu 1 s, processes 3 s, clusters 1 s
//   leases.update(false, DesktopSection::cpu, {});   // releases everything
//
// Main thread only.
class DesktopLeaseCoordinator {
public:
    struct Processes {
        friend auto operator<=>(const Processes&, const Processes&) = default;
    };
    struct ProcessList {
        friend auto operator<=>(const ProcessList&, const ProcessList&) = default;
    };
    struct Disk {
        friend auto operator<=>(const Disk&, const Disk&) = default;
    };
    struct DiskAvailable {
        friend auto operator<=>(const DiskAvailable&, const DiskAvailable&) = default;
    };
    // What one lease samples. Ordered by case, then payload: the module
    // "sensors" and the silicon "sensors" share a name but are two leases.
    using Key = std::variant<MenuBarModule, Processes, ProcessList, SiliconFeed, Disk, DiskAvailable>;
    using Table = std::map<Key, Duration>;
    using Pairs = std::vector<std::pair<Key, Duration>>;
    // Takes the lease of one key at an interval.
    using Acquire = std::function<SamplingLeasePtr(const Key&, Duration)>;

    // "cpu", "clusters", "process-list", "disk-available", ...: the log's text.
    static std::string_view name(const Key& key);

    // Leases taken from the app's models.
    DesktopLeaseCoordinator(ModuleModels models, bool hasBattery);
    // Leases taken through `acquire` (tests journal them).
    DesktopLeaseCoordinator(Acquire acquire, bool hasBattery);
    DesktopLeaseCoordinator(const DesktopLeaseCoordinator&) = delete;
    DesktopLeaseCoordinator& operator=(const DesktopLeaseCoordinator&) = delete;

    // Brings the held leases to the wanted table; an update that wants what
    // is held does nothing and logs nothing.
    void update(bool visible, DesktopSection section, const std::vector<DashboardModule>& modules);

    // The leases the window wants: none while it cannot be seen.
    static Table desiredLeases(bool visible, DesktopSection section,
                               const std::vector<DashboardModule>& modules, bool hasBattery);
    // The leases of one overview tile.
    static Pairs overviewLeases(DashboardModule module);
    // The lease of `key` on `models`. Processes are always leased at 3 s and
    // the process list at 2 s, whatever the interval.
    static SamplingLeasePtr acquire(const ModuleModels& models, const Key& key, Duration interval);

    // The intervals of the leases held now.
    Table held() const;

private:
    struct Held {
        Duration interval;
        SamplingLeasePtr lease;
    };

    Acquire acquire_;
    bool hasBattery_;
    std::map<Key, Held> held_;
    Logger logger_;
};

}  // namespace quillmere
