/*
 * Finds the temperature and fan files once, at construction, and rereads just those files
 * afterwards. The scan first collects candidates from all devices, then picks and orders them into
 * two input lists, one feeding the smc map and one the hid map of a single result object. It also
 * writes the fan count and fan limits straight into that object, where they stay. Each read
 * updates the object in place and returns a reference to it, so a later read changes what an
 * earlier caller still refers to. An input that cannot be read loses its map entry, so an old
 * value does not linger.
 */
#include "Providers/LinuxSensorsSource.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Core/MetricError.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/Utf8.h"
#include "Providers/LinuxPowerSupplies.h"

namespace quillmere {

namespace {

// The scan uses these prefixes twice, to build the service names and then to select among them, so
// both uses have to keep the same text.
constexpr std::string_view socPrefix = "PMU tdie";
constexpr std::string_view storagePrefix = "NAND";
constexpr std::string_view batteryPrefix = "gas gauge battery";

// N of "<kind>N<suffix>" ("temp3_input" is 3 for "temp", "_input").
std::optional<unsigned> channelNumber(std::string_view file, std::string_view kind,
                                      std::string_view suffix) {
    // The strict size test comes first, so at least one character is left for the number and the
    // unsigned subtractions below cannot wrap. "temp_input" has exactly 4 + 6 characters and gives
    // nothing.
    if (file.size() <= kind.size() + suffix.size() || file.substr(0, kind.size()) != kind ||
        file.substr(file.size() - suffix.size()) != suffix) {
        return std::nullopt;
    }
    const auto number = DecimalText::parseUnsigned(
        file.substr(kind.size(), file.size() - kind.size() - suffix.size()));
    // The bound makes the narrowing to unsigned lossless.
    if (!number || *number > 1'000'000) {
        return std::nullopt;
    }
    return static_cast<unsigned>(*number);
}

// An SMC key is four ASCII characters.
bool isKey(std::string_view text) {
    // The range leaves out the space and control characters as well as bytes outside ASCII.
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte > 0x20 && byte < 0x7F;
           });
}

// Copies the names out, so the listing is finished before the caller opens files or lists another
// directory through the same reader. Skipping names with a leading dot also drops "." and "..".
std::vector<std::string> entries(DirectoryReader& directory, const std::string& path) {
    std::vector<std::string> names;
    directory.forEach(path.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (!name.empty() && name.front() != '.') {
            names.emplace_back(name);
        }
    });
    return names;
}

// An absent text stays absent rather than becoming an empty one, so callers can tell a channel
// without a label from one whose label is empty.
std::optional<std::string> repairedText(SysfsReader& reader, const std::string& path) {
    const auto text = reader.text(path);
    return text ? std::optional<std::string>(Utf8::repaired(*text)) : std::nullopt;
}

// The label is filled in a second step, after the channels are sorted. All labels of a device have
// to be known before any channel is chosen, because a "Tdie" anywhere on the chip rules out its
// "Tctl".
struct Channel {
    unsigned number = 0;
    std::optional<std::string> label;
};

}  // namespace

// A null reader is replaced before the scan, which dereferences it. The keys serve the scan alone
// and are not kept.
LinuxSensorsSource::LinuxSensorsSource(SystemRoot root, std::vector<std::string> temperatureKeys,
                                       std::unique_ptr<SysfsReader> reader)
    : root_(std::move(root)),
      reader_(reader ? std::move(reader) : std::make_unique<SysfsReader>()) {
    scan(temperatureKeys);
}

// A name shorter than the prefix cannot match, since substr stops at the end of the name. With
// limit 1, the names "NAND a", "x", "NAND b" and the prefix "NAND" give just position 0.
std::vector<std::size_t> LinuxSensorsSource::matchingIndices(
    std::string_view prefix, std::size_t limit, const std::vector<std::string>& names) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < names.size() && found.size() < limit; ++i) {
        if (std::string_view(names[i]).substr(0, prefix.size()) == prefix) {
            found.push_back(i);
        }
    }
    return found;
}

