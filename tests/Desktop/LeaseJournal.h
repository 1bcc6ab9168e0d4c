/*
 * Replaces real sampling in tests: acquirer() gives a coordinator a function that writes down each
 * take and hands back a lease, and that lease writes its release into the same journal.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "App/Desktop/DesktopLeaseCoordinator.h"
#include "Core/Duration.h"

namespace quillmere::testing {

// Leases that write "take cpu 1" and "release cpu 1" into one journal, so a
// test sees what was taken and released, at which interval, in which order.
struct LeaseJournal {
    std::vector<std::string> entries;

    // Shares ownership of the journal, so a late release still has a place to go. Destroying a
    // lease without calling release() writes nothing.
    class Lease final : public SamplingLease {
    public:
        Lease(std::shared_ptr<LeaseJournal> journal, std::string label)
            : journal_(std::move(journal)), label_(std::move(label)) {}
        void release() override {
            // Only the first call is written; a repeat would read like a second lease ending.
            if (!released_) {
                released_ = true;
                journal_->entries.push_back("release " + label_);
            }
        }

    private:
        std::shared_ptr<LeaseJournal> journal_;
        std::string label_;
        bool released_ = false;
    };

    static DesktopLeaseCoordinator::Acquire acquirer(const std::shared_ptr<LeaseJournal>& journal) {
        return [journal](const DesktopLeaseCoordinator::Key& key, Duration interval) {
            const bool isSilicon = std::holds_alternative<SiliconFeed>(key);
            std::string label =
                fmt::format("{}{} {}", isSilicon ? "silicon " : "",
                            DesktopLeaseCoordinator::name(key),
                            std::chrono::duration<double>(interval).count());
            // Has to come before the label is moved into the lease.
            journal->entries.push_back("take " + label);
            return std::make_unique<Lease>(journal, std::move(label));
        };
    }

    // Empties the journal too, so the next call returns just what came since.
    std::vector<std::string> take() { return std::exchange(entries, {}); }
};

}  // namespace quillmere::testing
