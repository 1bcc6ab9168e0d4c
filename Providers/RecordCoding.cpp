#include "Providers/RecordCoding.h"

#include <limits>

namespace quillmere {

namespace {

using nlohmann::json;

const json& required(const json& j, const char* key) {
    if (!j.is_object()) {
        throw RecordDecodingError("expected an object");
    }
    const auto found = j.find(key);
    if (found == j.end()) {
        throw RecordDecodingError(std::string("missing key \"") + key + "\"");
    }
    return *found;
}

template <class T>
T unsignedValue(const json& value, const char* key) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<T>::max()) {
        throw RecordDecodingError(std::string("\"") + key + "\" is not a count");
    }
    return static_cast<T>(value.get<std::uint64_t>());
}

template <class T>
T unsignedAt(const json& j, const char* key) {
    return unsignedValue<T>(required(j, key), key);
}

template <class T>
T signedValue(const json& value, const char* key) {
    if (!value.is_number_integer()) {
        throw RecordDecodingError(std::string("\"") + key + "\" is not an integer");
    }
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            throw RecordDecodingError(std::string("\"") + key + "\" is out of range");
        }
        return static_cast<T>(v);
    }
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        throw RecordDecodingError(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<T>(v);
}

template <class T>
T signedAt(const json& j, const char* key) {
    return signedValue<T>(required(j, key), key);
}

std::string textAt(const json& j, const char* key) {
    const json& value = required(j, key);
    if (!value.is_string()) {
        throw RecordDecodingError(std::string("\"") + key + "\" is not text");
    }
    return value.get<std::string>();
}

template <class T, class Element>
std::vector<T> arrayOf(const json& value, const char* key, Element element) {
    if (!value.is_array()) {
        throw RecordDecodingError(std::string("\"") + key + "\" is not an array");
    }
    std::vector<T> out;
    out.reserve(value.size());
    for (const json& item : value) {
        out.push_back(element(item));
    }
    return out;
}

std::vector<std::uint64_t> countsAt(const json& j, const char* key) {
    return arrayOf<std::uint64_t>(required(j, key), key, [&](const json& item) {
        return unsignedValue<std::uint64_t>(item, key);
    });
}

}  // namespace

void to_json(json& j, DriveKind kind) {
    j = std::string(rawValue(kind));
}

void from_json(const json& j, DriveKind& kind) {
    if (!j.is_string()) {
        throw RecordDecodingError("drive kind is not text");
    }
    const auto parsed = parseDriveKind(j.get<std::string>());
    if (!parsed) {
        throw RecordDecodingError("unknown drive kind");
    }
    kind = *parsed;
}

void to_json(json& j, InterfaceKind kind) {
    j = json::object();
    j[std::string(rawValue(kind))] = json::object();
}

void from_json(const json& j, InterfaceKind& kind) {
    if (!j.is_object() || j.size() != 1 || !j.begin().value().is_object()) {
        throw RecordDecodingError("interface kind is not a single-key object");
    }
    const auto parsed = parseInterfaceKind(j.begin().key());
    if (!parsed) {
        throw RecordDecodingError("unknown interface kind");
    }
    kind = *parsed;
}

void to_json(json& j, const VolumeInfo& v) {
    j = json::object();
    j["mountPoint"] = v.mountPoint;
    j["device"] = v.device;
    j["fileSystem"] = v.fileSystem;
    j["flags"] = v.flags;
    j["blockSize"] = v.blockSize;
    j["totalBlocks"] = v.totalBlocks;
    j["freeBlocks"] = v.freeBlocks;
    j["availableBlocks"] = v.availableBlocks;
    j["name"] = v.name;
    if (v.isInternal) {
        j["isInternal"] = *v.isInternal;
    }
}

void from_json(const json& j, VolumeInfo& v) {
    v.mountPoint = textAt(j, "mountPoint");
    v.device = textAt(j, "device");
    v.fileSystem = textAt(j, "fileSystem");
    v.flags = unsignedAt<std::uint32_t>(j, "flags");
    v.blockSize = unsignedAt<std::uint32_t>(j, "blockSize");
    v.totalBlocks = unsignedAt<std::uint64_t>(j, "totalBlocks");
    v.freeBlocks = unsignedAt<std::uint64_t>(j, "freeBlocks");
    v.availableBlocks = unsignedAt<std::uint64_t>(j, "availableBlocks");
    v.name = textAt(j, "name");
    v.isInternal.reset();
    if (const auto found = j.find("isInternal"); found != j.end() && !found->is_null()) {
        if (!found->is_boolean()) {
            throw RecordDecodingError("\"isInternal\" is not a flag");
        }
        v.isInternal = found->get<bool>();
    }
}

