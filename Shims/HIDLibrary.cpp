/*
 * Binds six HID event-system functions by name and uses them to find temperature services and read
 * them. A HIDLibrary holds the function table plus a loaded flag or a failure message, and
 * shimHIDOpen refuses to go on until that flag is set. Opening creates a client, narrows it with a
 * matching dictionary and copies its services; the resulting ShimHIDSensors keeps both objects
 * alive for the later name and temperature calls. Those calls address a service by its position in
 * the copied array and go through the same function table. Failures while loading or opening
 * become text in a fixed-size buffer rather than exceptions.
 */
#include "Shims/HIDLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <new>

namespace quillmere {
namespace {

// The temperature event and its level field (the event type shifted into
// the field's upper half).
constexpr std::int64_t temperatureEventType = 15;
constexpr std::int32_t temperatureLevelField = 15 << 16;

// The function pointer type is deduced from the slot, so the table's declarations decide how each
// address is cast. On a missing symbol the slot keeps its null value and the message names the
// symbol.
template <class Function>
bool bind(DynamicLibraryLoader& loader, void* library, const char* name, Function& slot,
          char* message) {
    void* address = loader.symbol(library, name);
    if (address == nullptr) {
        ShimMessage::copy(fmt::format("missing symbol {}", name), message, ShimMessage::capacity);
        return false;
    }
    slot = reinterpret_cast<Function>(address);
    return true;
}

}  // namespace

// The library is borrowed, so it must outlive this object; the client and the services are owned.
struct ShimHIDSensors {
    const HIDLibrary* library;
    PlatformRef client;
    PlatformRef services;
};

const HIDLibrary& HIDLibrary::shared() {
    // The static is initialised once even when several threads arrive together, and a failed load
    // is kept just like a successful one.
    static const HIDLibrary library = load(DynamicLibraryLoader::system());
    return library;
}

HIDLibrary HIDLibrary::load(DynamicLibraryLoader& loader) {
    HIDLibrary library;
    void* handle = loader.open(path);
    if (handle == nullptr) {
        ShimMessage::copy("IOKit could not be opened", library.message_, ShimMessage::capacity);
        return library;
    }
    HIDFunctions& f = library.functions_;
    char* m = library.message_;
    // The && chain stops at the first failure, so the message keeps the first missing name and the
    // slots after it stay null. That is why the functions may be called only when loaded_ is true.
    const bool all =
        bind(loader, handle, "IOHIDEventSystemClientCreate", f.eventSystemClientCreate, m) &&
        bind(loader, handle, "IOHIDEventSystemClientSetMatching", f.eventSystemClientSetMatching,
             m) &&
        bind(loader, handle, "IOHIDEventSystemClientCopyServices",
             f.eventSystemClientCopyServices, m) &&
        bind(loader, handle, "IOHIDServiceClientCopyProperty", f.serviceClientCopyProperty, m) &&
        bind(loader, handle, "IOHIDServiceClientCopyEvent", f.serviceClientCopyEvent, m) &&
        bind(loader, handle, "IOHIDEventGetFloatValue", f.eventGetFloatValue, m);
    library.loaded_ = all;
    return library;
}

HIDLibrary HIDLibrary::withFunctions(const HIDFunctions& functions) {
    HIDLibrary library;
    library.functions_ = functions;
    // The table is taken as complete without looking at the slots, so the caller must fill in each
    // one that will be called.
    library.loaded_ = true;
    return library;
}

void ShimHIDSensorsCloser::operator()(ShimHIDSensors* sensors) const noexcept {
    shimHIDClose(sensors);
}

ShimHIDSensorsHandle shimHIDOpen(const HIDLibrary& library, std::int32_t usagePage,
                                 std::int32_t usage, char* message, std::size_t capacity) {
    if (!library.isLoaded()) {
        ShimMessage::copy(library.message(), message, capacity);
        return nullptr;
    }
    const HIDFunctions& f = library.functions();
    PlatformRef client = f.eventSystemClientCreate(nullptr);
    if (client == nullptr) {
        ShimMessage::copy("IOHIDEventSystemClientCreate returned NULL", message, capacity);
        return nullptr;
    }
    PlatformRef matching;
    // Building the dictionary reports lack of memory by throwing; it is turned into a message here
    // so that this failure reaches the caller like the others. The client is released by its own
    // handle on return.
    try {
        matching = PlatformObject::dictionary({
            {"PrimaryUsagePage", PlatformObject::number(std::int64_t{usagePage})},
            {"PrimaryUsage", PlatformObject::number(std::int64_t{usage})},
        });
    } catch (const std::bad_alloc&) {
        ShimMessage::copy("the HID matching dictionary could not be created", message, capacity);
        return nullptr;
    }
    // The matching must be set before the services are copied, since it selects which services the
    // client lists.
    f.eventSystemClientSetMatching(client.get(), matching.get());
    matching.reset();
    PlatformRef services = f.eventSystemClientCopyServices(client.get());
    if (services == nullptr) {
        ShimMessage::copy("no HID temperature services", message, capacity);
        return nullptr;
    }
    // The nothrow form gives null instead of throwing. In that case the initialisers are not run,
    // so the local handles still own the client and the services and release them on return.
    auto* sensors = new (std::nothrow) ShimHIDSensors{&library, std::move(client), std::move(services)};
    if (sensors == nullptr) {
        ShimMessage::copy("out of memory", message, capacity);
        return nullptr;
    }
    return ShimHIDSensorsHandle(sensors);
}

void shimHIDClose(ShimHIDSensors* sensors) noexcept {
    if (sensors == nullptr) {
        return;
    }
    // The services came from the client, so they are let go first.
    sensors->services.reset();
    sensors->client.reset();
    delete sensors;
}

std::size_t shimHIDServiceCount(const ShimHIDSensors& sensors) {
    // Anything other than an array counts as no services, which also makes serviceAt reject every
    // index.
    return sensors.services->isArray() ? sensors.services->count() : 0;
}

namespace {
// Gives a borrowed pointer that is good only while the sensors are open. With three services,
// indices 0 to 2 are accepted, and -1 and 3 give null.
const PlatformObject* serviceAt(const ShimHIDSensors& sensors, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= shimHIDServiceCount(sensors)) {
        return nullptr;
    }
    return sensors.services->element(static_cast<std::size_t>(index));
}
}  // namespace

