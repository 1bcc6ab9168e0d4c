#pragma once

#include "Integration/WidgetSnapshotFile.h"

namespace quillmere::testing {

// A realistic widget file for views: a busy laptop on battery with every
// trend, written at `writtenAt`.
WidgetSnapshotFile busyLaptopFile(double writtenAt);

// A desktop without battery, GPU power or trends for network, throttling,
// with three insights.
WidgetSnapshotFile throttlingDesktopFile(double writtenAt);

}  // namespace quillmere::testing
