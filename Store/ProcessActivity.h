#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// One process of one process-list reading, as the recording loop hands it to
// the recorder.
struct ProcessActivity {
    static constexpr std::size_t maximumNameLength = 64;

    std::string name;  // normalised, see make
    float cpu = 0;     // never negative, NaN or infinite
    float watts = 0;   // likewise
    std::uint64_t footprint = 0;

    // Keeps the part of the name after its last '/', trims white space and
    // newlines from both ends and keeps at most 64 characters (user-perceived
    // characters, not bytes). Nothing when no name is left. A cpu or watts
    // that is not a finite number above 0 becomes 0. Bytes that are not UTF-8
    // become U+FFFD: names come from other processes and are untrusted.
    static std::optional<ProcessActivity> make(std::string_view name, float cpu, float watts,
                                               std::uint64_t footprint);

    friend bool operator==(const ProcessActivity&, const ProcessActivity&) = default;
};

}  // namespace quillmere
