#pragma once

#include <memory>

namespace quillmere {

// One held sampling subscription, whatever produced it: a feed lease, several
// bundled (CompositeLease), a process-list demand. Holders release every kind
// the same way.
//
// Release is explicit: a lease destroyed without release() keeps its
// subscription, as the feed lease it wraps does. release() is idempotent.
// Main thread only.
class SamplingLease {
public:
    virtual ~SamplingLease() = default;
    virtual void release() = 0;
};

using SamplingLeasePtr = std::unique_ptr<SamplingLease>;

}  // namespace quillmere
