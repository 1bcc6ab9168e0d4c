/*
 * Implements moving, dropping and ending the two feed handles: a closure still held marks a live
 * registration, and dropping it only warns, without running it.
 */
#include "Core/FeedLease.h"

#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"

namespace quillmere {
namespace {

// The parameter is unused when NDEBUG is defined, as the body is then empty.
void warnDroppedHandle([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    static const Logger logger(LogSubsystem::core, "feeds");
    logger.warning("{} dropped without being released; it stays registered", what);
#endif
}

}  // namespace

FeedLease& FeedLease::operator=(FeedLease&& other) noexcept {
    if (this != &other) {
        if (onRelease_) {
            warnDroppedHandle("FeedLease");
        }
        // Emptying the source keeps its destructor from warning about a registration that now
        // belongs here.
        onRelease_ = std::exchange(other.onRelease_, nullptr);
    }
    return *this;
}

FeedLease::~FeedLease() {
    if (onRelease_) {
        warnDroppedHandle("FeedLease");
    }
}

void FeedLease::release() {
    // Emptied before the call, so a closure that leads back to release finds nothing to run twice.
    if (auto closure = std::exchange(onRelease_, nullptr)) {
        closure();
    }
}

FeedListener& FeedListener::operator=(FeedListener&& other) noexcept {
    if (this != &other) {
        if (onCancel_) {
            warnDroppedHandle("FeedListener");
        }
        onCancel_ = std::exchange(other.onCancel_, nullptr);
    }
    return *this;
}

FeedListener::~FeedListener() {
    if (onCancel_) {
        warnDroppedHandle("FeedListener");
    }
}

void FeedListener::cancel() {
    if (auto closure = std::exchange(onCancel_, nullptr)) {
        closure();
    }
}

}  // namespace quillmere
