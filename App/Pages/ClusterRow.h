#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Providers/CPUClusterSample.h"
#include "Providers/CoreKind.h"

namespace quillmere {

// One line of the CPU page's cluster list: a cluster titled by its kind
// ("Performance 2" when the kind has several clusters) with its active share
// and frequencies as texts.
struct ClusterRow {
    std::string id;  // the cluster's name in the sample
    std::string title;
    CoreKind kind = CoreKind::unknown;
    float active = 0;
    std::string activeText;
    std::string frequency;
    std::string maxFrequency;

    friend bool operator==(const ClusterRow&, const ClusterRow&) = default;

    // "1.20 GHz of 3.40 GHz"; one dash when neither frequency is known.
    std::string frequencyDetail() const;
    // "47% active at 1.20 GHz, peak 3.40 GHz"; "47% active" when neither
    // frequency is known.
    std::string spokenValue() const;

    // In sample order; none without a sample.
    static std::vector<ClusterRow> rows(const std::optional<CPUClusterSample>& sample);
};

}  // namespace quillmere
