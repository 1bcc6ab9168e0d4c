/*
 * Turns the Qt event loop in short rounds until a condition holds or a deadline passes.
 * callWithin() sends its D-Bus call asynchronously and leaves the waiting to waitUntil().
 */
#include "tests/SupportQt/EventLoopWaits.h"

#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace quillmere::testing {

namespace {

void runEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a limit of 0.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        runEventsOnce();
    }
    return true;
}

void settle(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        runEventsOnce();
    }
}

QDBusMessage callWithin(const QDBusConnection& bus, const QDBusMessage& call, int milliseconds) {
    // The same limit goes to D-Bus and to the wait below.
    const QDBusPendingCall pending = bus.asyncCall(call, milliseconds);
    // Polled, not awaited: nothing here depends on a wake-up reaching a loop.
    if (!waitUntil([&] { return pending.isFinished(); }, milliseconds)) {
        return {};
    }
    return pending.reply();
}

}  // namespace quillmere::testing
