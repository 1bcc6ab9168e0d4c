#pragma once

namespace quillmere {

// The application's activation policies: regular (a taskbar entry and the
// app's own menu bar) and accessory (none of them).
enum class ActivationPolicy { regular, accessory };

// The application object's side of the activation policy.
class ActivationPolicyApplying {
public:
    virtual ~ActivationPolicyApplying() = default;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Asks for the app to become the active one.
    virtual void activate() = 0;
};

// On Linux every open window has its own taskbar entry and a window raises
// itself when shown, so neither request has anything left to do; the policy
// bookkeeping above it still decides and logs.
class LinuxPolicyApplier final : public ActivationPolicyApplying {
public:
    void setActivationPolicy(ActivationPolicy) override {}
    void activate() override {}
};

}  // namespace quillmere
