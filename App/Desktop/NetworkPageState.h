#pragma once

#include <optional>
#include <string>

#include "Providers/NetworkRates.h"

namespace quillmere {

// What the Network page and tile draw: the network model's rates and
// failure, copied on a frame of the desktop window's clock.
struct NetworkPageState {
    std::optional<NetworkRates> rates;
    std::optional<std::string> unavailableReason;
};

}  // namespace quillmere
