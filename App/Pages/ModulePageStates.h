#pragma once

// The plain values the module pages draw, copied from the models on a frame
// of the desktop window's clock (the pages never read a model directly, so a
// reading between two frames costs nothing). One header per page state;
// this one gathers them for the session that refreshes them all.

#include "App/Pages/BatteryPageState.h"
#include "App/Pages/CPUPageState.h"
#include "App/Pages/DiskPageState.h"
#include "App/Pages/MemoryPageState.h"
#include "App/Pages/NetworkPageState.h"
#include "App/Pages/SiliconPageStates.h"
