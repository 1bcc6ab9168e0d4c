/*
 * Works out which metrics the desktop window needs sampled and how often, then moves the held
 * leases to match. update() builds a wanted table from visibility, page and overview tiles,
 * compares it with the held intervals, and acquires or releases only the differences. Leases come
 * through the stored acquire function; the one built from the app's models visits the key and asks
 * the matching model.
 */
#include "App/Desktop/DesktopLeaseCoordinator.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "App/Models/FeedSamplingLease.h"
#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

using namespace std::chrono_literals;
using Key = DesktopLeaseCoordinator::Key;

// Used in the wanted tables and again in acquire(), so the interval recorded for a process key
// equals the one really leased.
constexpr Duration processesInterval = 3s;
constexpr Duration processListInterval = 2s;

Key module(MenuBarModule m) {
    return Key{m};
}
Key silicon(SiliconFeed f) {
    return Key{f};
}

// Covers one page at a time. The overview gives an empty list here because desiredLeases() builds
// its leases from the tiles instead.
DesktopLeaseCoordinator::Pairs sectionLeases(DesktopSection section, bool hasBattery) {
    using enum DesktopSection;
    const Key topProcesses{DesktopLeaseCoordinator::Processes{}};
    const Key processList{DesktopLeaseCoordinator::ProcessList{}};
    switch (section) {
        case overview:
        case history:
        case settings:
            return {};
        case cpu:
            return {{module(MenuBarModule::cpu), 1s},
                    {topProcesses, processesInterval},
                    {silicon(SiliconFeed::clusters), 1s}};
        case gpu:
            return {{silicon(SiliconFeed::gpu), 1s}, {silicon(SiliconFeed::power), 1s}};
        case memory:
            return {{module(MenuBarModule::memory), 1s}, {topProcesses, processesInterval}};
        case disk:
            return {{Key{DesktopLeaseCoordinator::Disk{}}, 1s},
                    {Key{DesktopLeaseCoordinator::DiskAvailable{}}, 5s},
                    {processList, processListInterval}};
        case network:
            return {{module(MenuBarModule::network), 1s}};
        case sensors:
            return {{silicon(SiliconFeed::sensors), 2s}, {silicon(SiliconFeed::thermal), 2s}};
        case battery:
            // Without a battery the page still samples power but takes no lease on the battery
            // model.
            if (hasBattery) {
                return {{module(MenuBarModule::battery), 2s}, {silicon(SiliconFeed::power), 1s}};
            }
            return {{silicon(SiliconFeed::power), 1s}};
        case processes:
            return {{processList, processListInterval}};
        case insights:
            // Moving here from the CPU page keeps the clusters lease, 1 s on both pages, but
            // replaces the 1 s cpu lease with a 2 s one and drops the top processes lease.
            return {{module(MenuBarModule::cpu), 2s},
                    {module(MenuBarModule::memory), 2s},
                    {processList, processListInterval},
                    {silicon(SiliconFeed::thermal), 2s},
                    {silicon(SiliconFeed::clusters), 1s},
                    {silicon(SiliconFeed::power), 1s}};
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new section lacks a case.
    return {};
}

// For models that expose a feed and not a lease pointer of their own: the feed's lease is wrapped
// so both kinds fit one return type.
template <class Model>
SamplingLeasePtr feedLease(const std::shared_ptr<Model>& model, Duration interval) {
    return FeedSamplingLease::wrapping(model->feed().lease(interval));
}

}  // namespace

std::string_view DesktopLeaseCoordinator::name(const Key& key) {
    // One overload per key case; std::visit does not compile if a new case in Key has none.
    struct Namer {
        std::string_view operator()(MenuBarModule m) const { return rawValue(m); }
        std::string_view operator()(SiliconFeed f) const { return rawValue(f); }
        std::string_view operator()(Processes) const { return "processes"; }
        std::string_view operator()(ProcessList) const { return "process-list"; }
        std::string_view operator()(Disk) const { return "disk"; }
        std::string_view operator()(DiskAvailable) const { return "disk-available"; }
    };
    return std::visit(Namer{}, key);
}

// The lambda owns the models object, so later updates do not depend on the caller's copy.
DesktopLeaseCoordinator::DesktopLeaseCoordinator(ModuleModels models, bool hasBattery)
    : DesktopLeaseCoordinator(
          [models = std::move(models)](const Key& key, Duration interval) {
              return acquire(models, key, interval);
          },
          hasBattery) {}

DesktopLeaseCoordinator::DesktopLeaseCoordinator(Acquire acquire, bool hasBattery)
    : acquire_(std::move(acquire)),
      hasBattery_(hasBattery),
      logger_(LogSubsystem::desktop, "leases") {}

DesktopLeaseCoordinator::Table DesktopLeaseCoordinator::desiredLeases(
    bool visible, DesktopSection section, const std::vector<DashboardModule>& modules,
    bool hasBattery) {
    Table wanted;
    if (!visible) {
        return wanted;
    }
    if (section != DesktopSection::overview) {
        for (const auto& [key, interval] : sectionLeases(section, hasBattery)) {
            // emplace keeps the first interval of a repeated key, so a page's list must name each
            // key once; the shortest-interval merge below applies to tiles only.
            wanted.emplace(key, interval);
        }
        return wanted;
    }
    for (DashboardModule tile : modules) {
        for (const auto& [key, interval] : overviewLeases(tile)) {
            // Only the battery tile asks for this key, so on a machine without a battery that tile
            // adds no lease.
            if (!hasBattery && key == Key{MenuBarModule::battery}) {
                continue;
            }
            // Tiles that share a key share one lease at the shortest interval: cpu and cores both
            // ask for cpu at 2 s and give a single 2 s entry.
            auto [it, inserted] = wanted.emplace(key, interval);
            if (!inserted && interval < it->second) {
                it->second = interval;
            }
        }
    }
    return wanted;
}

