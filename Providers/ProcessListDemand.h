#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace quillmere {

// Counts who needs the full process listing. The process sampler builds the
// listing only while at least one claim is held; a claim makes nothing
// sample by itself.
class ProcessListDemand : public std::enable_shared_from_this<ProcessListDemand> {
public:
    class Claim {
    public:
        explicit Claim(std::shared_ptr<ProcessListDemand> demand) : demand_(std::move(demand)) {}
        ~Claim() { release(); }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // Withdraws the claim; only the first call counts.
        void release();

    private:
        std::shared_ptr<ProcessListDemand> demand_;
        std::mutex lock_;
        bool released_ = false;
    };

    // A demand must live in a shared_ptr, so its claims can keep it alive.
    static std::shared_ptr<ProcessListDemand> make();
    // The process-wide demand, made once and never released.
    static const std::shared_ptr<ProcessListDemand>& shared();

    std::shared_ptr<Claim> claim();
    bool isClaimed() const;

private:
    ProcessListDemand() = default;
    void withdraw();

    mutable std::mutex lock_;
    std::int64_t claims_ = 0;
};

}  // namespace quillmere
