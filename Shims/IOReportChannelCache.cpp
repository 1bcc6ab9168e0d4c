/*
 * Keeps channel dictionaries per selector list in one mutex-guarded map.
 */
#include "Shims/IOReportChannelCache.h"

namespace quillmere {

IOReportChannelCache& IOReportChannelCache::shared() {
    static IOReportChannelCache cache;
    return cache;
}

std::optional<IOReportChannelCache::Entry> IOReportChannelCache::lookup(
    const std::vector<IOReportSelector>& selectors) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(selectors);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    // The entry is copied while the lock is held, so the caller's handle does not depend on the
    // map after the lock is gone.
    return found->second;
}

void IOReportChannelCache::store(const std::vector<IOReportSelector>& selectors, Entry entry) {
    const std::lock_guard lock(mutex_);
    entries_[selectors] = std::move(entry);
}

}  // namespace quillmere
