/*
 * Plays the HID event system from what a test puts into a FakeHID. functions() returns a table of
 * plain static functions; these have no context argument, so those that need the test's script or
 * record a call reach it through current_. A client is created, its services are copied out as
 * dictionaries, and a service then yields properties and a temperature event.
 */
#include "FakeHID.h"

#include <cassert>
#include <limits>

namespace quillmere::testing {

FakeHID* FakeHID::current_ = nullptr;

FakeHID::FakeHID() {
    // A second live fake would take over the calls meant for the first, and its destructor would
    // leave the first unreachable.
    assert(current_ == nullptr);
    current_ = this;
}

FakeHID::~FakeHID() {
    current_ = nullptr;
}

struct FakeHIDCalls {
    static PlatformRef create(const void*) {
        FakeHID& hid = *FakeHID::current_;
        if (hid.clientFails) {
            return nullptr;
        }
        PlatformRef client = PlatformObject::opaque("HID client");
        // Held weakly so that the fake does not keep the client alive itself; clientMade_ tells a
        // released client from one never made.
        hid.clientWatch_ = client;
        hid.clientMade_ = true;
        return client;
    }
    static void setMatching(PlatformObject*, const PlatformObject* matching) {
        FakeHID::current_->lastMatching = matching->propertyListCopy(false);
    }
    static PlatformRef copyServices(PlatformObject*) {
        FakeHID& hid = *FakeHID::current_;
        if (hid.servicesFail) {
            return nullptr;
        }
        PlatformRef services = PlatformObject::array();
        for (const FakeHID::Service& s : hid.services) {
            PlatformRef service = PlatformObject::dictionary();
            // A numeric "Product" takes precedence over any text given, to show the reader a
            // property of the wrong type.
            if (s.productIsNumber) {
                service->setValue("Product", PlatformObject::number(std::int64_t{7}));
            } else if (s.product) {
                service->setValue("Product", PlatformObject::string(*s.product));
            }
            if (s.temperature) {
                service->setValue("Temperature", PlatformObject::number(*s.temperature));
            }
            services->append(service);
        }
        return services;
    }
    static PlatformRef copyProperty(const PlatformObject* service, const PlatformObject* key) {
        return service->valueRef(*key->text());
    }
    static PlatformRef copyEvent(const PlatformObject* service, std::int64_t type, std::int32_t,
                                 std::uint64_t) {
        // Counted before the type is looked at, so requests that get no event count too.
        ++FakeHID::current_->eventCopies;
        // The event is the stored number itself, which floatValue() reads back with real().
        return type == 15 ? service->valueRef("Temperature") : nullptr;
    }
    static double floatValue(const PlatformObject* event, std::int32_t field) {
        // Any other field gives infinity, so a reading from the wrong field cannot pass for a
        // temperature.
        return field == 0xF0000 ? *event->real() : std::numeric_limits<double>::infinity();
    }
};

HIDFunctions FakeHID::functions() {
    HIDFunctions f;
    f.eventSystemClientCreate = &FakeHIDCalls::create;
    f.eventSystemClientSetMatching = &FakeHIDCalls::setMatching;
    f.eventSystemClientCopyServices = &FakeHIDCalls::copyServices;
    f.serviceClientCopyProperty = &FakeHIDCalls::copyProperty;
    f.serviceClientCopyEvent = &FakeHIDCalls::copyEvent;
    f.eventGetFloatValue = &FakeHIDCalls::floatValue;
    return f;
}

}  // namespace quillmere::testing
