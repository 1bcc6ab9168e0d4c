#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Shims/IOReportChannel.h"

namespace quillmere {

// A sampler's parsed channel layout, kept while the delta's channel list
// stays the same and built again as soon as any channel differs (name,
// unit, format or states). Belongs to one provider on its sampling queue.
template <class Layout>
class IOReportLayoutCache {
public:
    // The layout for `channels`: the cached one when the list equals the one
    // it was built from, else `build(channels)`, which is then kept.
    template <class Build>
    const Layout& layout(const std::vector<IOReportChannel>& channels, Build&& build) {
        if (layout_ && channels_ && *channels_ == channels) {
            return *layout_;
        }
        layout_.emplace(std::forward<Build>(build)(channels));
        channels_ = channels;
        return *layout_;
    }

    const std::optional<std::vector<IOReportChannel>>& channels() const { return channels_; }

private:
    std::optional<std::vector<IOReportChannel>> channels_;
    std::optional<Layout> layout_;
};

}  // namespace quillmere
