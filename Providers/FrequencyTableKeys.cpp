/*
 * Supplies three shared key sets, each built on first use. The hertz and kilohertz sets name the
 * same tables and differ only in the unit of the CPU values.
 */
#include "Providers/FrequencyTableKeys.h"

namespace quillmere {

const FrequencyTableKeys& FrequencyTableKeys::hertz() {
    static const FrequencyTableKeys keys{"voltage-states1-sram", "voltage-states5-sram",
                                         "voltage-states9", true};
    return keys;
}

const FrequencyTableKeys& FrequencyTableKeys::kilohertz() {
    static const FrequencyTableKeys keys{"voltage-states1-sram", "voltage-states5-sram",
                                         "voltage-states9", false};
    return keys;
}

const FrequencyTableKeys& FrequencyTableKeys::gpuOnly() {
    // The unit flag still matters here, since FrequencyTables::fromProperties may find CPU tables
    // through "acc-clusters".
    static const FrequencyTableKeys keys{std::nullopt, std::nullopt, "voltage-states9", false};
    return keys;
}

}  // namespace quillmere
