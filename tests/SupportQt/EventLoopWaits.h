#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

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

// Sends a D-Bus call and runs the event loop until its reply or error comes,
// or `milliseconds` pass (then an invalid message). Tests call this and never
// QDBusConnection::call with BlockWithGui: under load, Qt 6.4 sometimes reads
// that mode's reply without waking its waiting loop, whose own time limit then
// never fires either, and the caller sleeps for good. Seen with the bus
// monitor: the reply delivered and read, the test asleep for minutes.
QDBusMessage callWithin(const QDBusConnection& bus, const QDBusMessage& call, int milliseconds);

}  // namespace quillmere::testing
