/*
 * Describes an IOReport channel by its driver and report IDs and its texts, builds the platform
 * dictionary that represents it, and hashes it for use as a key in unordered containers.
 */
#include "Shims/IOReportHiddenChannel.h"

#include <utility>

namespace quillmere {

IOReportHiddenChannel IOReportHiddenChannel::clpcEnergy(std::uint64_t driverID,
                                                        std::uint64_t reportID, std::string name) {
    return {driverID, "AppleCLPC", "CLPC", "Energy Counters", std::move(name), reportID};
}

PlatformRef IOReportHiddenChannel::dictionary() const {
    // The library keeps 64-bit numbers signed; the IDs keep their bit patterns.
    PlatformRef legend = PlatformObject::array({
        PlatformObject::number(static_cast<std::int64_t>(reportID)),
        PlatformObject::number(simpleChannelType),
        PlatformObject::string(name),
    });
    // The casts change only how an ID is read, not its bits: an ID with all 64 bits set is stored
    // as -1, and casting back to unsigned restores it.
    return PlatformObject::dictionary({
        {"DriverID", PlatformObject::number(static_cast<std::int64_t>(driverID))},
        {"DriverName", PlatformObject::string(driverName)},
        {"IOReportGroupName", PlatformObject::string(group)},
        {"IOReportSubGroupName", PlatformObject::string(subgroup)},
        {"IOReportChannelInfo",
         PlatformObject::dictionary({{"IOReportChannelUnit", PlatformObject::number(channelUnit)}})},
        {"LegendChannel", std::move(legend)},
    });
}

}  // namespace quillmere

std::size_t std::hash<quillmere::IOReportHiddenChannel>::operator()(
    const quillmere::IOReportHiddenChannel& channel) const noexcept {
    const std::hash<std::string> text;
    const std::hash<std::uint64_t> number;
    std::size_t seed = number(channel.driverID);
    for (const std::size_t value :
         {text(channel.driverName), text(channel.group), text(channel.subgroup), text(channel.name),
          number(channel.reportID)}) {
        // Each step mixes in the seed so far, so the order of the fields matters: swapping
        // different group and subgroup texts normally gives another hash. Unsigned arithmetic
        // wraps, so overflow is harmless here.
        seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}
