/*
 * Debounces announcements through one delayed task: start and update both go through schedule,
 * which replaces the pending wait, and stop and the destructor cancel it.
 */
#include "App/Shell/PaletteAnnouncer.h"

namespace quillmere {

PaletteAnnouncer::PaletteAnnouncer(std::shared_ptr<MainExecutor> main,
                                   std::function<std::string()> summary,
                                   std::function<void(const std::string&)> announce)
    : main_(std::move(main)),
      summary_(std::move(summary)),
      announce_(std::move(announce)),
      self_(std::make_shared<PaletteAnnouncer*>(this)) {}

PaletteAnnouncer::~PaletteAnnouncer() {
    pending_.cancel();
}

void PaletteAnnouncer::start() {
    identity_ = summary_();
    schedule();
}

void PaletteAnnouncer::update() {
    // An absent identity_ means not started or stopped, so changes are ignored until start.
    if (!identity_) {
        return;
    }
    std::string current = summary_();
    if (current == *identity_) {
        return;
    }
    identity_ = std::move(current);
    schedule();
}

void PaletteAnnouncer::stop() {
    identity_.reset();
    pending_.cancel();
}

void PaletteAnnouncer::schedule() {
    pending_.cancel();
    // The task holds a weak reference to the boxed pointer. Once the announcer is destroyed, lock
    // fails and the raw pointer is not touched.
    pending_ = main_->postAfter(delay, [weak = std::weak_ptr<PaletteAnnouncer*>(self_)] {
        if (const auto self = weak.lock()) {
            PaletteAnnouncer& announcer = **self;
            announcer.announce_(announcer.summary_());
        }
    });
}

}  // namespace quillmere
