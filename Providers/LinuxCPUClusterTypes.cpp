/*
 * Works out which logical CPUs are performance or efficiency cores from two sources in turn.
 * `readCPUClusterTypes` first takes the kernel's hybrid CPU lists through `addList` and
 * `LinuxCPUList::parse`. Only when neither list is usable does it walk the CPU directories and
 * match each devicetree text with `appleCoreType`. CPUs that neither source identifies are absent
 * from the map.
 */
#include "Providers/LinuxCPUClusterTypes.h"

#include <array>
#include <utility>

#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Platform/ProcFile.h"

namespace quillmere {

namespace {

// Apple's core names in the devicetree: the M1 family has icestorm and
// firestorm cores, the M2 family blizzard and avalanche.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> appleCores = {{
    {"apple,icestorm", "E"},
    {"apple,blizzard", "E"},
    {"apple,firestorm", "P"},
    {"apple,avalanche", "P"},
}};

// No machine has more logical CPUs than this; a list claiming more is garbage.
constexpr int maximumCPU = 1 << 16;

// True means the list was read and parsed, even if it names no CPU. Parsing finishes before
// `types` is touched, so a malformed list adds nothing.
bool addList(const SystemRoot& root, const char* file, const char* type,
             std::map<std::int64_t, std::string>& types) {
    std::string text;
    if (ProcFile::read(root.path(file), text, 64 * 1024) != 0) {
        return false;
    }
    const auto cpus = LinuxCPUList::parse(text);
    if (!cpus) {
        return false;
    }
    for (const int cpu : *cpus) {
        // Assignment overwrites, so a CPU in both hybrid lists ends up as "E", the list read last.
        types[cpu] = type;
    }
    return true;
}

// The text is a run of NUL-terminated names, and only a whole name matches:
// "apple,icestorm\0arm,v8\0" gives "E" at the first entry. The result points into the constant
// table, so it outlives `compatible`.
std::optional<std::string_view> appleCoreType(std::string_view compatible) {
    for (std::string_view rest = compatible; !rest.empty();) {
        const std::size_t end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        // Without the `npos` check, `end + 1` would wrap to 0 and the loop would repeat the same
        // entry forever.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        for (const auto& [name, type] : appleCores) {
            if (entry == name) {
                return type;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<int>> LinuxCPUList::parse(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::vector<int> cpus;
    if (text.empty()) {
        // An empty list is valid and differs from a malformed one, which gives nothing.
        return cpus;
    }
    // The loop has no end condition, so the text after the last comma is still parsed even when it
    // is empty.
    for (std::string_view rest = text;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        const std::size_t dash = part.find('-');
        const auto first = DecimalText::parseUnsigned(part.substr(0, dash));
        const auto last = dash == std::string_view::npos
                              ? first
                              : DecimalText::parseUnsigned(part.substr(dash + 1));
        // The limit is checked before the range is expanded, or "0-4000000000" would fill memory.
        // The highest number accepted is 65535. One bad part discards the whole list.
        if (!first || !last || *first > *last || *last >= maximumCPU) {
            return std::nullopt;
        }
        for (auto cpu = *first; cpu <= *last; ++cpu) {
            cpus.push_back(static_cast<int>(cpu));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    return cpus;
}

std::map<std::int64_t, std::string> readCPUClusterTypes(const SystemRoot& root) {
    std::map<std::int64_t, std::string> types;
    const bool hybrid = addList(root, "/sys/devices/cpu_core/cpus", "P", types);
    // Read even when the first list succeeded, since a hybrid machine needs both.
    const bool atoms = addList(root, "/sys/devices/cpu_atom/cpus", "E", types);
    if (hybrid || atoms) {
        return types;
    }
    types.clear();
    const std::string cpuDirectory = root.path("/sys/devices/system/cpu");
    DirectoryReader reader;
    std::string path;
    std::string compatible;
    reader.forEach(cpuDirectory.c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        if (name.size() < 4 || name.substr(0, 3) != "cpu") {
            return;
        }
        // Entries such as "cpufreq" and "cpuidle" share the prefix and are dropped here, as the
        // rest of the name is not a number.
        const auto cpu = DecimalText::parseUnsigned(name.substr(3));
        if (!cpu || *cpu >= maximumCPU) {
            return;
        }
        path.assign(cpuDirectory).append("/").append(name).append("/of_node/compatible");
        // of_node is a link into the devicetree, so the file is read through it.
        if (ProcFile::read(path, compatible, 4096) != 0) {
            return;
        }
        if (const auto type = appleCoreType(compatible)) {
            types[static_cast<std::int64_t>(*cpu)] = std::string(*type);
        }
    });
    return types;
}

}  // namespace quillmere
