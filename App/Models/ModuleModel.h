#pragma once

#include <optional>
#include <string>

#include "App/Models/ItemModel.h"
#include "App/Models/MenuBarModule.h"
#include "Core/StatusLevel.h"

namespace quillmere {

// A menu-bar module's model: an ItemModel that also tells which module it
// serves, the status of its latest reading and why it has none. Consumers read
// these through the concrete model types.
class ModuleModel : public ItemModel {
public:
    // The ring-buffer capacity of every module model that owns a feed: five
    // minutes of readings at the one-second lease of popovers and pages.
    static constexpr int historyCapacity = 300;

    virtual MenuBarModule module() const = 0;
    virtual StatusLevel status() const = 0;
    // The sentence of the last unavailable reading; none after a good one.
    virtual const std::optional<std::string>& unavailableReason() const = 0;
};

}  // namespace quillmere
