#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "App/Models/ModuleModels.h"
#include "App/Recording/InsightsController.h"
#include "Core/StatusLevel.h"
#include "Insights/FindingKind.h"
#include "Integration/ExplainText.h"
#include "Integration/MetricsSnapshot.h"
#include "Integration/SnapshotSection.h"
#include "Providers/BatteryState.h"
#include "Providers/CPULoad.h"
#include "Providers/CoreKind.h"
#include "Providers/MemoryUsage.h"
#include "Providers/ProcessSample.h"
#include "Providers/ThermalLevel.h"
#include "Providers/ThermalPressure.h"
#include "Providers/ThermalStatus.h"

namespace quillmere {

// The app's live state as the plain records that leave it: the metrics
// snapshot of the endpoint, the widget file and the intents, and the reading
// the explanation of what is unusual is written from. Neither builder keeps
// anything between calls or fails. Main thread only (they read the models).

// Fills the asked-for sections from the models' current values; a section
// whose source holds nothing stays absent. No NaN or infinity leaves it.
MetricsSnapshot buildMetricsSnapshot(const SnapshotSectionSet& sections, const ModuleModels& models,
                                     const std::vector<InsightsController::Insight>& insights,
                                     bool hasBattery, double time);

// Each input absent when its feed had no fresh value reading. What ended or
// is hidden among the processes comes from the same process sample as the
// CPU no process accounts for, whatever else runs (background analysis, a
// window listing processes), so the explanation is the same whichever is.
ExplainText::Reading buildExplainReading(const std::optional<CPULoad>& cpu,
                                         const std::optional<MemoryUsage>& memory,
                                         const std::optional<ThermalStatus>& thermal,
                                         const std::optional<ProcessSnapshot>& processes);

// What the widget file carries: cpu, memory, network, battery, power,
// thermal and insights.
const SnapshotSectionSet& widgetSnapshotSections();

// The words the records use for the providers' enumerations.
std::string_view snapshotText(CoreKind kind);
std::string_view snapshotText(MemoryPressure pressure);
std::string_view snapshotText(BatteryState state);
std::string_view snapshotText(ThermalLevel level);
std::optional<std::string_view> snapshotText(std::optional<ThermalPressure> pressure);
std::string_view snapshotText(StatusLevel level);

}  // namespace quillmere
