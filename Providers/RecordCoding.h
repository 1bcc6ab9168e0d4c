#pragma once

#include <nlohmann/json_fwd.hpp>

#include "Platform/CodingError.h"
#include "Providers/DiskIOSnapshot.h"
#include "Providers/DriveKind.h"
#include "Providers/ImportantCapacitySample.h"
#include "Providers/InterfaceKind.h"
#include "Providers/MemorySnapshot.h"
#include "Providers/NetworkSnapshot.h"
#include "Providers/ProcessTable.h"
#include "Providers/VolumeInfo.h"

namespace quillmere {

// A raw record whose JSON lacks a required key or holds a value of the wrong
// kind (a negative count, text where a number belongs...). Records decode by
// the same strict rules as every other JSON the app reads.
using RecordDecodingError = DecodingError;

// JSON forms of the samplers' raw records: keyed objects named after their
// fields, optional fields left out when absent (absent and null read alike).
// Decoding throws RecordDecodingError. Used through nlohmann's conversions:
//   nlohmann::json j = record;  auto back = j.get<MemorySnapshot>();
void to_json(nlohmann::json& j, DriveKind kind);
void from_json(const nlohmann::json& j, DriveKind& kind);
void to_json(nlohmann::json& j, InterfaceKind kind);
void from_json(const nlohmann::json& j, InterfaceKind& kind);

void to_json(nlohmann::json& j, const VolumeInfo& info);
void from_json(const nlohmann::json& j, VolumeInfo& info);
void to_json(nlohmann::json& j, const DriveCounters& drive);
void from_json(const nlohmann::json& j, DriveCounters& drive);
void to_json(nlohmann::json& j, const DiskIOSnapshot& snapshot);
void from_json(const nlohmann::json& j, DiskIOSnapshot& snapshot);
void to_json(nlohmann::json& j, const ImportantCapacity& capacity);
void from_json(const nlohmann::json& j, ImportantCapacity& capacity);
void to_json(nlohmann::json& j, const MemorySnapshot& snapshot);
void from_json(const nlohmann::json& j, MemorySnapshot& snapshot);
void to_json(nlohmann::json& j, const InterfaceCounters& counters);
void from_json(const nlohmann::json& j, InterfaceCounters& counters);
void to_json(nlohmann::json& j, const NetworkSnapshot& snapshot);
void from_json(const nlohmann::json& j, NetworkSnapshot& snapshot);
void to_json(nlohmann::json& j, const ProcessTable& table);
void from_json(const nlohmann::json& j, ProcessTable& table);

}  // namespace quillmere
