#include "tests/SupportQt/EventLoopWaits.h"

#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace quillmere::testing {

namespace {

void runEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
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
    const QDBusPendingCall pending = bus.asyncCall(call, milliseconds);
    // Polled, not awaited: nothing here depends on a wake-up reaching a loop.
    if (!waitUntil([&] { return pending.isFinished(); }, milliseconds)) {
        return {};
    }
    return pending.reply();
}

qint64 worstTimerLateness(const std::vector<TimedStep>& steps, int spanMs) {
    constexpr int tickMs = 10;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(tickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - tickMs);
        last = now;
    });
    tick.start();
    for (const TimedStep& step : steps) {
        QTimer::singleShot(step.atMs, Qt::PreciseTimer, &loop, step.run);
    }
    QTimer::singleShot(spanMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return worst;
}

}  // namespace quillmere::testing
