#pragma once

#include <functional>
#include <vector>

#include "App/Desktop/DashboardModule.h"

namespace quillmere {

// What the desktop window needs of the overview's tile configuration: the
// modules of the visible tiles in tile order, and a call after every saved
// change of the tiles.
class OverviewTiles {
public:
    virtual ~OverviewTiles() = default;
    virtual std::vector<DashboardModule> visibleModules() const = 0;
    // Replaces the change callback (one at a time; an empty function clears it).
    virtual void setOnChange(std::function<void()> onChange) = 0;
};

}  // namespace quillmere
