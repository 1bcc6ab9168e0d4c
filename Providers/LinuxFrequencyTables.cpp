/*
 * Builds one frequency list per core kind from the cpufreq policies. policies() finds and orders
 * the clock domains, the first CPU of each decides its kind through the cluster types, and
 * availableFrequencies() parses the kernel's list. Files that are absent or malformed only leave a
 * table empty; nothing here reports an error.
 */
#include "Providers/LinuxFrequencyTables.h"

#include <algorithm>

#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Providers/CoreKind.h"
#include "Providers/LinuxCPUClusterTypes.h"

namespace quillmere {

namespace {

// Exclusive bound of 65536 on policy numbers, which also keeps the cast to int in range.
constexpr std::uint64_t maximumPolicy = 1 << 16;

}  // namespace

// Policies with an unreadable, malformed or empty CPU list are dropped, so callers may take
// cpus.front() without a check.
std::vector<LinuxFrequencyTables::Policy> LinuxFrequencyTables::policies(const SystemRoot& root) {
    const std::string base = root.path("/sys/devices/system/cpu/cpufreq");
    std::vector<Policy> found;
    DirectoryReader reader;
    std::string text;
    reader.forEach(base.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (name.size() <= 6 || name.substr(0, 6) != "policy") {
            return;
        }
        const auto number = DecimalText::parseUnsigned(name.substr(6));
        if (!number || *number >= maximumPolicy) {
            return;
        }
        Policy policy{static_cast<int>(*number), {}, base + "/" + std::string(name)};
        if (ProcFile::read(policy.directory + "/related_cpus", text, 64 * 1024) != 0) {
            return;
        }
        // related_cpus is written space-separated; the list parser reads commas.
        std::replace(text.begin(), text.end(), ' ', ',');
        // After the replacement a trailing space has become a comma: "0 1 \n" is now "0,1,\n" and
        // must be cut to "0,1" before parsing.
        while (!text.empty() && (text.back() == '\n' || text.back() == ',')) {
            text.pop_back();
        }
        auto cpus = LinuxCPUList::parse(text);
        if (!cpus || cpus->empty()) {
            return;
        }
        policy.cpus = std::move(*cpus);
        found.push_back(std::move(policy));
    });
    // Directory order is arbitrary, and read() relies on number order to choose the first policy
    // of a kind.
    std::sort(found.begin(), found.end(),
              [](const Policy& a, const Policy& b) { return a.number < b.number; });
    return found;
}

// Distinguishes two cases: blank text gives an empty list, while a single field that is not a
// number rejects the whole text.
std::optional<std::vector<double>> LinuxFrequencyTables::availableFrequencies(
    std::string_view text) {
    std::vector<double> megahertz;
    for (std::string_view line = ProcText::trim(text);;) {
        const std::string_view field = ProcText::nextField(line);
        if (field.empty()) {
            break;
        }
        const auto kilohertz = DecimalText::parseUnsigned(field);
        if (!kilohertz) {
            return std::nullopt;
        }
        // From kHz to MHz: 2200000 becomes 2200.0.
        megahertz.push_back(static_cast<double>(*kilohertz) / 1000.0);
    }
    // Sorting has to come first, since unique only removes neighbouring duplicates.
    std::sort(megahertz.begin(), megahertz.end());
    megahertz.erase(std::unique(megahertz.begin(), megahertz.end()), megahertz.end());
    return megahertz;
}

FrequencyTables LinuxFrequencyTables::read(const SystemRoot& root) {
    const auto types = readCPUClusterTypes(root);
    // Without cluster types no policy could be assigned to a kind, so the cpufreq directory is not
    // searched at all.
    if (types.empty()) {
        return {};
    }
    FrequencyTables tables;
    std::string text;
    for (const Policy& policy : policies(root)) {
        // One CPU stands for the whole policy; a policy whose first CPU has no known type is
        // skipped.
        const auto type = types.find(policy.cpus.front());
        if (type == types.end()) {
            continue;
        }
        const CoreKind kind = coreKindForClusterType(type->second);
        if (kind != CoreKind::efficiency && kind != CoreKind::performance) {
            continue;
        }
        std::vector<double>& table =
            kind == CoreKind::efficiency ? tables.efficiency : tables.performance;
        // A kind is done once one of its policies gave a list; a policy
        // without one (or with garbage) leaves the next of its kind to try.
        if (!table.empty() || ProcFile::read(policy.directory + "/scaling_available_frequencies",
                                             text, 64 * 1024) != 0) {
            continue;
        }
        // A blank list leaves the table empty, so the next policy of the same kind still gets its
        // turn.
        if (auto list = availableFrequencies(text)) {
            table = std::move(*list);
        }
    }
    return tables;
}

}  // namespace quillmere
