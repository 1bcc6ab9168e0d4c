#pragma once

#include <functional>

namespace quillmere::testing {

// D-Bus replies, signals and child processes take real time. These waits run
// the Qt event loop, sleeping briefly between rounds so they never spin, and
// end as soon as they can.

// Runs the event loop until `done` holds or `milliseconds` pass; returns
// whether `done` held.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000);

// Runs the event loop for `milliseconds`, so every reply and signal in flight
// arrives.
void settle(int milliseconds);

}  // namespace quillmere::testing
