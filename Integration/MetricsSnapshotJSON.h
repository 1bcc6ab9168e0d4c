#pragma once

#include <nlohmann/json_fwd.hpp>

#include "Integration/MetricsSnapshot.h"
#include "Integration/SnapshotSection.h"

namespace quillmere {

// JSON objects whose keys are exactly the field names. Absent optionals are
// left out (never null); an empty list is written as an empty array.
// Encoding throws EncodingError on a non-finite number; decoding follows the
// strict rules of json_coding and throws DecodingError.
nlohmann::json toJSON(const MetricsSnapshot& snapshot);
nlohmann::json toJSON(const MetricsSnapshot::CPU& cpu);
nlohmann::json toJSON(const MetricsSnapshot::Cluster& cluster);
nlohmann::json toJSON(const MetricsSnapshot::Memory& memory);
nlohmann::json toJSON(const MetricsSnapshot::Network& network);
nlohmann::json toJSON(const MetricsSnapshot::Battery& battery);
nlohmann::json toJSON(const MetricsSnapshot::Power& power);
nlohmann::json toJSON(const MetricsSnapshot::Thermal& thermal);
nlohmann::json toJSON(const MetricsSnapshot::GPU& gpu);
nlohmann::json toJSON(const MetricsSnapshot::Fan& fan);
nlohmann::json toJSON(const MetricsSnapshot::Insight& insight);
nlohmann::json toJSON(const MetricsSnapshot::Process& process);
nlohmann::json toJSON(SnapshotSection section);

void fromJSON(const nlohmann::json& value, MetricsSnapshot& snapshot);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::CPU& cpu);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Cluster& cluster);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Memory& memory);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Network& network);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Battery& battery);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Power& power);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Thermal& thermal);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::GPU& gpu);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Fan& fan);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Insight& insight);
void fromJSON(const nlohmann::json& value, MetricsSnapshot::Process& process);
void fromJSON(const nlohmann::json& value, SnapshotSection& section);

}  // namespace quillmere
