#pragma once

#include <QWidget>

#include <vector>

namespace quillmere {

class ModulePage;

// What the Power, Sensors and GPU pages share in building their widgets.
namespace SiliconPageLayout {

// Blocks stacked at the density's spacing, kept at the top of a card that a
// card row stretches to its neighbour's height.
QWidget* column(const std::vector<QWidget*>& blocks, QWidget* parent);

// Puts `next` in `host`'s layout in place of `current` (which may be null),
// keeping the scroll position; returns `next`.
ModulePage* replace(QWidget* host, ModulePage* current, ModulePage* next);

}  // namespace SiliconPageLayout

}  // namespace quillmere
