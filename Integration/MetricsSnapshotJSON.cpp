/*
 * Translates a snapshot and its nested records between C++ structs and JSON trees, with one
 * encoder and one decoder for each type. The top-level functions handle version and time
 * themselves and hand each present section to the overload for its type, and lists go element by
 * element. The two halves share no key table: a key is spelled once in toJSON and again in
 * fromJSON, so a renamed or added field needs both edited together. Neither half redacts or
 * filters anything, so a caller publishing a record applies redacted() and
 * droppingNonFiniteValues() first.
 */
#include "Integration/MetricsSnapshotJSON.h"

#include "Platform/StrictJSON.h"

namespace quillmere {

using json_coding::Json;
using json_coding::number;
using json_coding::optional;
using json_coding::required;
using json_coding::requireObject;
using json_coding::setOptional;

// Encoding ------------------------------------------------------------------

Json toJSON(const MetricsSnapshot::Cluster& cluster) {
    // Doubles go through number(), because the JSON library itself would print a NaN or infinity
    // as null instead of failing. Strings, integers and booleans need no such check and are
    // assigned directly. The order of the assignments does not matter, as nlohmann::json keeps its
    // keys sorted.
    Json object = Json::object();
    object["kind"] = cluster.kind;
    object["name"] = cluster.name;
    object["active"] = number(cluster.active);
    setOptional(object, "frequencyMHz", cluster.frequencyMHz);
    return object;
}

// An absent cluster list leaves the key out, while a present but empty one becomes "clusters": [].
// The two stay distinct after a round trip, which matters because records compare field by field.
Json toJSON(const MetricsSnapshot::CPU& cpu) {
    Json object = Json::object();
    object["usage"] = number(cpu.usage);
    object["user"] = number(cpu.user);
    object["system"] = number(cpu.system);
    setOptional(object, "clusters", cpu.clusters);
    return object;
}

// Each number here is required, so a single non-finite one makes the whole encoding throw, not
// just this section.
Json toJSON(const MetricsSnapshot::Memory& memory) {
    Json object = Json::object();
    object["total"] = number(memory.total);
    object["used"] = number(memory.used);
    object["app"] = number(memory.app);
    object["wired"] = number(memory.wired);
    object["compressed"] = number(memory.compressed);
    object["cached"] = number(memory.cached);
    object["free"] = number(memory.free);
    object["swapUsed"] = number(memory.swapUsed);
    object["pressure"] = memory.pressure;
    return object;
}

Json toJSON(const MetricsSnapshot::Network& network) {
    Json object = Json::object();
    object["receivedPerSecond"] = number(network.receivedPerSecond);
    object["sentPerSecond"] = number(network.sentPerSecond);
    return object;
}

// The charge stays a fraction, so a battery at 80 percent is written as 0.8. The minutes are an
// integer and are left out when no estimate is held.
Json toJSON(const MetricsSnapshot::Battery& battery) {
    Json object = Json::object();
    object["charge"] = number(battery.charge);
    object["state"] = battery.state;
    setOptional(object, "minutesRemaining", battery.minutesRemaining);
    return object;
}

Json toJSON(const MetricsSnapshot::Power& power) {
    // Starting from an explicit object matters here: with all four readings absent the result is
    // {}, whereas a default-constructed Json would stay null. A present section without readings
    // therefore remains different from a missing section.
    Json object = Json::object();
    setOptional(object, "cpu", power.cpu);
    setOptional(object, "gpu", power.gpu);
    setOptional(object, "neuralEngine", power.neuralEngine);
    setOptional(object, "system", power.system);
    return object;
}

Json toJSON(const MetricsSnapshot::Thermal& thermal) {
    Json object = Json::object();
    object["level"] = thermal.level;
    setOptional(object, "pressure", thermal.pressure);
    object["throttling"] = thermal.throttling;
    setOptional(object, "hottestCelsius", thermal.hottestCelsius);
    return object;
}

// The frequency stays in MHz, as in the struct; the Prometheus encoder is the one that converts to
// hertz.
Json toJSON(const MetricsSnapshot::GPU& gpu) {
    Json object = Json::object();
    object["active"] = number(gpu.active);
    setOptional(object, "frequencyMHz", gpu.frequencyMHz);
    return object;
}

Json toJSON(const MetricsSnapshot::Fan& fan) {
    Json object = Json::object();
    object["index"] = fan.index;
    object["rpm"] = number(fan.rpm);
    return object;
}

// The headline is written whenever it is set, and it may name a process. Only a record that went
// through redacted() is sure to lack it.
Json toJSON(const MetricsSnapshot::Insight& insight) {
    Json object = Json::object();
    object["kind"] = insight.kind;
    object["severity"] = insight.severity;
    object["since"] = number(insight.since);
    setOptional(object, "headline", insight.headline);
    return object;
}

Json toJSON(const MetricsSnapshot::Process& process) {
    Json object = Json::object();
    object["name"] = process.name;
    object["cpu"] = number(process.cpu);
    object["memory"] = number(process.memory);
    return object;
}

// Only the sections that are set produce keys, so a record with nothing but a time encodes as its
// version and time alone. The process list is included if present.
Json toJSON(const MetricsSnapshot& snapshot) {
    Json object = Json::object();
    object["version"] = snapshot.version;
    object["time"] = number(snapshot.time);
    setOptional(object, "cpu", snapshot.cpu);
    setOptional(object, "memory", snapshot.memory);
    setOptional(object, "network", snapshot.network);
    setOptional(object, "battery", snapshot.battery);
    setOptional(object, "power", snapshot.power);
    setOptional(object, "thermal", snapshot.thermal);
    setOptional(object, "gpu", snapshot.gpu);
    setOptional(object, "fans", snapshot.fans);
    setOptional(object, "insights", snapshot.insights);
    setOptional(object, "topProcesses", snapshot.topProcesses);
    return object;
}

// The text comes from the section table. A value outside that table has no entry and would be
// written as an empty string, which the decoder below does not match to a section, so a new
// section needs a table row.
Json toJSON(SnapshotSection section) {
    return std::string(rawValue(section));
}

// Decoding ------------------------------------------------------------------

void fromJSON(const Json& value, MetricsSnapshot::Cluster& cluster) {
    // The shape is checked before a key is read. The section decoders then assign straight into
    // the caller's record, so a throw at a later key leaves the earlier fields already changed;
    // the snapshot decoder guards against that by working on a local.
    requireObject(value, "a cluster");
    cluster.kind = required<std::string>(value, "kind");
    cluster.name = required<std::string>(value, "name");
    cluster.active = required<double>(value, "active");
    cluster.frequencyMHz = optional<double>(value, "frequencyMHz");
}

// An optional field is assigned even when its key is missing, so a value left from earlier use of
// the same record is cleared, not kept.
void fromJSON(const Json& value, MetricsSnapshot::CPU& cpu) {
    requireObject(value, "the CPU section");
    cpu.usage = required<double>(value, "usage");
    cpu.user = required<double>(value, "user");
    cpu.system = required<double>(value, "system");
    cpu.clusters = optional<std::vector<MetricsSnapshot::Cluster>>(value, "clusters");
}

void fromJSON(const Json& value, MetricsSnapshot::Memory& memory) {
    requireObject(value, "the memory section");
    memory.total = required<double>(value, "total");
    memory.used = required<double>(value, "used");
    memory.app = required<double>(value, "app");
    memory.wired = required<double>(value, "wired");
    memory.compressed = required<double>(value, "compressed");
    memory.cached = required<double>(value, "cached");
    memory.free = required<double>(value, "free");
    memory.swapUsed = required<double>(value, "swapUsed");
    // The word is stored as it comes, without comparison to the known pressure words. The same
    // holds for the battery state, thermal level, cluster kind and insight severity, so code that
    // reads them needs a fallback for other text.
    memory.pressure = required<std::string>(value, "pressure");
}

void fromJSON(const Json& value, MetricsSnapshot::Network& network) {
    requireObject(value, "the network section");
    network.receivedPerSecond = required<double>(value, "receivedPerSecond");
    network.sentPerSecond = required<double>(value, "sentPerSecond");
}

void fromJSON(const Json& value, MetricsSnapshot::Battery& battery) {
    requireObject(value, "the battery section");
    battery.charge = required<double>(value, "charge");
    battery.state = required<std::string>(value, "state");
    battery.minutesRemaining = optional<std::int64_t>(value, "minutesRemaining");
}

// No key is required, so {} decodes to a present section with four absent readings, mirroring what
// the encoder writes for one.
void fromJSON(const Json& value, MetricsSnapshot::Power& power) {
    requireObject(value, "the power section");
    power.cpu = optional<double>(value, "cpu");
    power.gpu = optional<double>(value, "gpu");
    power.neuralEngine = optional<double>(value, "neuralEngine");
    power.system = optional<double>(value, "system");
}

void fromJSON(const Json& value, MetricsSnapshot::Thermal& thermal) {
    requireObject(value, "the thermal section");
    thermal.level = required<std::string>(value, "level");
    thermal.pressure = optional<std::string>(value, "pressure");
    thermal.throttling = required<bool>(value, "throttling");
    thermal.hottestCelsius = optional<double>(value, "hottestCelsius");
}

void fromJSON(const Json& value, MetricsSnapshot::GPU& gpu) {
    requireObject(value, "the GPU section");
    gpu.active = required<double>(value, "active");
    gpu.frequencyMHz = optional<double>(value, "frequencyMHz");
}

// The index is read as a 64-bit integer and the speed as a double, matching the struct. The index
// is not checked for range or for duplicates among the fans.
void fromJSON(const Json& value, MetricsSnapshot::Fan& fan) {
    requireObject(value, "a fan");
    fan.index = required<std::int64_t>(value, "index");
    fan.rpm = required<double>(value, "rpm");
}

void fromJSON(const Json& value, MetricsSnapshot::Insight& insight) {
    requireObject(value, "an insight");
    insight.kind = required<std::string>(value, "kind");
    insight.severity = required<std::string>(value, "severity");
    insight.since = required<double>(value, "since");
    insight.headline = optional<std::string>(value, "headline");
}

void fromJSON(const Json& value, MetricsSnapshot::Process& process) {
    requireObject(value, "a process");
    process.name = required<std::string>(value, "name");
    process.cpu = required<double>(value, "cpu");
    process.memory = required<double>(value, "memory");
}

void fromJSON(const Json& value, MetricsSnapshot& snapshot) {
    requireObject(value, "a snapshot");
    // Everything is decoded into a local and moved out at the end. If a key is missing or a nested
    // section fails, the exception leaves the caller's snapshot as it was.
    MetricsSnapshot decoded;
    // Kept as stored: a reader of a later version's file sees its number.
    decoded.version = required<std::int64_t>(value, "version");
    // A missing section key gives an absent section, but a section that is there must decode
    // completely: one bad fan entry fails the whole snapshot, not just the fan list.
    decoded.time = required<double>(value, "time");
    decoded.cpu = optional<MetricsSnapshot::CPU>(value, "cpu");
    decoded.memory = optional<MetricsSnapshot::Memory>(value, "memory");
    decoded.network = optional<MetricsSnapshot::Network>(value, "network");
    decoded.battery = optional<MetricsSnapshot::Battery>(value, "battery");
    decoded.power = optional<MetricsSnapshot::Power>(value, "power");
    decoded.thermal = optional<MetricsSnapshot::Thermal>(value, "thermal");
    decoded.gpu = optional<MetricsSnapshot::GPU>(value, "gpu");
    decoded.fans = optional<std::vector<MetricsSnapshot::Fan>>(value, "fans");
    decoded.insights = optional<std::vector<MetricsSnapshot::Insight>>(value, "insights");
    decoded.topProcesses = optional<std::vector<MetricsSnapshot::Process>>(value, "topProcesses");
    snapshot = std::move(decoded);
}

// Reads a string, then looks it up in the section table. The match is exact, so "cpu" is accepted
// and "CPU" throws. The target is assigned only after a match and keeps its value on failure.
void fromJSON(const Json& value, SnapshotSection& section) {
    std::string raw;
    // Qualified because the overload for plain strings lives in json_coding, while the ones in
    // this namespace take snapshot types.
    json_coding::fromJSON(value, raw);
    auto parsed = parseSnapshotSection(raw);
    if (!parsed) {
        throw DecodingError("unknown section \"" + raw + "\"");
    }
    section = *parsed;
}

}  // namespace quillmere
