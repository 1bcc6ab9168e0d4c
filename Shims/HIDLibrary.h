#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Shims/DynamicLibraryLoader.h"
#include "Shims/PlatformObject.h"
#include "Shims/ShimMessage.h"

namespace quillmere {

// The six HID event-system functions, in binding order. Each takes and
// gives objects of our platform object model; `Create` and `Copy` results
// are owned by the caller.
struct HIDFunctions {
    PlatformRef (*eventSystemClientCreate)(const void* allocator) = nullptr;
    void (*eventSystemClientSetMatching)(PlatformObject* client,
                                         const PlatformObject* matching) = nullptr;
    PlatformRef (*eventSystemClientCopyServices)(PlatformObject* client) = nullptr;
    PlatformRef (*serviceClientCopyProperty)(const PlatformObject* service,
                                             const PlatformObject* key) = nullptr;
    PlatformRef (*serviceClientCopyEvent)(const PlatformObject* service, std::int64_t type,
                                          std::int32_t options, std::uint64_t timestamp) = nullptr;
    double (*eventGetFloatValue)(const PlatformObject* event, std::int32_t field) = nullptr;
};

// The HID event-system functions, bound by name from the IOKit framework.
// `shared` binds them on first use, once per process; the outcome is final
// and the library stays open. Nothing here stops the process: a missing
// library or symbol only leaves `isLoaded` false with a message.
class HIDLibrary {
public:
    static constexpr const char* path = "/System/Library/Frameworks/IOKit.framework/IOKit";

    static const HIDLibrary& shared();

    // Binds the functions through `loader`: the library must open and every
    // symbol must be found, in table order. Failures: "IOKit could not be
    // opened", or "missing symbol " and the first missing name.
    static HIDLibrary load(DynamicLibraryLoader& loader);
    // A library whose functions are already in hand (tests' fakes).
    static HIDLibrary withFunctions(const HIDFunctions& functions);

    bool isLoaded() const { return loaded_; }
    const char* message() const { return message_; }
    const HIDFunctions& functions() const { return functions_; }

private:
    HIDLibrary() = default;

    bool loaded_ = false;
    char message_[ShimMessage::capacity] = {};
    HIDFunctions functions_;
};

// The HID event-system client and its matching services, opened together.
struct ShimHIDSensors;

struct ShimHIDSensorsCloser {
    void operator()(ShimHIDSensors* sensors) const noexcept;
};
using ShimHIDSensorsHandle = std::unique_ptr<ShimHIDSensors, ShimHIDSensorsCloser>;

// The HID temperature-sensor calls. The matching values are the services'
// primary usage page and usage. On failure `shimHIDOpen` gives none and
// writes its reason into `message` (cut to `capacity`, terminated; a null
// buffer or a capacity of 0 is not written); on success `message` is left
// alone.
ShimHIDSensorsHandle shimHIDOpen(const HIDLibrary& library, std::int32_t usagePage,
                                 std::int32_t usage, char* message, std::size_t capacity);
// Releases the services, then the client, then the handle.
void shimHIDClose(ShimHIDSensors* sensors) noexcept;
std::size_t shimHIDServiceCount(const ShimHIDSensors& sensors);
// The service's "Product" text; none for an index out of range, a missing
// property or one that is not text.
std::optional<std::string> shimHIDProductName(const ShimHIDSensors& sensors, std::int64_t index);
// For each k below the shorter of the two lists: values[k] is NaN, or the
// temperature of service indices[k] when it is a valid index and the
// service has a temperature event.
void shimHIDReadTemperatures(const ShimHIDSensors& sensors, std::span<const std::int64_t> indices,
                             std::span<double> values);

}  // namespace quillmere
