#pragma once

#include <vector>

#include "Providers/ImportantCapacitySample.h"

namespace quillmere {

// Measures every shown volume's capacity for important use; throws MetricError.
class ImportantCapacitySource {
public:
    virtual ~ImportantCapacitySource() = default;
    virtual std::vector<ImportantCapacity> read() = 0;
};

}  // namespace quillmere
