#pragma once

#include <memory>
#include <utility>

#include "App/Models/SamplingLease.h"
#include "Core/FeedLease.h"

namespace quillmere {

// A feed's lease (MetricFeed::lease) as a SamplingLease: release() is the
// feed lease's own, so it ends that subscription once.
class FeedSamplingLease final : public SamplingLease {
public:
    explicit FeedSamplingLease(FeedLease lease) : lease_(std::move(lease)) {}

    static SamplingLeasePtr wrapping(FeedLease lease) {
        return std::make_unique<FeedSamplingLease>(std::move(lease));
    }

    void release() override { lease_.release(); }
    bool isReleased() const { return lease_.isReleased(); }

private:
    FeedLease lease_;
};

}  // namespace quillmere
