#pragma once

#include <cstdint>

namespace quillmere::bench {

// Counts the heap allocations (every operator new, on any thread) made while
// it is alive. Linking the allocation-counter library replaces the global
// operator new; only one counter should be alive at a time.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::uint64_t count() const;
};

// The allocations `body` makes.
template <class Body>
std::uint64_t allocationsDuring(Body&& body) {
    AllocationCounter counter;
    body();
    return counter.count();
}

// Heap allocations per call of `operation`, counted over `operations` calls
// (outside any timed loop).
template <class Operation>
double allocationsPerOperation(Operation&& operation, int operations = 100) {
    const auto count = allocationsDuring([&] {
        for (int i = 0; i < operations; ++i) {
            operation();
        }
    });
    return static_cast<double>(count) / operations;
}

}  // namespace quillmere::bench
