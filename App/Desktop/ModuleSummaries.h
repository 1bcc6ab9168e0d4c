#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/ModulePageStates.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Models/StatPair.h"

namespace quillmere {

// The texts the overview tiles and module pages show of the CPU, Memory,
// Network and Battery states. Pure functions of the state: a state without a
// sample gives placeholders ("–"), never a failure.

ModuleSummary summary(const CPUPageState& state);
ModuleSummary summary(const MemoryPageState& state);
ModuleSummary summary(const NetworkPageState& state);
ModuleSummary summary(const BatteryPageState& state);

// "Normal", "Warning", "Critical", "Unknown".

// Pressure, App, Compressed, Swap Used.
std::vector<StatPair> memoryKPIs(const MemoryPageState& state);
// Swap Used, Swap Size.
std::vector<StatPair> swapRows(const MemoryPageState& state);
// The summary's figures, then Adapter and Temperature when known; rows whose
// value is the placeholder are left out.
std::vector<StatPair> batteryRows(const BatteryPageState& state);

// One row of the network page's interface table.
struct InterfaceRow {
    std::string name;  // the interface's system name
    std::string kind;  // "Physical", "VPN Tunnel", ...
    bool countsTowardTotal = false;
    bool isActive = false;
    std::string download;
    std::string upload;

    friend bool operator==(const InterfaceRow&, const InterfaceRow&) = default;
};

// "Physical", "Peer to Peer", "VPN Tunnel", "Bridge", "Loopback", "Other".
std::string_view interfaceKindText(InterfaceKind kind);
// Physical and peer-to-peer interfaces, and others only while they carry
// traffic, busiest first (equal traffic by name).
std::vector<InterfaceRow> interfaceRows(
    const std::optional<std::vector<InterfaceRate>>& interfaces);

// Whole percent of a fraction clamped to 0…1; "–" for NaN.
std::string percentText(float fraction);
// A used-memory fraction as bytes of `total` (binary scale); the percent
// text when the total is unknown or the product is not a byte count.
std::string usedBytesText(float fraction, std::optional<double> total);

}  // namespace quillmere
