#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Shims/PlatformObject.h"

namespace quillmere {

// A driver channel described by hand, for channels that the library's group
// listing does not offer.
struct IOReportHiddenChannel {
    std::uint64_t driverID = 0;  // registry entry ID of the driver's service
    std::string driverName;
    std::string group;
    std::string subgroup;
    std::string name;
    std::uint64_t reportID = 0;  // the channel's IOReport channel ID

    // An energy counter of the power-management driver: driver "AppleCLPC",
    // group "CLPC", subgroup "Energy Counters".
    static IOReportHiddenChannel clpcEnergy(std::uint64_t driverID, std::uint64_t reportID,
                                            std::string name);

    // The channel description handed to the library: a mutable dictionary of
    // exactly "DriverID", "DriverName", "IOReportGroupName",
    // "IOReportSubGroupName", "IOReportChannelInfo" and "LegendChannel".
    PlatformRef dictionary() const;

    // The unit word of an energy counter, and the packed channel type of a
    // simple channel with one element (format 1, category 2, one element,
    // element index 0).
    static constexpr std::int64_t channelUnit = 0x0300007600000000;
    static constexpr std::int64_t simpleChannelType = 0x0000000100020001;

    friend bool operator==(const IOReportHiddenChannel&, const IOReportHiddenChannel&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::IOReportHiddenChannel> {
    std::size_t operator()(const quillmere::IOReportHiddenChannel& channel) const noexcept;
};
