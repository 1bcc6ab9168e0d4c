#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/MainExecutor.h"

namespace quillmere {

// Speaks the palette's result count a moment after it settles: while the
// palette is shown, each change of the summary text restarts a 0.4 second
// wait, after which the summary is read again and announced. Typing quickly
// thus yields one announcement for the last count, and typing that leaves
// the count alone yields none. Stopping drops a pending announcement.
//
// Main thread only.
class PaletteAnnouncer {
public:
    static constexpr std::chrono::milliseconds delay{400};

    PaletteAnnouncer(std::shared_ptr<MainExecutor> main, std::function<std::string()> summary,
                     std::function<void(const std::string&)> announce);
    ~PaletteAnnouncer();
    PaletteAnnouncer(const PaletteAnnouncer&) = delete;
    PaletteAnnouncer& operator=(const PaletteAnnouncer&) = delete;

    // The palette is shown: the current summary is announced after the wait.
    void start();
    // Something the summary depends on changed; a different text restarts
    // the wait.
    void update();
    // The palette is gone: nothing pending is spoken.
    void stop();

private:
    void schedule();

    std::shared_ptr<MainExecutor> main_;
    std::function<std::string()> summary_;
    std::function<void(const std::string&)> announce_;
    std::optional<std::string> identity_;
    DelayedTaskHandle pending_;
    // Lets a pending wait outlive this object harmlessly.
    std::shared_ptr<PaletteAnnouncer*> self_;
};

}  // namespace quillmere
