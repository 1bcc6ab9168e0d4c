#pragma once

#include <vector>

#include "App/Models/SamplingLease.h"

namespace quillmere {

// One lease made of several, for an item that shows more than one metric.
// release() releases the inner leases in the order given, then forgets them,
// so a second release() does nothing. Destroyed without release(), it only
// drops its leases, which keep their subscriptions.
class CompositeLease final : public SamplingLease {
public:
    explicit CompositeLease(std::vector<SamplingLeasePtr> leases) : leases_(std::move(leases)) {}

    void release() override {
        // Taken out first, so the lease is empty even if an inner release
        // reaches back here.
        std::vector<SamplingLeasePtr> leases = std::move(leases_);
        leases_.clear();
        for (auto& lease : leases) {
            if (lease) {
                lease->release();
            }
        }
    }

    const std::vector<SamplingLeasePtr>& leases() const { return leases_; }

private:
    std::vector<SamplingLeasePtr> leases_;
};

}  // namespace quillmere
