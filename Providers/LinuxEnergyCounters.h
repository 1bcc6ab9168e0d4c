#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SystemRoot.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// The kernel's cumulative energy counters, as energy used between two reads.
//
//   domain   Linux (µJ counters)
//   core     powercap intel-rapl:P:N zones named "core" (the CPU cores),
//            summed over packages
//   uncore   zones named "uncore" (the integrated GPU); without one, the
//            energy1_input of the selected i915 or xe card's hwmon (a
//            discrete GPU)
//   dram     zones named "dram"
//   psys     zones named "psys" (the platform: SoC, memory, and on many
//            laptops more of the board; not always the whole machine)
//
// Zones named "package-N" are not read: the package holds the other
// domains. Only the MSR interface ("intel-rapl:") is read; its MMIO twin
// ("intel-rapl-mmio:") reports the same package again. AMD processors
// publish their RAPL counters under the same names.
//
// powercap counters wrap at max_energy_range_uj: a reading below the
// previous one adds that range. A counter without a known range (hwmon) or
// whose jump back cannot be a wrap is taken as restarted: it yields no
// energy for that read and counts again from there. A zone that cannot be
// read (energy_uj is readable by root only since Linux 5.10) yields nothing,
// and after a failed read it needs one more read to count from again.
class LinuxEnergyCounters {
public:
    enum class Domain : std::size_t { core, uncore, dram, psys };
    static constexpr std::size_t domainCount = 4;

    struct Reading {
        // Energy since the previous read, per domain; none when the domain
        // has no counter or one of its counters gave no difference.
        std::array<std::optional<std::uint64_t>, domainCount> microjoules{};
        std::uint64_t intervalNanoseconds = 0;
        // Per domain, whether any of its counters could be read now.
        std::array<bool, domainCount> readable{};

        const std::optional<std::uint64_t>& operator[](Domain d) const {
            return microjoules[static_cast<std::size_t>(d)];
        }
        bool wasRead(Domain d) const { return readable[static_cast<std::size_t>(d)]; }
        bool readAny() const { return readable[0] || readable[1] || readable[2] || readable[3]; }
    };

    // Finds the counters once; the set does not change while the system runs.
    LinuxEnergyCounters(const SystemRoot& root, SysfsReader& reader);

    bool has(Domain domain) const;
    bool empty() const { return counters_.empty(); }

    // Reads every counter at time `now` (nanoseconds) into `out`.
    void read(SysfsReader& reader, std::uint64_t now, Reading& out);

    // Forgets every previous reading: the next read only takes a baseline.
    void reset();

private:
    struct Counter {
        Domain domain;
        std::string energyPath;
        std::optional<std::uint64_t> range;
        std::optional<std::uint64_t> previous;
    };

    void addPowercapZones(const SystemRoot& root, SysfsReader& reader);
    void addGPUEnergy(const SystemRoot& root, SysfsReader& reader);

    std::vector<Counter> counters_;
    std::optional<std::uint64_t> previousTime_;
};

}  // namespace quillmere
