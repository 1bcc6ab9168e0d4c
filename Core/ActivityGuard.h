#pragma once

namespace quillmere {

// Told whether anything is being sampled, so the process can declare that it
// is doing work the user is waiting for.
class ActivityGuard {
public:
    virtual ~ActivityGuard() = default;
    virtual void setActive(bool active) = 0;
};

}  // namespace quillmere
