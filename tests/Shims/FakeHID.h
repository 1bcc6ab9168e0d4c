#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Shims/HIDLibrary.h"

namespace quillmere::testing {

// A stand-in for the HID event system: services are dictionaries with an
// optional "Product" and an optional "Temperature" that its temperature event
// reports. One per test, reached by the function table through `current`.
class FakeHID {
public:
    struct Service {
        std::optional<std::string> product;
        std::optional<double> temperature;
        bool productIsNumber = false;  // a "Product" that is not text
    };

    FakeHID();
    ~FakeHID();
    FakeHID(const FakeHID&) = delete;
    FakeHID& operator=(const FakeHID&) = delete;

    static HIDFunctions functions();
    HIDLibrary library() const { return HIDLibrary::withFunctions(functions()); }

    bool clientFails = false;
    bool servicesFail = false;
    std::vector<Service> services;

    // What the shim asked for.
    PlatformRef lastMatching;
    int eventCopies = 0;
    bool clientReleased() const { return clientWatch_.expired() && clientMade_; }

private:
    friend struct FakeHIDCalls;
    static FakeHID* current_;
    std::weak_ptr<PlatformObject> clientWatch_;
    bool clientMade_ = false;
};

}  // namespace quillmere::testing