void to_json(json& j, const DriveCounters& d) {
    j = json::object();
    j["id"] = d.id;
    j["name"] = d.name;
    j["kind"] = d.kind;
    j["media"] = d.media;
    j["bytesRead"] = d.bytesRead;
    j["bytesWritten"] = d.bytesWritten;
    j["reads"] = d.reads;
    j["writes"] = d.writes;
}

void from_json(const json& j, DriveCounters& d) {
    d.id = unsignedAt<std::uint64_t>(j, "id");
    d.name = textAt(j, "name");
    from_json(required(j, "kind"), d.kind);
    d.media.clear();
    if (const auto found = j.find("media"); found != j.end()) {
        d.media = arrayOf<std::string>(*found, "media", [](const json& item) {
            if (!item.is_string()) {
                throw RecordDecodingError("\"media\" holds something other than text");
            }
            return item.get<std::string>();
        });
    }
    d.bytesRead = unsignedAt<std::uint64_t>(j, "bytesRead");
    d.bytesWritten = unsignedAt<std::uint64_t>(j, "bytesWritten");
    d.reads = unsignedAt<std::uint64_t>(j, "reads");
    d.writes = unsignedAt<std::uint64_t>(j, "writes");
}

void to_json(json& j, const DiskIOSnapshot& s) {
    j = json::object();
    j["timestamp"] = s.timestamp;
    j["drives"] = s.drives;
}

void from_json(const json& j, DiskIOSnapshot& s) {
    s.timestamp = unsignedAt<std::uint64_t>(j, "timestamp");
    s.drives = arrayOf<DriveCounters>(required(j, "drives"), "drives", [](const json& item) {
        DriveCounters drive;
        from_json(item, drive);
        return drive;
    });
}

void to_json(json& j, const ImportantCapacity& c) {
    j = json::object();
    j["mountPoint"] = c.mountPoint;
    j["availableBytes"] = c.availableBytes;
}

void from_json(const json& j, ImportantCapacity& c) {
    c.mountPoint = textAt(j, "mountPoint");
    c.availableBytes = unsignedAt<std::uint64_t>(j, "availableBytes");
}

void to_json(json& j, const MemorySnapshot& s) {
    j = json::object();
    j["pageSize"] = s.pageSize;
    j["physicalMemory"] = s.physicalMemory;
    j["internalPages"] = s.internalPages;
    j["externalPages"] = s.externalPages;
    j["purgeablePages"] = s.purgeablePages;
    j["wiredPages"] = s.wiredPages;
    j["compressorPages"] = s.compressorPages;
    j["freePages"] = s.freePages;
    j["speculativePages"] = s.speculativePages;
    j["pressureLevel"] = s.pressureLevel;
    if (s.memorystatusLevel) {
        j["memorystatusLevel"] = *s.memorystatusLevel;
    }
    j["swapTotal"] = s.swapTotal;
    j["swapUsed"] = s.swapUsed;
}

void from_json(const json& j, MemorySnapshot& s) {
    s.pageSize = unsignedAt<std::uint64_t>(j, "pageSize");
    s.physicalMemory = unsignedAt<std::uint64_t>(j, "physicalMemory");
    s.internalPages = unsignedAt<std::uint64_t>(j, "internalPages");
    s.externalPages = unsignedAt<std::uint64_t>(j, "externalPages");
    s.purgeablePages = unsignedAt<std::uint64_t>(j, "purgeablePages");
    s.wiredPages = unsignedAt<std::uint64_t>(j, "wiredPages");
    s.compressorPages = unsignedAt<std::uint64_t>(j, "compressorPages");
    s.freePages = unsignedAt<std::uint64_t>(j, "freePages");
    s.speculativePages = unsignedAt<std::uint64_t>(j, "speculativePages");
    s.pressureLevel = signedAt<std::int32_t>(j, "pressureLevel");
    s.memorystatusLevel.reset();
    if (const auto found = j.find("memorystatusLevel"); found != j.end() && !found->is_null()) {
        s.memorystatusLevel = signedValue<std::int32_t>(*found, "memorystatusLevel");
    }
    s.swapTotal = unsignedAt<std::uint64_t>(j, "swapTotal");
    s.swapUsed = unsignedAt<std::uint64_t>(j, "swapUsed");
}

