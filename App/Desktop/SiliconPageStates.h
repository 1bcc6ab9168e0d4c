#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/BatteryPageState.h"
#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/FeedState.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Models/PopoverSpec.h"
#include "App/Models/StatPair.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/DynamicColor.h"
#include "Providers/CPUClusterSample.h"
#include "Providers/GPUSample.h"
#include "Providers/PowerSample.h"
#include "Providers/SensorsSample.h"
#include "Providers/ThermalStatus.h"

namespace quillmere {

struct ModuleModels;

// The states of the chip's pages (GPU & Neural Engine, Sensors, Battery &
// Power), copied whole from their feed models on a frame of the window's
// clock, and every text those pages and the overview's tiles show of them.
// The builders are pure and never fail: a missing value reads "–".
//
// What the figures mean on Linux (the pages show them under the same names
// as on a Mac; the difference lives here, not on screen):
//   GPU Active        Intel i915/xe: the share of time the render engine was
//                     out of RC6, i.e. powered on. No per-state residency
//                     exists, so Frequency and Peak Frequency stay "–".
//   GPU Utilization   amdgpu's gpu_busy_percent; with it alone the page is in
//                     the accelerator fallback. Memory in Use is its GTT use;
//                     Memory Allocated is never reported.
//   Thermal Limiting  no kernel counter gives a share of time: always "–".
//   Neural Engine     only Intel's NPU (intel_vpu busy time); elsewhere the
//                     page says the machine does not report it.
//   Power             RAPL: CPU is the "core" domain, GPU "uncore" (or a
//                     discrete Intel card's energy), Memory "dram"; System
//                     is "psys" (the SoC, memory and often more of the board)
//                     or the SMC's total on Apple silicon. No Neural Engine
//                     or per-cluster figure.
//   Thermal State     derived from thermal-zone trip points, CPU cooling
//                     devices and throttle counters; Thermal Pressure is
//                     never read on Linux, so it reads "–".
//   Temperatures      the CPU package (titled so, not "SoC Die"), storage
//                     and battery from hwmon; the CPU and GPU groups only
//                     where a chip profile maps SMC keys.

// Page rows: a label and its value.
using PageRow = StatPair;
// Key figures: a label and its value, without swatch.
using KeyFigure = PopoverSpec::StatItem;

// "Throttling" (high) while the machine throttles, "Thermal Pressure …"
// (elevated) while it is limited, otherwise none.
std::optional<std::pair<StatusLevel, std::string>> thermalAlert(
    const std::optional<ThermalStatus>& thermal);
// "–" without a status; "No"; "Yes" for under a minute (or an unknown or
// unusable duration); "Yes, for N min".
std::string throttlingText(const std::optional<ThermalStatus>& thermal);

struct GPUPageState {
    FeedState<GPUSample> gpu;
    FeedState<PowerSample> power;

    // A sample without residency: only the driver's statistics were read.
    bool usesAcceleratorFallback() const;

    ModuleSummary summary() const;
    // "Utilization" in the fallback; "Active at …" with a frequency;
    // "Active" while busy without one; "Idle" when nothing ran; none
    // without a sample, which says nothing about the GPU.
    std::optional<std::string> caption() const;
    std::vector<KeyFigure> kpis() const;
    std::vector<PageRow> detailRows() const;
    // The detail rows; in the fallback without Utilization (the card's meter
    // shows it).
    std::vector<PageRow> cardRows() const;
    std::optional<std::string> note() const;
    std::vector<PageRow> neuralEngineRows() const;  // Active, Power
    PageRow activeRow() const;
    PageRow utilizationRow() const;
    PageRow thermalLimitingRow() const;
    std::vector<PageRow> memoryRows() const;  // none without driver statistics
};

struct SensorsPageState {
    FeedState<SensorsSample> sensors;
    FeedState<ThermalStatus> thermal;

    ModuleSummary summary() const;
    std::vector<KeyFigure> kpis() const;           // Thermal State, at most two fans
    std::vector<PageRow> thermalRows() const;      // State, Pressure, Throttling
    std::vector<PageRow> temperatureRows() const;  // hottest of each group
    std::vector<PageRow> fanRows() const;
};

struct PowerPageState {
    // One part of the power breakdown bar.
    struct Segment {
        std::string label;
        double watts = 0;
        DynamicColor color = DynamicColor::fixed({0, 0, 0, 1});
    };

    FeedState<PowerSample> power;
    BatteryPageState battery;

    ModuleSummary summary() const;
    // CPU, GPU, Neural Engine, Memory (each when measured) in fading shades
    // of the power hue, then Rest of System when the whole machine is.
    std::vector<Segment> breakdown(Theme::ChartPalette palette) const;
    // System, Chip, the breakdown with swatches, then the cluster figures.
    std::vector<KeyFigure> powerRows(Theme::ChartPalette palette) const;
};

// The live chart of the GPU (with `detailed` and a Neural Engine figure, its
// dashed line too), sensors (hottest temperature) or power module over the
// models' feed histories; other modules give the sensors chart. The series
// read the buffers in place, so the models must outlive the result.
ChartSpec siliconChartSpec(DashboardModule module, const ModuleModels& models,
                           const GPUPageState& gpu, bool detailed, Theme::ChartPalette palette);
// The same over given buffers: the module's first history and, for the GPU,
// the Neural Engine's (may be null).
ChartSpec siliconChartSpec(DashboardModule module, const MetricRingBuffer& first,
                           const MetricRingBuffer* neuralEngine, const GPUPageState& gpu,
                           bool detailed, Theme::ChartPalette palette);

}  // namespace quillmere
