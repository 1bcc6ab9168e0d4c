/*
 * Lists the entries of a power_supply directory and picks the battery that stands for the machine.
 * read() loads just the attributes that matter for a supply's kind, and internalBattery() decides
 * from that list without touching any file.
 */
#include "Providers/LinuxPowerSupplies.h"

namespace quillmere {

void LinuxPowerSupplies::read(const std::string& directory, SysfsReader& reader,
                              DirectoryReader& directoryReader,
                              std::vector<LinuxPowerSupply>& supplies) {
    supplies.clear();
    std::string path;
    // The returned reference is to the one shared `path`, so it holds only until the next call;
    // each use reads its file before asking for another.
    const auto attribute = [&](std::string_view name, std::string_view file) -> const std::string& {
        path.assign(directory).append("/").append(name).append("/").append(file);
        return path;
    };
    directoryReader.forEach(
        directory.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
            if (name.empty() || name.front() == '.') {
                return;
            }
            LinuxPowerSupply supply;
            supply.name.assign(name);
            // A missing or unreadable "scope" compares unequal, so such a supply counts as the
            // machine's own.
            supply.isDevice =
                reader.text(attribute(name, "scope")) == std::optional<std::string_view>("Device");
            if (const auto type = reader.text(attribute(name, "type"))) {
                supply.type.assign(*type);
            }
            if (supply.isDevice) {
                // A peripheral's supply is neither the battery nor external power.
            } else if (supply.type == "Battery") {
                supply.present = reader.integer(attribute(name, "present"));
            } else if (supply.isExternalPower()) {
                supply.online = reader.integer(attribute(name, "online"));
            }
            supplies.push_back(std::move(supply));
        });
}

std::optional<LinuxPowerSupplies::Battery> LinuxPowerSupplies::internalBattery(
    const std::vector<LinuxPowerSupply>& supplies) {
    const LinuxPowerSupply* first = nullptr;
    const LinuxPowerSupply* present = nullptr;
    for (const LinuxPowerSupply& supply : supplies) {
        if (supply.isDevice || supply.type != "Battery") {
            continue;
        }
        // Comparing names makes the result independent of directory order. With BAT0 at `present`
        // 0 and BAT1 at 1, `first` is BAT0 but `present` is BAT1, which is returned.
        if (!first || supply.name < first->name) {
            first = &supply;
        }
        if (supply.present.value_or(1) != 0 && (!present || supply.name < present->name)) {
            present = &supply;
        }
    }
    if (present) {
        return Battery{present->name, true};
    }
    if (first) {
        return Battery{first->name, false};
    }
    return std::nullopt;
}

}  // namespace quillmere
