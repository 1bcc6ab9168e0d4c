#pragma once

#include "App/Desktop/Qt/MeterRow.h"
#include "App/Pages/SiliconPageContent.h"

namespace quillmere {

// A meter row's content on the chip's pages, in the page's colour.
inline MeterRow::Content siliconMeterContent(const SiliconPageContent::Meter& meter,
                                             DynamicColor color) {
    return {meter.label,  meter.value,       meter.fraction,   std::move(color),
            meter.detail, meter.spokenLabel, meter.spokenValue};
}

inline MeterRow* siliconMeterRow(const SiliconPageContent::Meter& meter, DynamicColor color,
                                 QWidget* parent) {
    return new MeterRow(siliconMeterContent(meter, std::move(color)), parent);
}

}  // namespace quillmere
