#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/SystemRoot.h"
#include "Providers/LinuxEnergyCounters.h"
#include "Providers/PowerSource.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// Power from the kernel's energy counters and the SMC's system power.
//
//   PowerRaw        Linux
//   deltas          one delta in group "Energy Model", simple channels in
//                   unit "uJ" (see LinuxEnergyCounters for the domains):
//                     "CPU Energy"  RAPL core, summed over packages
//                     "GPU Energy"  RAPL uncore (the integrated GPU), else a
//                                   discrete i915/xe card's hwmon energy1_input
//                     "DRAM"        RAPL dram
//                   a channel is left out of a tick whose counter gave no
//                   difference
//   systemWatts     RAPL psys energy ÷ interval where the platform has that
//                   domain (the SoC, memory and often more of the board, not
//                   always the whole machine); else the SMC hwmon power
//                   channel whose devicetree key (apple,key-id) is "PSTR"
//                   (Apple silicon, µW ÷ 10^6); else none (AMD desktops)
//   clpcVerified    true: there is no power-management driver counter here
//
// There is no Neural Engine, per-cluster or package figure: the package
// energy holds the other domains and has no place of its own.
//
// A counter that does not move measures nothing, so its figure is none,
// never 0 W, from its first still read on: whether it has never moved since
// it was first read (RAPL zones some firmware never updates) or has
// stopped. A CPU counter that has moved and stops is handed on at 0 all the
// same, for the calculator, which gives no figure for it and says after its
// streak that the counters are not updating. With no counter moving and no
// system figure, the source fails with the calculator's stuck note.
//
// energy_uj is readable by root only since Linux 5.10. Without read access
// every counter gives nothing, and with no system figure either the source
// reports "Power readings are not available on this computer"; it never asks for
// more rights. fallBackToEnergyModel does nothing, as these counters are
// the Energy Model's already.
class LinuxPowerSource final : public PowerSource {
public:
    using Clock = std::function<std::uint64_t()>;

    static constexpr const char* unavailableReason =
        "Power readings are not available on this computer";

    explicit LinuxPowerSource(SystemRoot root = {}, SysfsReader reader = {}, Clock clock = {});

    std::optional<PowerRaw> read() override;
    void fallBackToEnergyModel() override {}
    void rebaseline() override;

    // The hwmon input holding the SMC's "PSTR" power, when there is one.
    static std::optional<std::string> systemPowerInput(const SystemRoot& root, SysfsReader& reader);

private:
    std::optional<double> smcSystemWatts();
    // The energy of `domain` in the last reading, when it moved; a counter
    // that stood still measured nothing.
    std::optional<std::uint64_t> moving(LinuxEnergyCounters::Domain domain);

    SysfsReader reader_;
    Clock clock_;
    LinuxEnergyCounters counters_;
    std::optional<std::string> systemPowerPath_;
    LinuxEnergyCounters::Reading reading_;
    IOReportChannel cpuChannel_, gpuChannel_, dramChannel_;
    std::array<bool, LinuxEnergyCounters::domainCount> moved_{};
    bool stoodStill_ = false;  // a readable counter gave no energy this read
};

}  // namespace quillmere
