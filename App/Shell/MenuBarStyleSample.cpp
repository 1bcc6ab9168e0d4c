/*
 * Maps a module to a fixed content through one switch, filling just the parts given for that
 * module and leaving the rest at ItemContent's defaults.
 */
#include "App/Shell/MenuBarStyleSample.h"

namespace quillmere {

ItemContent MenuBarStyleSample::sampleContent(MenuBarModule module) {
    // Built once on first use and copied into each content that draws a sparkline.
    static const std::vector<std::uint8_t> levels{6, 10, 8, 14, 12, 18, 16, 22, 18, 24, 20, 26, 22, 24};
    ItemContent content;
    switch (module) {
        case MenuBarModule::cpu:
            content.symbol = "cpu";
            content.value = DisplayValue::fromFraction(0.42F);
            content.fraction = 0.42F;
            content.sparkline = levels;
            break;
        case MenuBarModule::memory:
            content.symbol = "memorychip";
            content.value = DisplayValue::fromFraction(0.42F);
            content.fraction = 0.42F;
            content.sparkline = levels;
            break;
        case MenuBarModule::network:
            content.symbol = "network";
            // A rate of 1,200,000 on the decimal scale is 1.2 million bytes a second. The fraction
            // below is set by hand, not computed from the two rates.
            content.value = DisplayValue::fromByteRate(1'200'000.0, ByteScale::decimal);
            content.secondary = DisplayValue::fromByteRate(34'000.0, ByteScale::decimal);
            content.fraction = 0.4F;
            content.sparkline = levels;
            break;
        // No sparkline is set for the battery.
        case MenuBarModule::battery:
            content.symbol = "battery.75percent";
            content.value = DisplayValue::fromFraction(0.8F);
            content.fraction = 0.8F;
            break;
        // Neither a fraction nor a sparkline is set; the second reading takes the other slot.
        case MenuBarModule::sensors:
            content.symbol = "thermometer.medium";
            content.value = DisplayValue::fromCelsius(52.0);
            content.secondary = DisplayValue::fromRPM(1910.0);
            break;
    }
    return content;
}

}  // namespace quillmere