// Intervals here are often longer than on the metric's own page, so opening a page from its tile
// can replace the lease: cpu goes from 2 s to 1 s.
DesktopLeaseCoordinator::Pairs DesktopLeaseCoordinator::overviewLeases(DashboardModule tile) {
    switch (tile) {
        case DashboardModule::cpu:
        case DashboardModule::cores:
            return {{module(MenuBarModule::cpu), 2s}};
        case DashboardModule::memory:
            return {{module(MenuBarModule::memory), 2s}};
        case DashboardModule::network:
            return {{module(MenuBarModule::network), 2s}};
        case DashboardModule::battery:
            return {{module(MenuBarModule::battery), 5s}};
        case DashboardModule::gpu:
            return {{silicon(SiliconFeed::gpu), 2s}};
        case DashboardModule::sensors:
            return {{silicon(SiliconFeed::sensors), 5s}, {silicon(SiliconFeed::thermal), 5s}};
        case DashboardModule::power:
            return {{silicon(SiliconFeed::power), 2s}};
        case DashboardModule::insights:
            return {};
        case DashboardModule::processes:
            return {{Key{Processes{}}, processesInterval}};
        case DashboardModule::disk:
            return {{Key{Disk{}}, 2s}};
    }
    return {};
}

SamplingLeasePtr DesktopLeaseCoordinator::acquire(const ModuleModels& models, const Key& key,
                                                  Duration interval) {
    // Keeps only a reference to the models, which is enough because the visit ends before
    // acquire() returns.
    struct Taker {
        const ModuleModels& models;
        Duration interval;
        SamplingLeasePtr operator()(MenuBarModule m) const {
            switch (m) {
                case MenuBarModule::cpu:
                    return models.cpu->lease(interval);
                case MenuBarModule::memory:
                    return models.memory->lease(interval);
                case MenuBarModule::network:
                    return models.network->lease(interval);
                case MenuBarModule::battery:
                    return models.battery->lease(interval);
                case MenuBarModule::sensors:
                    return models.sensors->lease(interval);
            }
            return nullptr;
        }
        SamplingLeasePtr operator()(SiliconFeed f) const {
            switch (f) {
                case SiliconFeed::clusters:
                    return feedLease(models.silicon.clusters, interval);
                case SiliconFeed::gpu:
                    return feedLease(models.silicon.gpu, interval);
                case SiliconFeed::power:
                    return feedLease(models.silicon.power, interval);
                case SiliconFeed::thermal:
                    return feedLease(models.silicon.thermal, interval);
                case SiliconFeed::sensors:
                    return feedLease(models.silicon.sensors, interval);
            }
            return nullptr;
        }
        SamplingLeasePtr operator()(Processes) const {
            return feedLease(models.processes, processesInterval);
        }
        SamplingLeasePtr operator()(ProcessList) const {
            return models.processList->lease(processListInterval);
        }
        SamplingLeasePtr operator()(Disk) const { return feedLease(models.disk.disk, interval); }
        SamplingLeasePtr operator()(DiskAvailable) const {
            return feedLease(models.disk.available, interval);
        }
    };
    return std::visit(Taker{models, interval}, key);
}

void DesktopLeaseCoordinator::update(bool visible, DesktopSection section,
                                     const std::vector<DashboardModule>& modules) {
    const Table wanted = desiredLeases(visible, section, modules, hasBattery_);
    // Compares keys and intervals only, so a repeated call with the same inputs ends here without
    // touching a lease.
    if (wanted == held()) {
        return;
    }
    // Outdated leases wait here until their replacements exist. Going from the memory tile to the
    // memory page, the 2 s lease is set aside, the 1 s lease is taken, and only then is the first
    // released.
    std::vector<SamplingLeasePtr> setAside;
    for (auto it = held_.begin(); it != held_.end();) {
        auto want = wanted.find(it->first);
        if (want == wanted.end() || want->second != it->second.interval) {
            // Moved out before the erase, which would otherwise destroy the entry's lease pointer
            // before the new leases are taken.
            setAside.push_back(std::move(it->second.lease));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, interval] : wanted) {
        // After the loop above, a key still held already has the wanted interval, so its presence
        // is the only test needed.
        if (!held_.contains(key)) {
            held_.emplace(key, Held{interval, acquire_(key, interval)});
        }
    }
    for (auto& lease : setAside) {
        // A null lease is still recorded as held, so its key is not asked for again until it
        // leaves the wanted table or its interval changes; there is just nothing to release.
        if (lease) {
            lease->release();
        }
    }
    std::vector<std::string_view> names;
    names.reserve(held_.size());
    for (const auto& [key, entry] : held_) {
        names.push_back(name(key));
    }
    // The map orders keys by variant case, so the names are sorted for the log: the CPU page reads
    // "clusters, cpu, processes".
    std::stable_sort(names.begin(), names.end());
    logger_.info("Window sampling: {}", fmt::join(names, ", "));
}

// Leaves out the lease pointers so that the result compares directly with a wanted table.
DesktopLeaseCoordinator::Table DesktopLeaseCoordinator::held() const {
    Table intervals;
    for (const auto& [key, entry] : held_) {
        intervals.emplace(key, entry.interval);
    }
    return intervals;
}

}  // namespace quillmere
