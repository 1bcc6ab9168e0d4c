#include "tests/SupportQt/EventLoopWaits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

}  // namespace quillmere::testing
