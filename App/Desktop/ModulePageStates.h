#pragma once

// The plain values the module pages draw, copied from the models on a frame
// of the desktop window's clock (the pages never read a model directly, so a
// reading between two frames costs nothing). One header per page state;
// this one gathers them for the session that refreshes them all.

#include "App/Desktop/BatteryPageState.h"
#include "App/Desktop/CPUPageState.h"
#include "App/Desktop/DiskPageState.h"
#include "App/Desktop/MemoryPageState.h"
#include "App/Desktop/NetworkPageState.h"
#include "App/Desktop/SiliconPageStates.h"
