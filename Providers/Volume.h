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
    std::uint64_t availableBytes = 0;  // what an unprivileged user can still write
    std::uint64_t freeBytes = 0;       // free blocks, those kept back for root included

    const std::string& id() const { return mountPoint; }

    // The figures df gives, so that they match what a user checks them
    // against: used is what is written (total less free); the blocks a file
    // system keeps back for root are neither used nor available to the user,
    // so the shares are of used plus available, not of the total.
    std::uint64_t usedBytes() const { return freeBytes > totalBytes ? 0 : totalBytes - freeBytes; }
    std::optional<double> usedFraction() const {
        const auto whole = usableBytes();
        if (!whole) {
            return std::nullopt;
        }
        return static_cast<double>(usedBytes()) / *whole;
    }
    std::optional<double> availableFraction() const {
        const auto whole = usableBytes();
        if (!whole) {
            return std::nullopt;
        }
        return static_cast<double>(availableBytes) / *whole;
    }

    friend bool operator==(const Volume&, const Volume&) = default;

private:
    // Used plus available, in double so that the sum cannot wrap; none for
    // a volume without size.
    std::optional<double> usableBytes() const {
        const double whole = static_cast<double>(usedBytes()) + static_cast<double>(availableBytes);
        if (totalBytes == 0 || whole <= 0) {
            return std::nullopt;
        }
        return whole;
    }
};

}  // namespace quillmere
