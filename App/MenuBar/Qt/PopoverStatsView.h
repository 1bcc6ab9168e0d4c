#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "App/Models/PopoverSpec.h"

namespace quillmere {

class MemoryBarView;
class NetworkLegendEntry;
class StatBlocks;

// What a popover's card shows under its chart: a set of stat blocks, the
// memory breakdown bar above its blocks, or the network legend. A new
// reading of the same shape only sets the figures.
class PopoverStatsView final : public QWidget {
    Q_OBJECT

public:
    explicit PopoverStatsView(const PopoverSpec::Stats& stats, QWidget* parent = nullptr);

    // Sets new figures in place and says whether it could: another kind of
    // stats, another column count, the bar coming or going or another
    // number of legend entries need a new view, and leave this one as it is.
    bool setStats(const PopoverSpec::Stats& stats);

private:
    bool sameShape(const PopoverSpec::Stats& stats) const;

    std::size_t kind_;
    std::optional<int> columns_;
    StatBlocks* blocks_ = nullptr;
    MemoryBarView* bar_ = nullptr;
    std::vector<NetworkLegendEntry*> entries_;
};

}  // namespace quillmere
