/*
 * Keeps a locked count of held claims: claiming adds one, and releasing or destroying the claim
 * takes it off once. Each claim shares ownership of its demand, so the count is still there to be
 * lowered.
 */
#include "Providers/ProcessListDemand.h"

namespace quillmere {

std::shared_ptr<ProcessListDemand> ProcessListDemand::make() {
    return std::shared_ptr<ProcessListDemand>(new ProcessListDemand());
}

const std::shared_ptr<ProcessListDemand>& ProcessListDemand::shared() {
    // Allocated and never deleted, so claims released during program exit still find it.
    static const std::shared_ptr<ProcessListDemand>* demand =
        new std::shared_ptr<ProcessListDemand>(make());
    return *demand;
}

std::shared_ptr<ProcessListDemand::Claim> ProcessListDemand::claim() {
    {
        const std::lock_guard guard(lock_);
        ++claims_;
    }
    return std::make_shared<Claim>(shared_from_this());
}

bool ProcessListDemand::isClaimed() const {
    const std::lock_guard guard(lock_);
    return claims_ > 0;
}

void ProcessListDemand::withdraw() {
    const std::lock_guard guard(lock_);
    --claims_;
}

void ProcessListDemand::Claim::release() {
    {
        const std::lock_guard guard(lock_);
        if (released_) {
            return;
        }
        // Set under the lock, so two simultaneous releases cannot both withdraw.
        released_ = true;
    }
    demand_->withdraw();
}

}  // namespace quillmere
