/*
 * Joins paths by plain concatenation, relying on the constructor having stripped the root's
 * trailing slashes.
 */
#include "Platform/SystemRoot.h"

#include <utility>

namespace quillmere {

SystemRoot::SystemRoot(std::string root) : prefix_(std::move(root)) {
    // "/" and "//" both end up empty, so isLive() holds for them too.
    while (!prefix_.empty() && prefix_.back() == '/') {
        prefix_.pop_back();
    }
}

const SystemRoot& SystemRoot::live() {
    static const SystemRoot root;
    return root;
}

std::string SystemRoot::path(std::string_view absolute) const {
    std::string out;
    out.reserve(prefix_.size() + absolute.size());
    // No separator is inserted, so `absolute` must bring its leading slash.
    out.append(prefix_).append(absolute);
    return out;
}

}  // namespace quillmere