// Runs once, from the constructor: it appends to the input lists without clearing them, so a
// second run would add every input again.
void LinuxSensorsSource::scan(const std::vector<std::string>& temperatureKeys) {
    DirectoryReader directory;
    SysfsReader& reader = *reader_;

    // hwmon devices in number order (hwmon10 after hwmon9).
    const std::string classPath = root_.path("/sys/class/hwmon");
    std::vector<std::pair<unsigned, std::string>> devices;
    for (auto& name : entries(directory, classPath)) {
        if (const auto n = channelNumber(name, "hwmon", "")) {
            devices.emplace_back(*n, classPath + "/" + name);
        }
    }
    std::sort(devices.begin(), devices.end());

    std::vector<Input> smcFound, hidCandidates, fans;
    // Runs parallel to fans: the limits at index f belong to the fan at index f, so both have to
    // grow together.
    std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> fanLimits;
    for (const auto& [number, base] : devices) {
        // A device without a readable name is still scanned. It fails the chip tests below, but
        // its channels can match an SMC key or the flash label.
        const std::string chip = repairedText(reader, base + "/name").value_or("");

        std::vector<Channel> temperatures;
        std::vector<unsigned> fanChannels;
        for (const auto& file : entries(directory, base)) {
            if (const auto n = channelNumber(file, "temp", "_input")) {
                temperatures.push_back({*n, std::nullopt});
            } else if (const auto f = channelNumber(file, "fan", "_input")) {
                fanChannels.push_back(*f);
            }
        }
        // Directory order is arbitrary. Sorting decides which package or drive comes first and
        // which number each fan gets, so these do not change from one start to the next.
        std::sort(temperatures.begin(), temperatures.end(),
                  [](const Channel& a, const Channel& b) { return a.number < b.number; });
        std::sort(fanChannels.begin(), fanChannels.end());
        bool hasTdie = false;
        for (auto& channel : temperatures) {
            channel.label =
                repairedText(reader, base + "/temp" + std::to_string(channel.number) + "_label");
            hasTdie = hasTdie || channel.label == "Tdie";
        }

        // On Apple silicon the SMC's hwmon channels are named in the
        // devicetree: each child of the device's node has a label and the key.
        std::vector<std::pair<std::string, std::string>>
            keysByLabel;  // label, key ("" if repeated)
        const std::string node = base + "/device/of_node";
        for (const auto& child : entries(directory, node)) {
            const auto label = repairedText(reader, node + "/" + child + "/label");
            const auto key = repairedText(reader, node + "/" + child + "/apple,key-id");
            if (!label || !key || !isKey(*key)) {
                continue;
            }
            const auto same =
                std::find_if(keysByLabel.begin(), keysByLabel.end(),
                             [&](const auto& entry) { return entry.first == *label; });
            // A repeated label keeps its entry with an empty key. Removing the entry instead would
            // let a third node with the same label pass as unique.
            if (same != keysByLabel.end()) {
                same->second.clear();
            } else {
                keysByLabel.emplace_back(*label, *key);
            }
        }

        for (const auto& channel : temperatures) {
            const std::string input = base + "/temp" + std::to_string(channel.number) + "_input";
            if (channel.label) {
                const auto entry =
                    std::find_if(keysByLabel.begin(), keysByLabel.end(),
                                 [&](const auto& e) { return e.first == *channel.label; });
                // The key has to be one the profile asks for and not yet taken, so if two channels
                // lead to the same key, the first in device and channel order wins.
                if (entry != keysByLabel.end() && !entry->second.empty() &&
                    std::find(temperatureKeys.begin(), temperatureKeys.end(), entry->second) !=
                        temperatureKeys.end() &&
                    std::none_of(smcFound.begin(), smcFound.end(),
                                 [&](const Input& i) { return i.name == entry->second; })) {
                    smcFound.push_back({entry->second, input, 1000});
                }
            }
            // An unlabelled channel is named after its number: temp1 of a drivetemp device becomes
            // "NAND drivetemp/temp1".
            const std::string label =
                channel.label.value_or("temp" + std::to_string(channel.number));
            // This choice does not depend on the SMC match above, so one channel can end up in
            // both lists.
            std::string_view prefix;
            if ((chip == "coretemp" && label.rfind("Package id ", 0) == 0) ||
                (chip == "k10temp" && label == (hasTdie ? "Tdie" : "Tctl"))) {
                prefix = socPrefix;
            } else if ((chip == "nvme" && label == "Composite") || chip == "drivetemp" ||
                       label == "NAND Flash Temperature") {
                prefix = storagePrefix;
            }
            if (!prefix.empty()) {
                hidCandidates.push_back(
                    {std::string(prefix) + " " + chip + "/" + label, input, 1000});
            }
        }

        for (const unsigned channel : fanChannels) {
            const std::string stem = base + "/fan" + std::to_string(channel);
            // The name stays empty because a fan's number counts across all devices; it is given
            // further down from the position in this list.
            fans.push_back({"", stem + "_input", 1});
            fanLimits.emplace_back(reader.integer(stem + "_min"), reader.integer(stem + "_max"));
        }
    }

    // The battery the battery sampler shows, while it is there.
    const std::string supplies = root_.path("/sys/class/power_supply");
    std::vector<LinuxPowerSupply> found;
    LinuxPowerSupplies::read(supplies, reader, directory, found);
    const auto internal = LinuxPowerSupplies::internalBattery(found);
    // A missing or absent battery leaves the name empty, which skips the block below.
    const std::string battery = internal && internal->isPresent ? internal->name : std::string();
    bool batteryTemperature = false;
    if (!battery.empty()) {
        const std::string path = supplies + "/" + battery + "/temp";
        // Existence is enough here. A file that is there but gives no value at this moment is
        // still kept as an input and tried again on each read.
        if (ProcFile::exists(path.c_str())) {
            batteryTemperature = true;
            // The divisor 10 turns a raw 305 into 30.5 °C.
            hidCandidates.push_back(
                {std::string(batteryPrefix) + " " + Utf8::repaired(battery) + "/temp", path, 10});
        }
    }
    // One hwmon device is enough, even if none of its channels was chosen; reads then succeed with
    // whatever maps there are instead of throwing.
    available_ = !devices.empty() || batteryTemperature;

    // The profile's keys in the profile's order, then the fans.
    for (const auto& key : temperatureKeys) {
        const auto found = std::find_if(smcFound.begin(), smcFound.end(),
                                        [&](const Input& i) { return i.name == key; });
        if (found != smcFound.end()) {
            smcKeys_.push_back(*found);
        }
    }
    // The cap of 10 also keeps the fan index to one digit, so the keys built below stay four
    // characters long, "F0Ac" to "F9Ac".
    const std::size_t fanCount = std::min(fans.size(), maximumFans);
    if (fanCount > 0) {
        // The count and the limits are not among the inputs, so read neither refreshes nor erases
        // them.
        raw_.smc["FNum"] = static_cast<double>(fanCount);
    }
    for (std::size_t f = 0; f < fanCount; ++f) {
        const std::string stem = "F" + std::to_string(f);
        smcKeys_.push_back({stem + "Ac", fans[f].path, 1});
        const auto& [minimum, maximum] = fanLimits[f];
        if (minimum && maximum && *minimum < *maximum) {
            raw_.smc[stem + "Mn"] = static_cast<double>(*minimum);
            raw_.smc[stem + "Mx"] = static_cast<double>(*maximum);
        }
    }

    // The services to read, in the order their groups are filled.
    std::vector<std::string> names;
    // The names keep the candidates' positions, so an index found in one list is valid in the
    // other.
    for (const auto& candidate : hidCandidates) {
        names.push_back(candidate.name);
    }
    // Taking the first character is defined because no name here is empty: each is a checked
    // four-character key or begins with "F".
    const bool smcTemperatures = std::any_of(smcKeys_.begin(), smcKeys_.end(),
                                             [](const Input& i) { return i.name.front() == 'T'; });
    std::vector<std::size_t> chosen = matchingIndices(batteryPrefix, 1, names);
    for (const std::size_t i : matchingIndices(storagePrefix, 1, names)) {
        chosen.push_back(i);
    }
    if (!smcTemperatures) {
        for (const std::size_t i : matchingIndices(socPrefix, 2, names)) {
            chosen.push_back(i);
        }
    }
    for (const std::size_t i : chosen) {
        hidInputs_.push_back(hidCandidates[i]);
    }
    // Each read stores exactly one value per input, so this capacity is enough for all later
    // calls.
    hidValues_.reserve(hidInputs_.size());
}

