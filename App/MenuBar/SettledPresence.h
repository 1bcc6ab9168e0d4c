#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Core/Duration.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// Whether something another program has is there (a tray host), settled: a
// reading that differs from the settled value is taken only once no other
// has come for `settle`, so a presence that flickers many times a second
// changes nothing, and whatever follows it (the items' sampling, the log)
// changes once per real change. Main thread only.
//
//   SettledPresence host(main, std::chrono::seconds(1), true);
//   host.onChanged = [&] { follow(host.present()); };
//   host.read(false);  // present() turns false a second later, unless
//   host.read(true);   // it comes back meanwhile: then nothing changes
class SettledPresence {
public:
    SettledPresence(std::shared_ptr<MainExecutor> main, Duration settle, bool present);
    ~SettledPresence();
    SettledPresence(const SettledPresence&) = delete;
    SettledPresence& operator=(const SettledPresence&) = delete;

    // The latest reading.
    void read(bool present);
    // Taken at once (a new source, or none), dropping a reading not yet
    // settled.
    void reset(bool present);

    bool present() const { return present_; }
    // The latest reading, settled or not.
    bool latest() const { return waiting_.value_or(present_); }
    // After each change of present().
    std::function<void()> onChanged;

private:
    void take(bool present);

    std::shared_ptr<MainExecutor> main_;
    Duration settle_;
    bool present_;
    DelayedTaskHandle pending_;
    std::optional<bool> waiting_;  // the reading pending_ takes
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillmere
