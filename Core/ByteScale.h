#pragma once

#include <cstdint>

namespace quillmere {

// How far apart two byte units are. The caller picks it per value: memory
// sizes read naturally in steps of 1024, rates and disk capacities in 1000.
enum class ByteScale : std::uint8_t {
    binary,   // a unit step is 1024
    decimal,  // a unit step is 1000
};

}  // namespace quillmere
