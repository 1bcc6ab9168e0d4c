/*
 * Converts the samplers' raw records to JSON and back, one to_json and from_json pair per type.
 * Encoding builds a keyed object and lets nlohmann's argument-dependent lookup pick the encoders
 * of nested kinds, drives and interfaces. Decoding goes through the strict shared readers instead,
 * which reach nested types through the small fromJSON forwarders defined here. The key strings
 * appear once in each direction and must stay identical, or a record written here no longer reads
 * back.
 */
#include "Providers/RecordCoding.h"

#include <string>
#include <vector>

#include "Platform/StrictJSON.h"

namespace quillmere {

using json = json_coding::Json;
using json_coding::optional;
using json_coding::required;
using json_coding::requireObject;

// The kind becomes a bare JSON string holding its raw value, unlike an interface kind, which
// becomes an object.
void to_json(json& j, DriveKind kind) {
    j = std::string(rawValue(kind));
}

// Parses into a temporary and assigns last, so `kind` keeps its old value when the text is
// unknown.
void from_json(const json& j, DriveKind& kind) {
    std::string raw;
    json_coding::fromJSON(j, raw);
    const auto parsed = parseDriveKind(raw);
    if (!parsed) {
        throw RecordDecodingError("unknown drive kind \"" + raw + "\"");
    }
    kind = *parsed;
}

// Written as an object whose one key is the raw value and whose value is an empty object: a kind
// with raw value "k" gives {"k": {}}. The decoder below insists on this shape.
void to_json(json& j, InterfaceKind kind) {
    j = json::object();
    j[std::string(rawValue(kind))] = json::object();
}

void from_json(const json& j, InterfaceKind& kind) {
    // The order of the tests matters: begin() may be dereferenced once the value is known to be an
    // object with exactly one member. An empty object has no first member to look at.
    if (!j.is_object() || j.size() != 1 || !j.begin().value().is_object()) {
        throw RecordDecodingError("interface kind is not a single-key object");
    }
    // The key alone carries the kind. The inner object must be there, but its content is not
    // looked at, so extra members inside it are accepted.
    const auto parsed = parseInterfaceKind(j.begin().key());
    if (!parsed) {
        throw RecordDecodingError("unknown interface kind \"" + j.begin().key() + "\"");
    }
    kind = *parsed;
}

// The shared readers find a nested record's decoder by this name, in the
// record's namespace (so not in an unnamed one).
static void fromJSON(const json& j, DriveKind& kind) {
    from_json(j, kind);
}
static void fromJSON(const json& j, InterfaceKind& kind) {
    from_json(j, kind);
}

// Assigning a fresh object first drops whatever `j` held before, so no stale key can survive
// beside the new ones. The other record encoders start the same way.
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
    // Tests whether the flag is present, not whether it is true: a known false is written as
    // false, and the key is left out just when the answer is unknown.
    if (v.isInternal) {
        j["isInternal"] = *v.isInternal;
    }
}

// Fields are filled one by one straight into `v`, so a throw halfway leaves the earlier ones
// already overwritten. Through j.get<VolumeInfo>() this does not show, as the half-filled object
// is discarded. The other record decoders work alike.
void from_json(const json& j, VolumeInfo& v) {
    requireObject(j, "a volume");
    v.mountPoint = required<std::string>(j, "mountPoint");
    v.device = required<std::string>(j, "device");
    v.fileSystem = required<std::string>(j, "fileSystem");
    v.flags = required<std::uint32_t>(j, "flags");
    v.blockSize = required<std::uint32_t>(j, "blockSize");
    v.totalBlocks = required<std::uint64_t>(j, "totalBlocks");
    v.freeBlocks = required<std::uint64_t>(j, "freeBlocks");
    v.availableBlocks = required<std::uint64_t>(j, "availableBlocks");
    v.name = required<std::string>(j, "name");
    v.isInternal = optional<bool>(j, "isInternal");
}

