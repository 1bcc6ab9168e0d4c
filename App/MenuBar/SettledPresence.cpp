#include "App/MenuBar/SettledPresence.h"

#include <utility>

namespace quillmere {

SettledPresence::SettledPresence(std::shared_ptr<MainExecutor> main, Duration settle, bool present)
    : main_(std::move(main)), settle_(settle), present_(present) {}

SettledPresence::~SettledPresence() {
    pending_.cancel();
}

void SettledPresence::read(bool present) {
    // Each reading starts the wait anew; one equal to the settled value ends
    // it, with nothing to change.
    pending_.cancel();
    waiting_.reset();
    if (present == present_) {
        return;
    }
    waiting_ = present;
    pending_ = main_->postAfter(settle_, [this, alive = std::weak_ptr<bool>(alive_), present] {
        if (alive.lock()) {
            take(present);
        }
    });
}

void SettledPresence::reset(bool present) {
    pending_.cancel();
    take(present);
}

void SettledPresence::take(bool present) {
    waiting_.reset();
    if (present == present_) {
        return;
    }
    present_ = present;
    if (onChanged) {
        onChanged();
    }
}

}  // namespace quillmere
