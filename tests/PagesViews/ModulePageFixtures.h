#pragma once

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "tests/MenuBarViews/PopoverFixture.h"

namespace quillmere::fixtures {

// The models of a laptop (four performance and four efficiency cores, 16 GiB,
// Wi-Fi with a VPN) fed for five minutes. One instance for the whole process:
// the charts built from it read its buffers in place.
testing::PopoverFixture& laptopModels();
// The same models before their first reading: every chart is empty.
testing::PopoverFixture& freshModels();

// Two performance clusters and one efficiency cluster, each busy and clocked.
CPUClusterSample laptopClusters();

// The CPU page of the laptop: 42% busy, its clusters, its busiest processes.
CPUPage::Inputs laptopCPU(Theme::ChartPalette palette);

// The Memory page of the laptop: 8.9 GB of 16 GB used, a little swap.
MemoryPage::Inputs laptopMemory(Theme::ChartPalette palette);

// The laptop's Wi-Fi and VPN with traffic, an unplugged Ethernet port and an
// idle container bridge.
NetworkPageState laptopNetwork();
// The network chart of the laptop's models, or of `models`.
ChartSpec networkChart(Theme::ChartPalette palette);
ChartSpec networkChart(Theme::ChartPalette palette, const ModuleModels& models);

}  // namespace quillmere::fixtures