void to_json(json& j, const InterfaceCounters& c) {
    j = json::object();
    j["index"] = c.index;
    j["name"] = c.name;
    j["kind"] = c.kind;
    j["isUp"] = c.isUp;
    j["receivedBytes"] = c.receivedBytes;
    j["sentBytes"] = c.sentBytes;
}

void from_json(const json& j, InterfaceCounters& c) {
    c.index = unsignedAt<std::uint32_t>(j, "index");
    c.name = textAt(j, "name");
    from_json(required(j, "kind"), c.kind);
    const json& up = required(j, "isUp");
    if (!up.is_boolean()) {
        throw RecordDecodingError("\"isUp\" is not a flag");
    }
    c.isUp = up.get<bool>();
    c.receivedBytes = unsignedAt<std::uint64_t>(j, "receivedBytes");
    c.sentBytes = unsignedAt<std::uint64_t>(j, "sentBytes");
}

void to_json(json& j, const NetworkSnapshot& s) {
    j = json::object();
    j["timestamp"] = s.timestamp;
    j["interfaces"] = s.interfaces;
}

void from_json(const json& j, NetworkSnapshot& s) {
    s.timestamp = unsignedAt<std::uint64_t>(j, "timestamp");
    s.interfaces =
        arrayOf<InterfaceCounters>(required(j, "interfaces"), "interfaces", [](const json& item) {
            InterfaceCounters counters;
            from_json(item, counters);
            return counters;
        });
}

void to_json(json& j, const ProcessTable& t) {
    j = json::object();
    j["timestamp"] = t.timestamp;
    j["machTime"] = t.machTime;
    j["coreCount"] = t.coreCount;
    j["hostBusyTicks"] = t.hostBusyTicks;
    j["hostTotalTicks"] = t.hostTotalTicks;
    j["pids"] = t.pids;
    j["starts"] = t.starts;
    j["cpuNanos"] = t.cpuNanos;
    j["footprints"] = t.footprints;
    j["energy"] = t.energy;
    j["diskRead"] = t.diskRead;
    j["diskWritten"] = t.diskWritten;
    j["unreadableCount"] = t.unreadableCount;
}

void from_json(const json& j, ProcessTable& t) {
    t.timestamp = unsignedAt<std::uint64_t>(j, "timestamp");
    t.machTime = j.contains("machTime") ? unsignedAt<std::uint64_t>(j, "machTime") : 0;
    t.coreCount = signedAt<int>(j, "coreCount");
    t.hostBusyTicks = unsignedAt<std::uint32_t>(j, "hostBusyTicks");
    t.hostTotalTicks = unsignedAt<std::uint32_t>(j, "hostTotalTicks");
    t.pids = arrayOf<std::int32_t>(required(j, "pids"), "pids", [](const json& item) {
        return signedValue<std::int32_t>(item, "pids");
    });
    t.starts = countsAt(j, "starts");
    t.cpuNanos = countsAt(j, "cpuNanos");
    t.footprints = countsAt(j, "footprints");
    const auto optionalCounts = [&](const char* key) {
        return j.contains(key) ? countsAt(j, key) : std::vector<std::uint64_t>(t.pids.size(), 0);
    };
    t.energy = optionalCounts("energy");
    t.diskRead = optionalCounts("diskRead");
    t.diskWritten = optionalCounts("diskWritten");
    t.unreadableCount = signedAt<int>(j, "unreadableCount");
    const std::size_t n = t.pids.size();
    if (t.starts.size() != n || t.cpuNanos.size() != n || t.footprints.size() != n ||
        t.energy.size() != n || t.diskRead.size() != n || t.diskWritten.size() != n) {
        throw RecordDecodingError("process arrays differ in length");
    }
}

}  // namespace quillmere
