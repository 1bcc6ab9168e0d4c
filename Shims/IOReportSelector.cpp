/*
 * Builds a selector's message text and a hash that agrees with its defaulted equality.
 */
#include "Shims/IOReportSelector.h"

namespace quillmere {

std::string IOReportSelector::description() const {
    return group + "/" + (subgroup ? *subgroup : std::string("*"));
}

}  // namespace quillmere

std::size_t std::hash<quillmere::IOReportSelector>::operator()(
    const quillmere::IOReportSelector& selector) const noexcept {
    const std::hash<std::string> text;
    std::size_t seed = text(selector.group);
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    };
    // None mixes in 0 and a present subgroup its hash plus 1; likewise an empty channel set gives
    // 1, not 0.
    mix(selector.subgroup ? text(*selector.subgroup) + 1 : 0);
    mix(selector.channels ? selector.channels->size() + 1 : 0);
    if (selector.channels) {
        // The set iterates in sorted order, so equal sets mix equally.
        for (const std::string& name : *selector.channels) {
            mix(text(name));
        }
    }
    return seed;
}
