#include "Platform/SystemClockChanges.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <thread>

#include "Platform/ProcFile.h"

namespace quillmere {
namespace {

// Arms the timer far in the future: it never expires, it only gets
// cancelled when the clock is set.
bool armForClockChanges(int timer) {
    itimerspec spec{};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return ::timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) ==
           0;
}

class TimerfdObservation final : public SystemClockChanges::Observation {
public:
    explicit TimerfdObservation(std::function<void()> handler)
        : handler_(std::move(handler)),
          timer_(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
          stop_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (!timer_.isOpen() || !stop_.isOpen() || !armForClockChanges(timer_.get())) {
            // Without a timerfd there is simply no notice; callers also
            // re-check the clock at every flush.
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~TimerfdObservation() override {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
            thread_.join();
        }
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "qm-clock-watch");
        pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        for (;;) {
            fds[0].revents = fds[1].revents = 0;
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if (fds[0].revents == 0) {
                continue;
            }
            std::uint64_t expirations = 0;
            if (::read(timer_.get(), &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
                // The clock was set. Re-arm first so a change during the
                // handler is not missed.
                armForClockChanges(timer_.get());
                handler_();
            }
        }
    }

    std::function<void()> handler_;
    FileDescriptor timer_;
    FileDescriptor stop_;
    std::thread thread_;
};

class TimerfdClockChanges final : public SystemClockChanges {
public:
    std::unique_ptr<Observation> observe(std::function<void()> handler) override {
        return std::make_unique<TimerfdObservation>(std::move(handler));
    }
};

}  // namespace

std::shared_ptr<SystemClockChanges> SystemClockChanges::system() {
    static const auto notifier = std::make_shared<TimerfdClockChanges>();
    return notifier;
}

}  // namespace quillmere
