#pragma once

#include "App/Desktop/Qt/MeterRow.h"
#include "App/Pages/SiliconPageContent.h"

namespace quillmere {

// A meter row of the chip's pages in the page's colour.
inline MeterRow* siliconMeterRow(const SiliconPageContent::Meter& meter, DynamicColor color,
                                 QWidget* parent) {
    return new MeterRow({meter.label, meter.value, meter.fraction, std::move(color), meter.detail,
                         meter.spokenLabel, meter.spokenValue},
                        parent);
}

}  // namespace quillmere
