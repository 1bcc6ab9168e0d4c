/*
 * Compares two network snapshots and turns the byte counter differences into rates per second,
 * both per interface and as totals.
 */
#include "Providers/NetworkCalculator.h"

#include "Core/MetricError.h"

namespace quillmere {

NetworkRates NetworkCalculator::rates(const NetworkSnapshot& previous,
                                      const NetworkSnapshot& current) {
    if (current.timestamp <= previous.timestamp) {
        throw MetricError::notReady();
    }
    // Timestamps are in nanoseconds, and the check above guarantees a positive divisor.
    const double seconds = static_cast<double>(current.timestamp - previous.timestamp) / 1e9;
    const auto rate = [&](std::uint64_t now, std::uint64_t before) {
        // A counter that went backwards gives 0, not a huge wrapped difference. A rise of
        // 3,000,000 bytes over 1.5 seconds gives 2,000,000 per second.
        return static_cast<double>(now >= before ? now - before : 0) / seconds;
    };
    NetworkRates rates;
    for (const InterfaceCounters& interface : current.interfaces) {
        if (interface.kind == InterfaceKind::loopback) {
            continue;
        }
        const InterfaceCounters* before = nullptr;
        for (const InterfaceCounters& candidate : previous.interfaces) {
            if (candidate.index == interface.index) {
                before = &candidate;
                break;
            }
        }
        // An interface missing from the previous snapshot has no baseline, so it is left out until
        // the next comparison.
        if (before == nullptr) {
            continue;
        }
        const double received = rate(interface.receivedBytes, before->receivedBytes);
        const double sent = rate(interface.sentBytes, before->sentBytes);
        // Totals do not depend on isUp, while the list below does. Interfaces of other kinds can
        // be listed without adding to the totals.
        if (interface.kind == InterfaceKind::physical ||
            interface.kind == InterfaceKind::peerToPeer) {
            rates.receivedPerSecond += received;
            rates.sentPerSecond += sent;
        }
        if (interface.isUp) {
            rates.interfaces.push_back({interface.name, interface.kind, true, received, sent});
        }
    }
    return rates;
}

}  // namespace quillmere
