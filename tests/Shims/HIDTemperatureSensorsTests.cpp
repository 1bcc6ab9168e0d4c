/*
 * Checks how HID temperature sensors are opened, named and read, with a scripted loader for
 * missing symbols and a fake HID library for everything after loading. Opening problems must
 * surface as a ShimError with an exact message. Once open, a sensor is known by its position in
 * the name list, and a read gives one number per requested index, NaN where there is none.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "FakeHID.h"
#include "ScriptedLoader.h"
#include "Shims/HIDTemperatureSensors.h"
#include "Shims/ShimError.h"

namespace quillmere {
namespace {

using testing::FakeHID;
using testing::ScriptedLoader;

// Only ShimError is turned into text; another exception escapes and fails the test. The fixed text
// at the end makes an unexpected success visible in the comparison.
std::string openFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const ShimError& error) {
        return error.description();
    }
    return "(opened)";
}

TEST(HIDTemperatureSensorsTests, OnThisMachineIOKitIsMissing) {
    // Holds only on a machine without IOKit, as the real library is used here.
    EXPECT_EQ(openFailure([] { HIDTemperatureSensors sensors; }),
              "HID temperature sensors unavailable: IOKit could not be opened");
}

TEST(HIDTemperatureSensorsTests, EachOpeningFailureIsTold) {
    ScriptedLoader loader;
    loader.missing = "IOHIDServiceClientCopyProperty";
    const HIDLibrary missingSymbol = HIDLibrary::load(loader);
    EXPECT_EQ(openFailure([&] { HIDTemperatureSensors sensors(missingSymbol); }),
              "HID temperature sensors unavailable: missing symbol IOHIDServiceClientCopyProperty");

    FakeHID fake;
    const HIDLibrary library = fake.library();
    fake.clientFails = true;
    EXPECT_EQ(openFailure([&] { HIDTemperatureSensors sensors(library); }),
              "HID temperature sensors unavailable: IOHIDEventSystemClientCreate returned NULL");
    // The first failure is cleared so that the next one is reached; the same library is used for
    // both.
    fake.clientFails = false;
    fake.servicesFail = true;
    EXPECT_EQ(openFailure([&] { HIDTemperatureSensors sensors(library); }),
              "HID temperature sensors unavailable: no HID temperature services");
}

TEST(HIDTemperatureSensorsTests, NamesAndReadsByIndex) {
    FakeHID fake;
    // A repeated name, a missing name and a missing temperature: each service must still keep its
    // own position.
    fake.services = {{"PMU tdie1", 45.25}, {std::nullopt, 31.0}, {"PMU tdie1", std::nullopt}};
    const HIDLibrary library = fake.library();
    const HIDTemperatureSensors sensors(library);
    EXPECT_EQ(fake.lastMatching->value("PrimaryUsagePage")->integer(), 0xFF00);
    EXPECT_EQ(fake.lastMatching->value("PrimaryUsage")->integer(), 5);
    EXPECT_EQ(sensors.names(), (std::vector<std::string>{"PMU tdie1", "", "PMU tdie1"}));

    // Results follow the order of the request, not of the services; with three services, 3 is the
    // first index out of range.
    const std::vector<std::int64_t> indices = {0, 3, 1};
    std::vector<double> values;
    sensors.read(indices, values);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_DOUBLE_EQ(values[0], 45.25);
    EXPECT_TRUE(std::isnan(values[1]));  // the service count is no index
    EXPECT_DOUBLE_EQ(values[2], 31.0);

    // The same indices again reuse the caller's list.
    const double* storage = values.data();
    sensors.read(indices, values);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values.data(), storage);

    // A shorter request must shrink the list, or old readings would trail behind the new one.
    const std::vector<std::int64_t> fewer = {2};
    sensors.read(fewer, values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_TRUE(std::isnan(values[0]));  // a service without a temperature event
}

TEST(HIDTemperatureSensorsTests, NoMatchingServicesGivesNoNames) {
    FakeHID fake;
    const HIDLibrary library = fake.library();
    const HIDTemperatureSensors sensors(library);
    // An empty service list is a valid result, unlike the failed service query above, which
    // throws.
    EXPECT_TRUE(sensors.names().empty());
    std::vector<double> values;
    const std::vector<std::int64_t> indices = {0};
    sensors.read(indices, values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_TRUE(std::isnan(values[0]));
}

}  // namespace
}  // namespace quillmere
