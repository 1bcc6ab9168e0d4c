#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Providers/SensorsSource.h"
#include "Providers/SysfsReader.h"

namespace quillmere {

// Temperatures and fans from /sys/class/hwmon and the battery's power
// supply, translated into the keys and service names that the sensors
// calculator summarises (hwmon units: m°C, RPM; power_supply `temp`: 0.1 °C).
//
//   SensorsRaw                    Linux
//   smc[<key>], a temperature     an SMC hwmon channel (Apple silicon): the
//   key of the chip's profile     child of `hwmonN/device/of_node` whose
//                                 `label` is the channel's `tempN_label` has
//                                 the key in `apple,key-id`. Labels that are
//                                 missing or name two nodes are skipped.
//                                 `tempN_input` ÷ 1000
//   smc["FNum"]                   the number of `fanN_input` files of every
//                                 hwmon (hwmon order, then channel order), at
//                                 most 10; absent without fans
//   smc["F<n>Ac"]                 the (n+1)-th of those `fanN_input`, RPM
//   smc["F<n>Mn"], ["F<n>Mx"]     its `fanN_min` and `fanN_max`, read once,
//                                 only when both exist with min < max: a
//                                 Super-I/O chip's lone `fanN_min` is an alarm
//                                 limit, not the fan's slowest speed
//   hid["PMU tdie <name>/<label>"] the CPU package: coretemp "Package id N";
//                                 k10temp "Tdie", else "Tctl". At most 2,
//                                 and none when an SMC key beginning with "T"
//                                 is read (as on Apple silicon)
//   hid["NAND <name>/<label>"]    the first drive: nvme "Composite",
//                                 drivetemp, the SMC's "NAND Flash
//                                 Temperature"
//   hid["gas gauge battery        the internal battery's `temp` ÷ 10 (the
//   <supply>/temp"]               battery that the battery sampler shows)
//
// What is read is fixed at construction; nothing is rescanned. x86 core and
// GPU temperatures (coretemp "Core N", amdgpu "edge") belong to no group the
// calculator shows, so they are not read. With no hwmon device and no battery
// temperature at all, every read fails: "Temperature and fan sensors are not
// available on this computer".
class LinuxSensorsSource final : public SensorsSource {
public:
    static constexpr std::size_t maximumFans = 10;

    // `temperatureKeys`: the SMC keys the chip's profile summarises, as text.
    // `reader` defaults to the real files.
    explicit LinuxSensorsSource(SystemRoot root = {}, std::vector<std::string> temperatureKeys = {},
                                std::unique_ptr<SysfsReader> reader = nullptr);

    const SensorsRaw& read() override;

    // The positions, ascending, of the first `limit` names that begin with
    // `prefix`.
    static std::vector<std::size_t> matchingIndices(std::string_view prefix, std::size_t limit,
                                                    const std::vector<std::string>& names);

private:
    // One value read at every call: the integer in `path` divided by `divisor`.
    struct Input {
        std::string name;  // the SMC key text or the service name
        std::string path;
        double divisor = 1;
    };

    void scan(const std::vector<std::string>& temperatureKeys);

    SystemRoot root_;
    std::unique_ptr<SysfsReader> reader_;
    bool available_ = false;
    std::vector<Input> smcKeys_;
    std::vector<Input> hidInputs_;
    std::vector<double> hidValues_;
    SensorsRaw raw_;
};

}  // namespace quillmere
