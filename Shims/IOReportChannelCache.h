#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Shims/IOReportSelector.h"
#include "Shims/PlatformObject.h"

namespace quillmere {

// The channel dictionaries that each list of selectors produced, kept for
// the life of the process so a list enumerates its channels once. The whole
// list, in order, is the key. Entries are never removed; an entry without
// channels records that the list found none, so it keeps failing without
// asking the library again.
//
// The lock is held only to read or store an entry, never while the library
// is called: two samplers made at once for the same list may both enumerate,
// and the later store replaces the earlier, equal entry.
class IOReportChannelCache {
public:
    struct Entry {
        // An immutable deep copy of the channel dictionary, or none.
        PlatformRef channels;
    };

    static IOReportChannelCache& shared();

    std::optional<Entry> lookup(const std::vector<IOReportSelector>& selectors) const;
    void store(const std::vector<IOReportSelector>& selectors, Entry entry);

private:
    mutable std::mutex mutex_;
    std::map<std::vector<IOReportSelector>, Entry> entries_;
};

}  // namespace quillmere
