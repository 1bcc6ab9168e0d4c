#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "Core/ActivityGuard.h"
#include "Platform/ActivityAssertion.h"

namespace quillmere {

// Holds a process activity while anything is sampled. Destroying the guard
// ends a held activity.
class ProcessActivityGuard final : public ActivityGuard {
public:
    // User-initiated work that still allows idle system sleep.
    static constexpr std::uint64_t activityOptions = 0x00EFFFFF;
    static constexpr const char* reason = "Updating live system metrics";

    ProcessActivityGuard() = default;
    ~ProcessActivityGuard() override;

    ProcessActivityGuard(const ProcessActivityGuard&) = delete;
    ProcessActivityGuard& operator=(const ProcessActivityGuard&) = delete;

    void setActive(bool active) override;
    bool isHeld() const;

private:
    mutable std::mutex mutex_;
    std::optional<ActivityAssertion::Token> token_;
};

}  // namespace quillmere
