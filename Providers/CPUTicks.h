#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quillmere {

// The cumulative tick counters of every core: four per core in the order
// user, system, idle, nice. They wrap around at 2^32.
struct CPUTicks {
    static constexpr std::size_t statesPerCore = 4;

    std::vector<std::uint32_t> values;

    CPUTicks() = default;
    // Concatenates the per-core groups in the order given.
    static CPUTicks perCore(std::initializer_list<std::initializer_list<std::uint32_t>> cores);

    std::size_t coreCount() const { return values.size() / statesPerCore; }

    // Makes room for `cores` cores of zeros, keeping the storage (and the
    // values) when the size already matches.
    void resize(std::size_t cores);

    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};

}  // namespace quillmere
