#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace quillmere {

// Lists a directory with getdents64 into a buffer that only grows, so a
// directory walked every tick (/proc, /sys/class/net) costs no allocation once
// warm. "." and ".." are never reported.
class DirectoryReader {
public:
    enum class EntryType { unknown, directory, regular, symlink, other };

    // Calls `visit(name, type)` for each entry. Returns 0, or the errno of the
    // failing open or read (entries already visited stay visited).
    template <class Visit>
    int forEach(const char* path, Visit&& visit) {
        return list(path, std::ref(visit));
    }

private:
    using Visitor = std::function<void(std::string_view, EntryType)>;
    int list(const char* path, const Visitor& visit);

    std::vector<char> buffer_;
};

}  // namespace quillmere
