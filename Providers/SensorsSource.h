#pragma once

#include "Providers/SensorsRaw.h"

namespace quillmere {

// Reads the temperature and fan sensors; throws MetricError. The record is
// the source's own, updated in place by each read and valid until the next.
class SensorsSource {
public:
    virtual ~SensorsSource() = default;
    virtual const SensorsRaw& read() = 0;
};

}  // namespace quillmere
