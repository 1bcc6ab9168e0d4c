/*
 * Supplies an always-empty driver lookup, whose result current() keeps in a function-local static.
 */
#include "Providers/CLPCDriver.h"

namespace quillmere {

std::optional<CLPCDriver> CLPCDriver::read() {
    return std::nullopt;
}

const std::optional<CLPCDriver>& CLPCDriver::current() {
    static const std::optional<CLPCDriver> driver = read();
    return driver;
}

}  // namespace quillmere
