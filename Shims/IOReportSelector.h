#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace quillmere {

// Which IOReport channels a sampler wants: a group, one subgroup or all of
// them (none), and the channel names to keep or all of them (none). None is
// not the same as an empty text or an empty set.
struct IOReportSelector {
    std::string group;
    std::optional<std::string> subgroup;
    std::optional<std::set<std::string>> channels;

    // "group/subgroup", or "group/*" without a subgroup, as messages write it.
    std::string description() const;

    friend bool operator==(const IOReportSelector&, const IOReportSelector&) = default;
    friend auto operator<=>(const IOReportSelector&, const IOReportSelector&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::IOReportSelector> {
    std::size_t operator()(const quillmere::IOReportSelector& selector) const noexcept;
};
