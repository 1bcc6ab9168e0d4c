/*
 * Opens the temperature services once, records their names, and then reads temperatures by service
 * index through the HID shim calls.
 */
#include "Shims/HIDTemperatureSensors.h"

#include <limits>

#include "Shims/ShimError.h"
#include "Shims/ShimMessage.h"

namespace quillmere {

HIDTemperatureSensors::HIDTemperatureSensors() : HIDTemperatureSensors(HIDLibrary::shared()) {}

HIDTemperatureSensors::HIDTemperatureSensors(const HIDLibrary& library) {
    char message[ShimMessage::capacity] = {};
    sensors_ = shimHIDOpen(library, usagePage, usage, message, sizeof message);
    if (sensors_ == nullptr) {
        throw ShimError("HID temperature sensors unavailable: " +
                        ShimMessage::text(message, sizeof message));
    }
    const std::size_t count = shimHIDServiceCount(*sensors_);
    names_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A service without a name still takes a slot, so a position in names_ is also the index
        // that read expects.
        names_.push_back(shimHIDProductName(*sensors_, static_cast<std::int64_t>(i)).value_or(""));
    }
}

void HIDTemperatureSensors::read(std::span<const std::int64_t> indices,
                                 std::vector<double>& values) const {
    // When the size already matches, the buffer is reused without allocating, and the shim
    // overwrites each element anyway.
    if (values.size() != indices.size()) {
        values.assign(indices.size(), std::numeric_limits<double>::quiet_NaN());
    }
    shimHIDReadTemperatures(*sensors_, indices, values);
}

}  // namespace quillmere