// Fan and SMC values go straight into their map. The hid values are gathered first and then
// regrouped by name, since several inputs may share one.
const SensorsRaw& LinuxSensorsSource::read() {
    for (const Input& input : smcKeys_) {
        const auto value = reader_->integer(input.path);
        const auto entry = raw_.smc.find(input.name);
        if (value) {
            const double scaled = static_cast<double>(*value) / input.divisor;
            if (entry != raw_.smc.end()) {
                entry->second = scaled;
            } else {
                raw_.smc.emplace(input.name, scaled);
            }
        } else if (entry != raw_.smc.end()) {
            raw_.smc.erase(entry);
        }
    }
    // Without any hwmon device there are no SMC inputs either, so the loop above did nothing when
    // this throws.
    if (!available_) {
        throw MetricError::unavailable(
            "Temperature and fan sensors are not available on this computer");
    }
    if (hidInputs_.empty()) {
        return raw_;
    }
    hidValues_.clear();
    for (const Input& input : hidInputs_) {
        const auto value = reader_->integer(input.path);
        // A failed read stores NAN instead of being skipped, which keeps the values aligned with
        // the inputs by index.
        hidValues_.push_back(value ? static_cast<double>(*value) / input.divisor : NAN);
    }
    // All lists are emptied before any is refilled. Two k10temp chips can both be named "PMU tdie
    // k10temp/Tdie", and clearing inside the loop below would lose the first chip's value when the
    // second arrives.
    for (const Input& input : hidInputs_) {
        if (const auto list = raw_.hid.find(input.name); list != raw_.hid.end()) {
            list->second.clear();
        }
    }
    for (std::size_t i = 0; i < hidInputs_.size(); ++i) {
        if (!std::isfinite(hidValues_[i])) {
            continue;
        }
        auto list = raw_.hid.find(hidInputs_[i].name);
        if (list == raw_.hid.end()) {
            list = raw_.hid.emplace(hidInputs_[i].name, std::vector<double>()).first;
        }
        list->second.push_back(hidValues_[i]);
    }
    // A list still empty had no readable input this time, so its name is removed rather than left
    // without values.
    for (const Input& input : hidInputs_) {
        if (const auto list = raw_.hid.find(input.name);
            list != raw_.hid.end() && list->second.empty()) {
            raw_.hid.erase(list);
        }
    }
    return raw_;
}

}  // namespace quillmere
