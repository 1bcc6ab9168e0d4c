#pragma once

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DiskPageState.h"
#include "App/Models/ProcessesPageState.h"

namespace quillmere::fixtures {

// A laptop with a startup volume nearly full, a home volume, an external
// stick, a second drive and a mounted disk image.
DiskPageState laptopDisk();

// What a small virtual machine gives: one virtio drive without volume names
// and no important-capacity figures.
DiskPageState virtualMachineDisk();

// A listing with a few processes that read and write.
ProcessesPageState busyProcesses();

// Five minutes of read and write rates.
ChartSpec diskChart(Theme::ChartPalette palette);

}  // namespace quillmere::fixtures