void to_json(json& j, const DriveCounters& d) {
    j = json::object();
    j["id"] = d.id;
    j["name"] = d.name;
    // Goes through the DriveKind encoder above and ends up as a plain string.
    j["kind"] = d.kind;
    j["media"] = d.media;
    j["bytesRead"] = d.bytesRead;
    j["bytesWritten"] = d.bytesWritten;
    j["reads"] = d.reads;
    j["writes"] = d.writes;
}

void from_json(const json& j, DriveCounters& d) {
    requireObject(j, "a drive");
    d.id = required<std::uint64_t>(j, "id");
    d.name = required<std::string>(j, "name");
    d.kind = required<DriveKind>(j, "kind");
    // A drive without a media list reads as one with an empty list. The encoder writes the key
    // even then, so encoding such a record again adds "media": [].
    d.media = optional<std::vector<std::string>>(j, "media").value_or(std::vector<std::string>{});
    d.bytesRead = required<std::uint64_t>(j, "bytesRead");
    d.bytesWritten = required<std::uint64_t>(j, "bytesWritten");
    d.reads = required<std::uint64_t>(j, "reads");
    d.writes = required<std::uint64_t>(j, "writes");
}

// Lets the shared reader decode the elements of a snapshot's drive list. Records that no other
// record here contains, such as VolumeInfo or MemorySnapshot, need no such forwarder.
static void fromJSON(const json& j, DriveCounters& d) {
    from_json(j, d);
}

void to_json(json& j, const DiskIOSnapshot& s) {
    j = json::object();
    j["timestamp"] = s.timestamp;
    j["drives"] = s.drives;
}

// A malformed drive fails the whole snapshot, since its exception is not caught here and no
// shortened list is returned.
void from_json(const json& j, DiskIOSnapshot& s) {
    requireObject(j, "a disk snapshot");
    s.timestamp = required<std::uint64_t>(j, "timestamp");
    s.drives = required<std::vector<DriveCounters>>(j, "drives");
}

void to_json(json& j, const ImportantCapacity& c) {
    j = json::object();
    j["mountPoint"] = c.mountPoint;
    j["availableBytes"] = c.availableBytes;
}

void from_json(const json& j, ImportantCapacity& c) {
    requireObject(j, "an important capacity");
    c.mountPoint = required<std::string>(j, "mountPoint");
    c.availableBytes = required<std::uint64_t>(j, "availableBytes");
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
    // Presence is tested, not the number, so a level of 0 is still written and stays distinct from
    // an absent one.
    if (s.memorystatusLevel) {
        j["memorystatusLevel"] = *s.memorystatusLevel;
    }
    j["swapTotal"] = s.swapTotal;
    j["swapUsed"] = s.swapUsed;
}

void from_json(const json& j, MemorySnapshot& s) {
    requireObject(j, "a memory snapshot");
    s.pageSize = required<std::uint64_t>(j, "pageSize");
    s.physicalMemory = required<std::uint64_t>(j, "physicalMemory");
    s.internalPages = required<std::uint64_t>(j, "internalPages");
    s.externalPages = required<std::uint64_t>(j, "externalPages");
    s.purgeablePages = required<std::uint64_t>(j, "purgeablePages");
    s.wiredPages = required<std::uint64_t>(j, "wiredPages");
    s.compressorPages = required<std::uint64_t>(j, "compressorPages");
    s.freePages = required<std::uint64_t>(j, "freePages");
    s.speculativePages = required<std::uint64_t>(j, "speculativePages");
    s.pressureLevel = required<std::int32_t>(j, "pressureLevel");
    s.memorystatusLevel = optional<std::int32_t>(j, "memorystatusLevel");
    s.swapTotal = required<std::uint64_t>(j, "swapTotal");
    s.swapUsed = required<std::uint64_t>(j, "swapUsed");
}

void to_json(json& j, const InterfaceCounters& c) {
    j = json::object();
    j["index"] = c.index;
    j["name"] = c.name;
    // Uses the InterfaceKind encoder, so this member is a nested single-key object and not a
    // string.
    j["kind"] = c.kind;
    j["isUp"] = c.isUp;
    j["receivedBytes"] = c.receivedBytes;
    j["sentBytes"] = c.sentBytes;
}

