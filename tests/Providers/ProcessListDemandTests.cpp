/*
 * Checks how claims on a process list demand add up: the demand is claimed while at least one
 * claim is neither released nor destroyed, and each claim withdraws once at most. Except for the
 * shared instance, each test makes its own demand, so no claim leaks from one test into another.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Providers/ProcessListDemand.h"

namespace quillmere {
namespace {

TEST(ProcessListDemandTests, CountsHeldClaims) {
    auto demand = ProcessListDemand::make();
    EXPECT_FALSE(demand->isClaimed());
    auto a = demand->claim();
    auto b = demand->claim();
    a->release();
    EXPECT_TRUE(demand->isClaimed());
    a->release();  // a second release changes nothing
    EXPECT_TRUE(demand->isClaimed());
    a.reset();  // released, then dropped: counted once
    EXPECT_TRUE(demand->isClaimed());
    b.reset();  // dropped without a release withdraws itself
    EXPECT_FALSE(demand->isClaimed());
}

// The claim shares ownership of its demand, so withdrawing late never touches a destroyed object.
// Only the weak pointer can tell, since the local owner is gone by then.
TEST(ProcessListDemandTests, AClaimKeepsItsDemandAlive) {
    std::weak_ptr<ProcessListDemand> weak;
    std::shared_ptr<ProcessListDemand::Claim> claim;
    {
        auto demand = ProcessListDemand::make();
        weak = demand;
        claim = demand->claim();
    }
    EXPECT_FALSE(weak.expired());
    claim.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(ProcessListDemandTests, SharedIsOneInstance) {
    EXPECT_EQ(ProcessListDemand::shared().get(), ProcessListDemand::shared().get());
}

TEST(ProcessListDemandTests, ClaimsFromManyThreads) {
    auto demand = ProcessListDemand::make();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda copies the pointer, so each thread owns the demand. Odd rounds withdraw
        // through the destructor alone; after 2000 claims a single lost update would leave the
        // count off zero.
        threads.emplace_back([demand] {
            for (int i = 0; i < 500; ++i) {
                auto claim = demand->claim();
                (void)demand->isClaimed();
                if (i % 2 == 0) {
                    claim->release();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(demand->isClaimed());
}

}  // namespace
}  // namespace quillmere