std::optional<std::string> shimHIDProductName(const ShimHIDSensors& sensors, std::int64_t index) {
    const PlatformObject* service = serviceAt(sensors, index);
    if (service == nullptr) {
        return std::nullopt;
    }
    // The key is built on the first call and shared by all later ones, whichever sensors they are
    // for.
    static const PlatformRef productKey = PlatformObject::string("Product");
    const PlatformRef product =
        sensors.library->functions().serviceClientCopyProperty(service, productKey.get());
    if (product == nullptr || product->text() == nullptr) {
        return std::nullopt;
    }
    // The text is copied out because the property object is released when this function returns.
    return *product->text();
}

void shimHIDReadTemperatures(const ShimHIDSensors& sensors, std::span<const std::int64_t> indices,
                             std::span<double> values) {
    const HIDFunctions& f = sensors.library->functions();
    const std::size_t count = std::min(indices.size(), values.size());
    for (std::size_t k = 0; k < count; ++k) {
        // NaN is written first so that each path that skips the reading leaves NaN, not the value
        // of an earlier call.
        values[k] = std::numeric_limits<double>::quiet_NaN();
        const PlatformObject* service = serviceAt(sensors, indices[k]);
        if (service == nullptr) {
            continue;
        }
        // The event is owned by this iteration and released at its end, so repeated sampling does
        // not pile up events.
        const PlatformRef event = f.serviceClientCopyEvent(service, temperatureEventType, 0, 0);
        if (event != nullptr) {
            values[k] = f.eventGetFloatValue(event.get(), temperatureLevelField);
        }
    }
}

}  // namespace quillmere
