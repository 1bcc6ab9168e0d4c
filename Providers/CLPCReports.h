#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Shims/IOReportHiddenChannel.h"

namespace quillmere {

// The energy counters that each chip's performance-controller (CLPC) driver
// keeps but does not advertise: per driver, the low 32 bits of the report
// identifiers of its CPU, GPU and Neural Engine energy channels. They hold
// for one major version of the operating system only.
struct CLPCReports {
    struct Keys {
        std::uint32_t cpu = 0;
        std::uint32_t gpu = 0;
        std::uint32_t ane = 0;
        bool verified = false;  // the power figures built on them are checked on that chip

        friend bool operator==(const Keys&, const Keys&) = default;
    };

    static constexpr int macOSMajorVersion = 27;

    // By the driver's bundle identifier; built once on first use.
    static const std::map<std::string, Keys, std::less<>>& table();

    // The three hand-built channels "CPU Energy", "GPU Energy" and "ANE
    // Energy" of a driver; nothing for another OS version or a driver not
    // in the table.
    static std::optional<std::vector<IOReportHiddenChannel>> hiddenChannels(
        std::string_view bundleIdentifier, std::uint64_t registryEntryID, int macOSMajor);
};

}  // namespace quillmere
