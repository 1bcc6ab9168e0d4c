#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// One volume as shown, identified by its mount point.
struct Volume {
    std::string name;
    std::string mountPoint;
    std::string device;  // kernel name without "/dev/" (nvme0n1p2); empty when not a device
    std::string fileSystem;
    bool isStartup = false;
    std::optional<bool> isInternal;
    bool isReadOnly = false;
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;

    const std::string& id() const { return mountPoint; }

    std::uint64_t usedBytes() const {
        return availableBytes > totalBytes ? 0 : totalBytes - availableBytes;
    }
    std::optional<double> usedFraction() const {
        if (totalBytes == 0) {
            return std::nullopt;
        }
        return static_cast<double>(usedBytes()) / static_cast<double>(totalBytes);
    }
    std::optional<double> availableFraction() const {
        if (totalBytes == 0) {
            return std::nullopt;
        }
        return static_cast<double>(availableBytes) / static_cast<double>(totalBytes);
    }

    friend bool operator==(const Volume&, const Volume&) = default;
};

}  // namespace quillmere
