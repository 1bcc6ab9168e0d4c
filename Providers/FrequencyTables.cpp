/*
 * Decodes raw power-manager properties into lists of MHz per performance state. fromProperties
 * settles which property names to use, falling back on clusterKeys, and then passes each one
 * through table to frequencies. A missing name or property ends as an empty list, not an error.
 * This machine's own tables take another path, through LinuxFrequencyTables, and are cached by
 * current.
 */
#include "Providers/FrequencyTables.h"

#include <algorithm>

#include "Platform/StrictJSON.h"
#include "Platform/SystemRoot.h"
#include "Providers/ChipMap.h"
#include "Providers/LinuxFrequencyTables.h"

namespace quillmere {

namespace {

// Both property layouts decoded here use 8-byte entries: frequencies reads the first four bytes of
// each, clusterKeys the first two.
constexpr std::size_t entrySize = 8;

// Needs at least four bytes. Each byte is widened to unsigned before the shift, so a high top byte
// does not run into the sign bit of an int.
std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::vector<double> table(const PowerManagerProperties& properties,
                          const std::optional<std::string>& name, double divisor) {
    if (!name) {
        return {};
    }
    const auto property = properties.find(*name);
    if (property == properties.end()) {
        return {};
    }
    return FrequencyTables::frequencies(property->second, divisor);
}

}  // namespace

const FrequencyTables& FrequencyTables::empty() {
    static const FrequencyTables tables;
    return tables;
}

const FrequencyTables& FrequencyTables::current() {
    static const FrequencyTables tables = LinuxFrequencyTables::read(SystemRoot::live());
    return tables;
}

FrequencyTables FrequencyTables::forChip(const Chip& chip) {
    // A chip without a profile gives null here, which selects the GPU-only keys below.
    const ChipProfile* profile = ChipMap::profile(chip);
    return fromProperties(readPowerManagerProperties(), profile != nullptr
                                                            ? profile->frequencyTables
                                                            : FrequencyTableKeys::gpuOnly());
}

FrequencyTables FrequencyTables::fromProperties(const PowerManagerProperties& properties,
                                                const FrequencyTableKeys& keys) {
    std::optional<std::string> efficiency = keys.efficiency;
    std::optional<std::string> performance = keys.performance;
    // Both divisors lead to MHz: 2,064,000,000 Hz divided by 1,000,000 and 2,064,000 kHz divided
    // by 1,000 each give 2064.
    const double cpuDivisor = keys.cpuUnitIsHz ? 1'000'000.0 : 1'000.0;
    // Only the efficiency table decides on the fallback. If it is present but the performance
    // table is not, the performance list simply stays empty.
    if (!(efficiency && properties.contains(*efficiency))) {
        const auto clusters = properties.find("acc-clusters");
        if (clusters != properties.end()) {
            // Both names are replaced together, so the pair comes from one source. With too few
            // clusters the original names stay.
            if (auto names = clusterKeys(clusters->second)) {
                efficiency = std::move(names->first);
                performance = std::move(names->second);
            }
        }
    }
    return {table(properties, efficiency, cpuDivisor), table(properties, performance, cpuDivisor),
            table(properties, keys.gpu, 1'000'000.0)};
}

std::vector<double> FrequencyTables::frequencies(std::span<const std::uint8_t> bytes,
                                                 double divisor) {
    std::vector<double> result;
    result.reserve(bytes.size() / entrySize);
    // Trailing bytes that do not fill an entry are ignored: 20 bytes give two frequencies.
    for (std::size_t at = 0; at + entrySize <= bytes.size(); at += entrySize) {
        result.push_back(static_cast<double>(littleEndian32(bytes.subspan(at, 4))) / divisor);
    }
    return result;
}

std::optional<std::pair<std::string, std::string>> FrequencyTables::clusterKeys(
    std::span<const std::uint8_t> bytes) {
    std::vector<std::pair<std::uint8_t, std::string>> clusters;  // (ordering, name)
    for (std::size_t at = 0; at + entrySize <= bytes.size(); at += entrySize) {
        // The first byte is the number in the table's name and the second the sort order, so an
        // entry starting 5, 1 becomes "voltage-states5-sram" with order 1.
        clusters.emplace_back(bytes[at + 1],
                              "voltage-states" + std::to_string(bytes[at]) + "-sram");
    }
    if (clusters.size() < 2) {
        return std::nullopt;
    }
    // Ascending order puts the wanted clusters last: orders 2, 0, 1 sort to 0, 1, 2, and those
    // with 1 and 2 become efficiency and performance. Equal orders keep their place in the
    // property.
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::pair{std::move(clusters[clusters.size() - 2].second),
                     std::move(clusters.back().second)};
}

PowerManagerProperties readPowerManagerProperties() {
    return {};
}

// Empty lists are written too, because from_json requires all three keys.
void to_json(nlohmann::json& j, const FrequencyTables& tables) {
    j = nlohmann::json::object();
    j["efficiency"] = json_coding::toJSON(tables.efficiency);
    j["performance"] = json_coding::toJSON(tables.performance);
    j["gpu"] = json_coding::toJSON(tables.gpu);
}

void from_json(const nlohmann::json& j, FrequencyTables& tables) {
    json_coding::requireObject(j, "frequency tables");
    tables.efficiency = json_coding::required<std::vector<double>>(j, "efficiency");
    tables.performance = json_coding::required<std::vector<double>>(j, "performance");
    tables.gpu = json_coding::required<std::vector<double>>(j, "gpu");
}

}  // namespace quillmere
