#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Shims/HIDLibrary.h"

namespace quillmere {

// The HID event system's temperature services (primary usage page 0xFF00,
// usage 5), opened once with their product names, and read by index. Used by
// one sampling queue at a time; takes no lock.
class HIDTemperatureSensors {
public:
    static constexpr std::int32_t usagePage = 0xFF00;
    static constexpr std::int32_t usage = 5;

    // Throws ShimError "HID temperature sensors unavailable: " followed by
    // the reason the services could not be opened.
    HIDTemperatureSensors();
    explicit HIDTemperatureSensors(const HIDLibrary& library);

    // One per service, in service order: its "Product" text, or "" when it
    // has none. Names need not be unique.
    const std::vector<std::string>& names() const { return names_; }

    // Degrees Celsius of the services at `indices`, into `values`, which the
    // caller keeps between calls: resized to one NaN per index only when its
    // size differs, then filled in place (NaN for an invalid index or a
    // service without a temperature).
    void read(std::span<const std::int64_t> indices, std::vector<double>& values) const;

private:
    ShimHIDSensorsHandle sensors_;
    std::vector<std::string> names_;
};

}  // namespace quillmere
