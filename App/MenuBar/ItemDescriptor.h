#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/MenuBarModule.h"
#include "App/Models/RendererSpec.h"
#include "Core/Duration.h"

namespace quillmere {

// The fixed description of one status item: what it is called, at which
// interval it samples, how wide its styles draw and what it shows while it
// holds no lease.
struct ItemDescriptor {
    // The module's raw value, or "compact"; the tray's autosave name.
    std::string id;
    // "CPU", ..., or "Compact".
    std::string title;
    // None for the compact item.
    std::optional<MenuBarModule> module;
    Duration interval{};
    std::function<RendererSpec(ItemStyle)> spec;
    ItemContent placeholder;

    // The item of a module: 2 s for CPU, memory and network, 5 s for battery
    // and sensors.
    explicit ItemDescriptor(MenuBarModule module);

    // The compact item (CPU and memory in two lines); made once.
    static const ItemDescriptor& compact();

private:
    ItemDescriptor() = default;
};

}  // namespace quillmere
