/*
 * Turns the state snapshots copied from the models into the titles, figures and rows that tiles
 * and module pages show. Each summary overload fills a ModuleSummary from one state and passes
 * most optional readings through field, so a missing sample ends as a dash and an empty optional
 * is not dereferenced. batteryRows starts from the battery summary, while the memory and interface
 * rows read their input directly. Nothing is kept between calls, so their order does not matter.
 * Memory sizes use binary steps and network rates decimal ones.
 */
#include "App/Desktop/ModuleSummaries.h"

#include <algorithm>
#include <cmath>

#include "App/Desktop/PageValueTexts.h"
#include "App/Models/BatteryModel.h"
#include "Core/ValueTexts.h"

namespace quillmere {

namespace {

using PageValueTexts::field;
using PageValueTexts::percent;
using PageValueTexts::placeholder;

// A memory figure, in binary steps.
std::string bytes(std::optional<std::uint64_t> count) {
    return ValueTexts::bytes(
        count ? std::optional<double>(static_cast<double>(*count)) : std::nullopt,
        ByteScale::binary);
}

}  // namespace

ModuleSummary summary(const CPUPageState& state) {
    const auto& load = state.load;
    std::optional<float> peak;
    // max_element returns the end iterator for an empty range, which must not be dereferenced, so
    // a sample without cores leaves peak empty and shows a dash. Loads of 0.2, 0.9 and 0.4 give a
    // peak of 0.9, shown as 90%.
    if (load && !load->perCore.empty()) {
        peak = *std::max_element(load->perCore.begin(), load->perCore.end());
    }
    ModuleSummary out;
    out.title = "CPU";
    out.hero = DisplayValue::fromFraction(field(load, [](const CPULoad& l) { return l.total; }));
    out.status = state.status;
    out.unavailableReason = state.unavailableReason;
    out.stats = {
        {"User", percent(field(load, [](const CPULoad& l) { return l.user; }))},
        {"System", percent(field(load, [](const CPULoad& l) { return l.system; }))},
        {"Peak Core", percent(peak)},
        {"Cores", load ? std::to_string(load->perCore.size()) : placeholder()},
    };
    return out;
}

ModuleSummary summary(const MemoryPageState& state) {
    const auto& usage = state.usage;
    ModuleSummary out;
    out.title = "Memory";
    out.status = state.status;
    out.unavailableReason = state.unavailableReason;
    // These fields read usage directly, so they need a sample. Without one, hero keeps its default
    // placeholder, and caption and statusText stay absent.
    if (usage) {
        out.hero = DisplayValue::fromBytes(static_cast<double>(usage->used), ByteScale::binary);
        out.caption = "of " + bytes(usage->total) + " used";
        out.statusText = "Pressure " + std::string(memoryPressureName(usage->pressure));
    }
    out.stats = {
        {"App", bytes(field(usage, [](const MemoryUsage& u) { return u.app; }))},
        {"Wired", bytes(field(usage, [](const MemoryUsage& u) { return u.wired; }))},
        {"Compressed", bytes(field(usage, [](const MemoryUsage& u) { return u.compressed; }))},
        {"Swap Used", bytes(field(usage, [](const MemoryUsage& u) { return u.swapUsed; }))},
    };
    return out;
}

ModuleSummary summary(const NetworkPageState& state) {
    // Both rates are taken once and reused below, so the hero, the caption and the stats agree
    // with each other.
    const auto received =
        field(state.rates, [](const NetworkRates& r) { return r.receivedPerSecond; });
    const auto sent = field(state.rates, [](const NetworkRates& r) { return r.sentPerSecond; });
    ModuleSummary out;
    out.title = "Network";
    out.hero = DisplayValue::fromByteRate(received, ByteScale::decimal);
    // The two escaped bytes are a middle dot in UTF-8. A hex escape takes in every hex digit that
    // follows it, so the space after the dot also ends the escape.
    out.caption = "Download \xC2\xB7 Upload " + ValueTexts::rate(sent, ByteScale::decimal);
    out.unavailableReason = state.unavailableReason;
    out.stats = {{"Download", ValueTexts::rate(received, ByteScale::decimal)},
                 {"Upload", ValueTexts::rate(sent, ByteScale::decimal)}};
    return out;
}

ModuleSummary summary(const BatteryPageState& state) {
    const auto& battery = state.battery;
    ModuleSummary out;
    out.title = "Battery";
    out.hero =
        DisplayValue::fromFraction(field(battery, [](const BatteryStatus& b) { return b.charge; }));
    out.caption = BatteryModel::timeRemainingText(battery);
    // With an unavailableReason the text from timeRemainingText stays, since then the page is not
    // waiting for a first reading.
    if (!battery && !state.unavailableReason) {
        // No reading yet: the caption keeps a label over a placeholder, as
        // the other summaries do while they wait, so a lone dash does not
        // read as a machine without a battery.
        out.caption = "Time remaining " + placeholder();
    }
    out.status = state.status;
    out.unavailableReason = state.unavailableReason;
    // The switch has no default, so a state added to BatteryState leaves statusText absent until
    // it gets a case here.
    if (battery) {
        switch (battery->state) {
            case BatteryState::discharging:
                out.statusText = "On Battery";
                break;
            case BatteryState::charging:
                out.statusText = "Charging";
                break;
            case BatteryState::charged:
                out.statusText = "Charged";
                break;
            case BatteryState::acNotCharging:
                out.statusText = "Not Charging";
                break;
        }
    }
    // These fields are optional inside an optional battery. The conditional folds both levels into
    // one, so no battery and a battery that does not report the figure give the same dash.
    const auto watts = battery ? battery->batteryWatts : std::nullopt;
    const auto cycles = battery ? battery->cycleCount : std::nullopt;
    const auto health = battery ? battery->health : std::nullopt;
    out.stats = {
        {"Power", watts ? BatteryModel::wattsText(*watts) : placeholder()},
        {"Cycles", cycles ? std::to_string(*cycles) : placeholder()},
        {"Health", percent(health)},
    };
    return out;
}

std::vector<StatPair> memoryKPIs(const MemoryPageState& state) {
    const auto& usage = state.usage;
    return {
        {"Pressure", usage ? std::string(memoryPressureName(usage->pressure)) : placeholder()},
        {"App", bytes(field(usage, [](const MemoryUsage& u) { return u.app; }))},
        {"Compressed", bytes(field(usage, [](const MemoryUsage& u) { return u.compressed; }))},
        {"Swap Used", bytes(field(usage, [](const MemoryUsage& u) { return u.swapUsed; }))},
    };
}

std::vector<StatPair> swapRows(const MemoryPageState& state) {
    const auto& usage = state.usage;
    return {
        {"Swap Used", bytes(field(usage, [](const MemoryUsage& u) { return u.swapUsed; }))},
        {"Swap Size", bytes(field(usage, [](const MemoryUsage& u) { return u.swapTotal; }))},
    };
}

std::vector<StatPair> batteryRows(const BatteryPageState& state) {
    // Starting from the summary's stats keeps Power, Cycles and Health worded the same on the tile
    // and on the page.
    std::vector<StatPair> rows = summary(state).stats;
    if (const auto& battery = state.battery) {
        if (battery->adapterWatts) {
            rows.push_back({"Adapter", std::to_string(*battery->adapterWatts) + " W"});
        }
        if (battery->temperatureCelsius) {
            rows.push_back(
                {"Temperature", DisplayValue::fromCelsius(battery->temperatureCelsius).text()});
        }
    }
    // This runs after the last row is added, so it covers each of them. It compares texts, so a
    // formatter must return exactly placeholderText for a missing value to be dropped: with power
    // and cycles known but no health, adapter or temperature, two rows remain.
    std::erase_if(rows,
                  [](const StatPair& row) { return row.value == DisplayValue::placeholderText; });
    return rows;
}

std::string_view interfaceKindText(InterfaceKind kind) {
    switch (kind) {
        case InterfaceKind::physical:
            return "Physical";
        case InterfaceKind::peerToPeer:
            return "Peer to Peer";
        case InterfaceKind::tunnel:
            return "VPN Tunnel";
        case InterfaceKind::bridge:
            return "Bridge";
        case InterfaceKind::loopback:
            return "Loopback";
        case InterfaceKind::other:
            return "Other";
    }
    // Reached only by a value outside the enumerators, as each named kind returns above.
    return "Other";
}

std::vector<InterfaceRow> interfaceRows(
    const std::optional<std::vector<InterfaceRate>>& interfaces) {
    // A missing list gives the same empty table as an empty one.
    if (!interfaces) {
        return {};
    }
    // The same test decides which idle interfaces stay and what countsTowardTotal says, so the two
    // cannot drift apart.
    const auto counts = [](const InterfaceRate& i) {
        return i.kind == InterfaceKind::physical || i.kind == InterfaceKind::peerToPeer;
    };
    const auto traffic = [](const InterfaceRate& i) {
        return i.receivedPerSecond + i.sentPerSecond;
    };
    std::vector<InterfaceRate> kept;
    for (const auto& i : *interfaces) {
        // An idle physical interface stays, an idle loopback is dropped, and a tunnel receiving
        // 500 bytes per second and sending none is kept.
        if (counts(i) || traffic(i) > 0) {
            kept.push_back(i);
        }
    }
    // Names decide only between exactly equal sums. Traffic of 300 on wlan0, 0 on eth1 and 300 on
    // eth0 sorts to eth0, wlan0, eth1. A tolerance in place of the exact comparison could break
    // the consistent ordering that the sort requires.
    std::stable_sort(kept.begin(), kept.end(), [&](const InterfaceRate& a, const InterfaceRate& b) {
        const double ta = traffic(a);
        const double tb = traffic(b);
        if (ta != tb) {
            return ta > tb;
        }
        return a.name < b.name;
    });
    std::vector<InterfaceRow> rows;
    rows.reserve(kept.size());
    for (const auto& i : kept) {
        // The values fill InterfaceRow by position. The two flags share a type, as do the two rate
        // texts, so swapping either pair would still compile and show wrong data.
        rows.push_back({i.name, std::string(interfaceKindText(i.kind)), counts(i), traffic(i) > 0,
                        ValueTexts::rate(i.receivedPerSecond, ByteScale::decimal),
                        ValueTexts::rate(i.sentPerSecond, ByteScale::decimal)});
    }
    return rows;
}

std::string percentText(float fraction) {
    return ValueTexts::percent(fraction);
}

std::string usedBytesText(float fraction, std::optional<double> total) {
    if (!total) {
        return percentText(fraction);
    }
    // A negative fraction counts as 0, but one above 1 is not capped. A fraction of 0.25 of
    // 8589934592 bytes gives 2147483648.
    const double product = std::max(0.0, static_cast<double>(fraction)) * *total;
    // 2^64 and beyond, or NaN, is no byte count.
    if (!(product < 18446744073709551616.0)) {
        // The negated less-than is what brings NaN here, since every ordered comparison with NaN
        // is false; testing for greater or equal would let it through.
        return percentText(fraction);
    }
    // Part of a byte is dropped, not rounded: half of 3 bytes is 1.
    return ValueTexts::bytes(std::trunc(product), ByteScale::binary);
}

}  // namespace quillmere
