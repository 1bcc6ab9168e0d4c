/*
 * Picks a single DRM card by walking the class directory once and keeping two candidates: the
 * lowest-numbered card with a known driver, and the lowest-numbered one that also has the boot
 * flag. The flagged candidate wins if there is one. Comparing numbers makes the choice independent
 * of the order in which the directory is listed.
 */
#include "Providers/LinuxDRMCard.h"

#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Platform/ProcFile.h"

namespace quillmere {

std::string_view LinuxDRMCard::driverName(Driver driver) {
    switch (driver) {
        case Driver::i915:
            return "i915";
        case Driver::xe:
            return "xe";
        case Driver::amdgpu:
            return "amdgpu";
    }
    return "";
}

// Goes through driverName, so both directions share one spelling; a new driver must also be added
// to this list to be recognised.
std::optional<LinuxDRMCard::Driver> LinuxDRMCard::driverNamed(std::string_view name) {
    for (const Driver d : {Driver::i915, Driver::xe, Driver::amdgpu}) {
        if (name == driverName(d)) {
            return d;
        }
    }
    return std::nullopt;
}

std::optional<LinuxDRMCard> LinuxDRMCard::select(const SystemRoot& root, SysfsReader& reader) {
    const std::string directory = root.path("/sys/class/drm");
    std::optional<LinuxDRMCard> lowest;
    std::optional<LinuxDRMCard> booted;
    std::string link;
    DirectoryReader listing;
    listing.forEach(directory.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (name.substr(0, 4) != "card") {
            return;
        }
        // "card0" is a card; "card0-eDP-1" is one of its connectors.
        const auto number = DecimalText::parseUnsigned(name.substr(4));
        // For "card0-eDP-1" the text left to parse is "0-eDP-1", not a plain number. The upper
        // bound keeps the cast to int in range.
        if (!number || *number > 1'000'000) {
            return;
        }
        LinuxDRMCard card;
        card.number = static_cast<int>(*number);
        card.path.assign(directory).append("/").append(name);
        if (ProcFile::readLink((card.path + "/device/driver").c_str(), link) != 0) {
            return;
        }
        // Only the last component of the link target counts: a target ending in "/drivers/i915"
        // gives "i915".
        const auto slash = link.rfind('/');
        const auto found =
            driverNamed(slash == std::string::npos ? std::string_view(link)
                                                   : std::string_view(link).substr(slash + 1));
        if (!found) {
            return;
        }
        card.driver = *found;
        if (!lowest || card.number < lowest->number) {
            lowest = card;
        }
        const auto bootVGA = reader.unsignedValue(card.path + "/device/boot_vga");
        // An unreadable boot_vga compares unequal to 1, so such a card can still be chosen as the
        // lowest.
        if (bootVGA == 1u && (!booted || card.number < booted->number)) {
            booted = card;
        }
    });
    return booted ? booted : lowest;
}

}  // namespace quillmere
