#pragma once

#include <optional>
#include <vector>

#include "App/Recording/HistoryTransition.h"
#include "App/Recording/SeriesExtractor.h"
#include "Providers/BatteryStatus.h"
#include "Providers/CPUClusterSample.h"
#include "Providers/CPULoad.h"
#include "Providers/DiskSample.h"
#include "Providers/GPUSample.h"
#include "Providers/MemoryUsage.h"
#include "Providers/NetworkRates.h"
#include "Providers/PowerSample.h"
#include "Providers/ThermalStatus.h"

namespace quillmere {

// The pieces of the catalogue's entries: what each reading gives each of its
// series, and the two on/off conditions with their transitions.
//
//   series                          value
//   cpu/total, user, system         CPULoad.total, user, system
//   cpu-clusters/active/performance mean activeResidency of superCore and performance clusters
//   cpu-clusters/active/efficiency  mean activeResidency of efficiency clusters
//   memory/used, compressed         MemoryUsage.used, compressed
//   memory/pressure                 normal 0, warning 1, critical 2, unknown none
//   network/in, out                 NetworkRates.receivedPerSecond, sentPerSecond
//   power/cpu, gpu, system          PowerSample.cpu, gpu, system when present
//   thermal/pressure                nominal 0 ... sleeping 4, none when unread
//   gpu/active                      GPUSample.activeResidency when present
//   disk/read, write                DiskSample.io rates when present
//   disk/free/startup               availableBytes of the first startup volume
//   battery/charge                  BatteryStatus.charge
struct RecordedMetricCatalog {
    static std::vector<SeriesExtractor<CPULoad>> cpu();
    static std::vector<SeriesExtractor<CPUClusterSample>> clusters();
    static std::vector<SeriesExtractor<MemoryUsage>> memory();
    static std::vector<SeriesExtractor<NetworkRates>> network();
    static std::vector<SeriesExtractor<PowerSample>> power();
    static std::vector<SeriesExtractor<ThermalStatus>> thermal();
    static std::vector<SeriesExtractor<GPUSample>> gpu();
    static std::vector<SeriesExtractor<DiskSample>> disk();
    static std::vector<SeriesExtractor<BatteryStatus>> battery();

    // Throttling: an event that opens when throttling is seen (also on a
    // loop's first reading) and ends when it stops.
    static std::optional<bool> throttling(const ThermalStatus& status);
    static std::optional<HistoryTransition> throttlingTransition(std::optional<bool> previous,
                                                                 bool current);

    // On external power: anything but discharging. A loop's first reading
    // records nothing; later changes record the charger being plugged or
    // unplugged.
    static std::optional<bool> onExternalPower(const BatteryStatus& status);
    static std::optional<HistoryTransition> chargerTransition(std::optional<bool> previous,
                                                              bool current);
};

}  // namespace quillmere
