/*
 * Builds the raw battery record from loosely typed property dictionaries and converts that record
 * to and from JSON. The constructor takes charge, state and times from the power-source
 * description, and the electrical and wear figures from the registry through a helper that also
 * repairs lost signs. Values that cannot be found stay absent instead of becoming zero, which lets
 * the calculation tell unknown from none.
 */
#include "Providers/BatteryRaw.h"

#include "Platform/StrictJSON.h"

namespace quillmere {

namespace {

using Dictionary = PropertyDictionary;

// Registry integers are 32-bit values widened without their sign by some
// firmware: 4294965796 is -1500 mA. A value of 2^31 or more is taken as its
// low 32 bits read as a signed number.
std::optional<std::int64_t> registryInteger(const Dictionary& registry, std::string_view key) {
    const Dictionary::Value* value = registry.find(key);
    // The nested dictionary is consulted only if the key is missing at the top level; a top-level
    // entry wins even when it yields no integer.
    if (value == nullptr) {
        if (const Dictionary* batteryData = Dictionary::dictionary(registry.find("BatteryData"))) {
            value = batteryData->find(key);
        }
    }
    const auto number = Dictionary::integer(value);
    if (!number) {
        return std::nullopt;
    }
    if (*number >= (std::int64_t{1} << 31)) {
        // For 4294965796 the low 32 bits are 0xFFFFFA24, which read as signed give -1500. Values
        // already negative, or below 2^31, skip this and are returned unchanged.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*number & 0xFFFF'FFFF));
    }
    return number;
}

}  // namespace

BatteryRaw::BatteryRaw(const PropertyDictionary* description, const PropertyDictionary& registry,
                       const PropertyDictionary* adapter, std::optional<double> gasGaugeCelsius) {
    // Returning here leaves isPresent false and every other field absent, even if the registry,
    // adapter or temperature had something to offer.
    if (description == nullptr) {
        return;
    }
    const Dictionary& d = *description;
    // A description that doesn't mention presence still counts as a battery; only an explicit
    // false denies it.
    isPresent = Dictionary::boolean(d.find("Is Present")).value_or(true);
    currentCapacity = Dictionary::integer(d.find("Current Capacity"));
    maxCapacity = Dictionary::integer(d.find("Max Capacity"));
    isCharging = Dictionary::boolean(d.find("Is Charging"));
    isCharged = Dictionary::boolean(d.find("Is Charged"));
    if (const std::string* state = Dictionary::text(d.find("Power Source State"))) {
        // Any other text means not on external power, while a missing entry leaves the field
        // unknown.
        onACPower = *state == "AC Power";
    }
    timeToEmpty = Dictionary::integer(d.find("Time to Empty"));
    timeToFull = Dictionary::integer(d.find("Time to Full Charge"));

    cycleCount = registryInteger(registry, "CycleCount");
    voltage = registryInteger(registry, "Voltage");
    amperage = registryInteger(registry, "InstantAmperage");
    designCapacity = registryInteger(registry, "DesignCapacity");
    fullChargeCapacity = registryInteger(registry, "FullChargeCapacity");
    // The fallback applies only when the first key gives no integer; a reported zero is kept as it
    // is.
    if (!fullChargeCapacity) {
        fullChargeCapacity = registryInteger(registry, "AppleRawMaxCapacity");
    }
    if (adapter != nullptr) {
        adapterWatts = Dictionary::integer(adapter->find("Watts"));
    }
    // The parameter hides the field of the same name, hence the explicit this.
    this->gasGaugeCelsius = gasGaugeCelsius;
}

using json = json_coding::Json;
using json_coding::optional;
using json_coding::required;

// The keys must match those in from_json, or a saved record would lose fields when read back.
void to_json(json& j, const BatteryRaw& r) {
    j = json::object();
    j["isPresent"] = r.isPresent;
    json_coding::setOptional(j, "currentCapacity", r.currentCapacity);
    json_coding::setOptional(j, "maxCapacity", r.maxCapacity);
    if (r.isCharging) {
        j["isCharging"] = *r.isCharging;
    }
    if (r.isCharged) {
        j["isCharged"] = *r.isCharged;
    }
    if (r.onACPower) {
        j["onACPower"] = *r.onACPower;
    }
    json_coding::setOptional(j, "timeToEmpty", r.timeToEmpty);
    json_coding::setOptional(j, "timeToFull", r.timeToFull);
    json_coding::setOptional(j, "cycleCount", r.cycleCount);
    json_coding::setOptional(j, "voltage", r.voltage);
    json_coding::setOptional(j, "amperage", r.amperage);
    json_coding::setOptional(j, "fullChargeCapacity", r.fullChargeCapacity);
    json_coding::setOptional(j, "designCapacity", r.designCapacity);
    json_coding::setOptional(j, "adapterWatts", r.adapterWatts);
    json_coding::setOptional(j, "gasGaugeCelsius", r.gasGaugeCelsius);
}

// Only isPresent is required. Every field is assigned, so nothing of the record's earlier content
// survives a complete read.
void from_json(const json& j, BatteryRaw& r) {
    json_coding::requireObject(j, "a battery record");
    r.isPresent = required<bool>(j, "isPresent");
    r.currentCapacity = optional<std::int64_t>(j, "currentCapacity");
    r.maxCapacity = optional<std::int64_t>(j, "maxCapacity");
    r.isCharging = optional<bool>(j, "isCharging");
    r.isCharged = optional<bool>(j, "isCharged");
    r.onACPower = optional<bool>(j, "onACPower");
    r.timeToEmpty = optional<std::int64_t>(j, "timeToEmpty");
    r.timeToFull = optional<std::int64_t>(j, "timeToFull");
    r.cycleCount = optional<std::int64_t>(j, "cycleCount");
    r.voltage = optional<std::int64_t>(j, "voltage");
    r.amperage = optional<std::int64_t>(j, "amperage");
    r.fullChargeCapacity = optional<std::int64_t>(j, "fullChargeCapacity");
    r.designCapacity = optional<std::int64_t>(j, "designCapacity");
    r.adapterWatts = optional<std::int64_t>(j, "adapterWatts");
    r.gasGaugeCelsius = optional<double>(j, "gasGaugeCelsius");
}

}  // namespace quillmere
