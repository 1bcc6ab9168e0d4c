/*
 * Waits on two descriptors at once, a timerfd for the armed instant and an eventfd for closing.
 * Arming and disarming only reset the timer, so a thread blocked in wait sleeps on. Closing makes
 * the eventfd readable, and since nothing reads it back, it stays so and ends later waits too.
 */
#include "Platform/LongTaskWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace quillmere {
namespace {

// libstdc++'s steady clock is CLOCK_MONOTONIC, so its instants arm the
// timerfd as they are.
class TimerfdWatch final : public LongTaskWatch {
public:
    // Non-blocking matters for the timer: if it is re-armed after poll reported it, a blocking
    // read would sleep until the new instant and miss a close.
    TimerfdWatch()
        : timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
          closer_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    // The waiting thread must have left wait before this, or it would go on polling closed
    // descriptor numbers.
    ~TimerfdWatch() override {
        if (timer_ >= 0) {
            ::close(timer_);
        }
        if (closer_ >= 0) {
            ::close(closer_);
        }
    }

    Clock::time_point now() const override { return Clock::now(); }

    void arm(Clock::time_point when) override {
        const auto since = when.time_since_epoch();
        // An instant 12.5 s after the clock's epoch becomes 12 s and 500000000 ns; the nanoseconds
        // must stay below one second.
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(seconds.count());
        spec.it_value.tv_nsec = static_cast<long>(nanoseconds.count());
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) {
            spec.it_value.tv_nsec = 1;  // zero would disarm
        }
        ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr);
    }

    void disarm() override {
        itimerspec spec{};
        ::timerfd_settime(timer_, 0, &spec, nullptr);
    }

    bool wait() override {
        if (timer_ < 0 || closer_ < 0) {
            // Without the descriptors there is no watch: wait for the close.
            pollfd one{closer_, POLLIN, 0};
            // With no closer_ nothing could end the wait, so it returns at once.
            while (closer_ >= 0 && ::poll(&one, 1, -1) < 0 && errno == EINTR) {
            }
            return false;
        }
        pollfd fds[2] = {{timer_, POLLIN, 0}, {closer_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            // Tested before the timer, so a close wins over an alarm that expired at the same
            // time.
            if (fds[1].revents != 0) {
                return false;
            }
            std::uint64_t expirations = 0;
            // A re-arm between the poll and the read empties it: wait again.
            if (::read(timer_, &expirations, sizeof expirations) ==
                    static_cast<ssize_t>(sizeof expirations) &&
                expirations > 0) {
                return true;
            }
        }
    }

    void close() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(closer_, &one, sizeof one);
    }

private:
    const int timer_;
    const int closer_;
};

}  // namespace

std::unique_ptr<LongTaskWatch> LongTaskWatch::system() {
    return std::make_unique<TimerfdWatch>();
}

}  // namespace quillmere
