#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "App/Models/SamplingLease.h"
#include "Core/FeedLease.h"
#include "Providers/ProcessListDemand.h"

namespace quillmere {

// A lease of the process-list feed together with a claim on the full
// listing: while held, the process sampler lists every process. Release
// ends the feed lease first, then withdraws the claim, and forgets both, so
// the listing is never claimed by a lease that no longer samples.
class ProcessListLease final : public SamplingLease {
public:
    ProcessListLease(FeedLease lease, std::shared_ptr<ProcessListDemand::Claim> claim)
        : lease_(std::move(lease)), claim_(std::move(claim)) {}

    ~ProcessListLease() override = default;

    void release() override {
        if (lease_) {
            lease_->release();
            lease_.reset();
        }
        if (claim_) {
            claim_->release();
            claim_.reset();
        }
    }

private:
    std::optional<FeedLease> lease_;
    std::shared_ptr<ProcessListDemand::Claim> claim_;
};

}  // namespace quillmere
