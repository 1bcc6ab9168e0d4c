#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillmere {

// The SMC's value encodings. Integers are stored big-endian and "flt " in
// the host's little-endian order, as the SMC keeps them.
//
//   type    bytes  value
//   "flt "  4      IEEE single, little-endian; none when infinite or NaN
//   "ui8 "  >= 1   unsigned byte
//   "ui16"  >= 2   unsigned 16-bit, big-endian
//   "ui32"  4      unsigned 32-bit, big-endian
//   "si8 "  >= 1   signed byte
//   "si16"  >= 2   signed 16-bit, big-endian
//   "sp78"  >= 2   "si16" / 256
//   "fpe2"  >= 2   "ui16" / 4
//
// A type matches only exactly, trailing space included; any other type, or
// too few bytes, gives none. No more than the first four bytes are read.
struct SMCDecoder {
    static std::optional<double> decode(std::span<const std::uint8_t> bytes,
                                        std::string_view type);
};

}  // namespace quillmere
