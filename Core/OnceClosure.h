#pragma once

#include <functional>
#include <utility>

namespace quillmere {

// A closure that runs at most once, for handles such as leases and listener
// registrations. Dropping a handle whose closure never ran leaves whatever it
// would have ended in place; debug builds warn about it, naming the handle.
class OnceClosure {
public:
    OnceClosure() = default;
    OnceClosure(std::function<void()> closure, const char* handleName)
        : closure_(std::move(closure)), handleName_(handleName) {}
    OnceClosure(OnceClosure&& other) noexcept
        : closure_(std::exchange(other.closure_, nullptr)), handleName_(other.handleName_) {}
    OnceClosure& operator=(OnceClosure&& other) noexcept;
    OnceClosure(const OnceClosure&) = delete;
    OnceClosure& operator=(const OnceClosure&) = delete;
    ~OnceClosure() { warnIfUnused(); }

    // Runs the closure if it has not run yet, then forgets it.
    void run() {
        if (auto closure = std::exchange(closure_, nullptr)) {
            closure();
        }
    }
    // Whether the closure has run (or there never was one).
    bool isUsed() const { return !closure_; }

private:
    void warnIfUnused() const;

    std::function<void()> closure_;
    const char* handleName_ = "";
};

}  // namespace quillmere
