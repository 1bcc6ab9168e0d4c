#pragma once

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/SiliconPageStates.h"

namespace quillmere::fixtures {

// A laptop that reports every figure: power by component with a system
// total, a battery on its way down; temperatures of six groups, two fans,
// a serious thermal level; the GPU's residency, frequency and the driver's
// statistics, with the Neural Engine busy.
PowerPageState laptopPower();
SensorsPageState laptopSensors();
GPUPageState laptopGPU();

// An Intel laptop under Linux: GPU residency without frequency, power
// without a Neural Engine figure, hwmon temperatures of an unverified chip.
GPUPageState intelGPU();
SensorsPageState intelSensors();
// A desktop with amdgpu: only the driver's statistics (accelerator fallback),
// no battery, power from the CPU counters alone.
GPUPageState amdGPU();
PowerPageState desktopPower();

// This machine: a virtual machine where every chip reading is unavailable.
PowerPageState virtualMachinePower();
SensorsPageState virtualMachineSensors();
GPUPageState virtualMachineGPU();
// An Intel laptop whose GPU idle counter stands still (RC6 off): the driver
// is there, its counter gives no figure.
GPUPageState stillCounterGPU();

// Five minutes of each module's first history (and the Neural Engine's),
// ending on the state's current figure.
ChartSpec powerChart(const PowerPageState& state, Theme::ChartPalette palette);
ChartSpec sensorsChart(const SensorsPageState& state, Theme::ChartPalette palette);
ChartSpec gpuChart(const GPUPageState& state, Theme::ChartPalette palette);

}  // namespace quillmere::fixtures
