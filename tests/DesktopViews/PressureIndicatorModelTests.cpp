/*
 * Checks how a memory pressure reading becomes the three segments of the indicator and its spoken
 * texts. Each reading is turned into a row, which is compared segment by segment with the expected
 * fill and emphasis; the segment names have to stay the same for every reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "App/Desktop/PressureIndicatorModel.h"

namespace quillmere {
namespace {

using namespace PressureIndicatorModel;

TEST(PressureIndicatorModelTests, SegmentsHighlightTheCurrentLevel) {
    using F = Fill;
    struct Case {
        std::optional<MemoryPressure> pressure;
        std::array<Fill, 3> fills;
        std::array<bool, 3> emphasised;
        std::string name;
    };
    // A known level lights only its own segment, each with a different fill. An unknown level and
    // no reading at all look the same: three plain tracks, none emphasised, and the name Unknown.
    const Case cases[] = {
        {MemoryPressure::normal, {F::secondary, F::track, F::track}, {true, false, false}, "Normal"},
        {MemoryPressure::warning, {F::track, F::elevated, F::track}, {false, true, false}, "Warning"},
        {MemoryPressure::critical, {F::track, F::track, F::critical}, {false, false, true}, "Critical"},
        {MemoryPressure::unknown, {F::track, F::track, F::track}, {false, false, false}, "Unknown"},
        {std::nullopt, {F::track, F::track, F::track}, {false, false, false}, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = segments(c.pressure);
        // The same index reads the row and the expected arrays, which hold three entries, so the
        // row must not be longer than that.
        for (std::size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row[i].fill, c.fills[i]);
            EXPECT_EQ(row[i].emphasised, c.emphasised[i]);
        }
        EXPECT_EQ(row[0].name, "Normal");
        EXPECT_EQ(row[1].name, "Warning");
        EXPECT_EQ(row[2].name, "Critical");
        EXPECT_EQ(name(c.pressure), c.name);
    }
    EXPECT_EQ(spokenLabel(), "Memory pressure");
}

}  // namespace
}  // namespace quillmere
