#pragma once

#include <vector>

#include "Store/SeriesKey.h"

namespace quillmere {

// The keys of every recorded series, written down once. The recorder stores
// and finds a series by all five fields, so everything that names a series
// (the catalogue, the insights' event series, the widget trends, the History
// page) takes its key from here rather than spelling it again.
//
// Scales are the resolution kept: fractions to 1/10000, watts to
// thousandths, bytes, byte rates and levels to whole units.
namespace RecordedSeries {

inline const SeriesKey cpuTotal{"cpu", "total", "", "fraction", 0.0001};
inline const SeriesKey cpuUser{"cpu", "user", "", "fraction", 0.0001};
inline const SeriesKey cpuSystem{"cpu", "system", "", "fraction", 0.0001};
inline const SeriesKey clusterPerformance{"cpu-clusters", "active", "performance", "fraction",
                                          0.0001};
inline const SeriesKey clusterEfficiency{"cpu-clusters", "active", "efficiency", "fraction",
                                         0.0001};
inline const SeriesKey memoryUsed{"memory", "used", "", "bytes", 1.0};
inline const SeriesKey memoryCompressed{"memory", "compressed", "", "bytes", 1.0};
inline const SeriesKey memoryPressure{"memory", "pressure", "", "level", 1.0};
inline const SeriesKey networkIn{"network", "in", "", "bytes/s", 1.0};
inline const SeriesKey networkOut{"network", "out", "", "bytes/s", 1.0};
inline const SeriesKey powerCPU{"power", "cpu", "", "watts", 0.001};
inline const SeriesKey powerGPU{"power", "gpu", "", "watts", 0.001};
inline const SeriesKey powerSystem{"power", "system", "", "watts", 0.001};
inline const SeriesKey thermalPressure{"thermal", "pressure", "", "level", 1.0};
inline const SeriesKey gpuActive{"gpu", "active", "", "fraction", 0.0001};
inline const SeriesKey diskRead{"disk", "read", "", "bytes/s", 1.0};
inline const SeriesKey diskWrite{"disk", "write", "", "bytes/s", 1.0};
inline const SeriesKey diskFreeStartup{"disk", "free", "startup", "bytes", 1.0};
inline const SeriesKey batteryCharge{"battery", "charge", "", "fraction", 0.0001};

}  // namespace RecordedSeries

}  // namespace quillmere
