#pragma once

#include <cstdint>
#include <functional>

namespace quillmere {

// Opens a process on the desktop window's Processes page. Popovers carry it
// in their environment; without one, process rows are not buttons.
struct OpenProcessAction {
    std::function<void(std::int32_t pid)> handler;
};

}  // namespace quillmere