void from_json(const json& j, InterfaceCounters& c) {
    requireObject(j, "an interface");
    c.index = required<std::uint32_t>(j, "index");
    c.name = required<std::string>(j, "name");
    c.kind = required<InterfaceKind>(j, "kind");
    c.isUp = required<bool>(j, "isUp");
    c.receivedBytes = required<std::uint64_t>(j, "receivedBytes");
    c.sentBytes = required<std::uint64_t>(j, "sentBytes");
}

// Does for the interface list what the drive forwarder does for drives: the reader of the vector
// in NetworkSnapshot needs it.
static void fromJSON(const json& j, InterfaceCounters& c) {
    from_json(j, c);
}

void to_json(json& j, const NetworkSnapshot& s) {
    j = json::object();
    j["timestamp"] = s.timestamp;
    j["interfaces"] = s.interfaces;
}

void from_json(const json& j, NetworkSnapshot& s) {
    requireObject(j, "a network snapshot");
    s.timestamp = required<std::uint64_t>(j, "timestamp");
    s.interfaces = required<std::vector<InterfaceCounters>>(j, "interfaces");
}

// The table is stored by column, one JSON array per counter, so entry i of each array belongs to
// the process pids[i]. Rows must not be dropped or reordered in one array alone.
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
    // Rows whose counter was not read hold ProcessTable::unreadCounter, written as the ordinary
    // number 2^64 - 1. nlohmann keeps unsigned 64-bit integers exact, so the marker survives; a
    // detour through double would round it.
    j["diskRead"] = t.diskRead;
    j["diskWritten"] = t.diskWritten;
    j["unreadableCount"] = t.unreadableCount;
    j["hidesProcesses"] = t.hidesProcesses;
}

// Optional members get defaults, the rest must be present. The pids have to be decoded before the
// defaults are built, because their number sets the length of the filled-in columns, and the
// length check has to come last, when all seven arrays are in place.
void from_json(const json& j, ProcessTable& t) {
    using Counts = std::vector<std::uint64_t>;
    requireObject(j, "a process table");
    t.timestamp = required<std::uint64_t>(j, "timestamp");
    // A record without this key gets 0, the same value a default-constructed table has.
    t.machTime = optional<std::uint64_t>(j, "machTime").value_or(0);
    t.coreCount = required<int>(j, "coreCount");
    t.hostBusyTicks = required<std::uint32_t>(j, "hostBusyTicks");
    t.hostTotalTicks = required<std::uint32_t>(j, "hostTotalTicks");
    t.pids = required<std::vector<std::int32_t>>(j, "pids");
    t.starts = required<Counts>(j, "starts");
    t.cpuNanos = required<Counts>(j, "cpuNanos");
    t.footprints = required<Counts>(j, "footprints");
    // Counters a source may not have are zero for every process.
    const Counts zeros(t.pids.size(), 0);
    // With three pids and no "energy" key the column becomes {0, 0, 0}. A column that is present
    // is taken as it is, so one with two entries is not padded and fails the check below.
    t.energy = optional<Counts>(j, "energy").value_or(zeros);
    // A missing column reads as zero bytes for each process, which differs from unreadCounter
    // inside a present column, where a single row is marked as not read.
    t.diskRead = optional<Counts>(j, "diskRead").value_or(zeros);
    t.diskWritten = optional<Counts>(j, "diskWritten").value_or(zeros);
    t.unreadableCount = required<int>(j, "unreadableCount");
    t.hidesProcesses = optional<bool>(j, "hidesProcesses").value_or(false);
    // Code that walks the table indexes all arrays by the position of the pid, so a shorter column
    // would be read past its end.
    if (!t.isConsistent()) {
        throw RecordDecodingError("process arrays differ in length");
    }
}

}  // namespace quillmere
