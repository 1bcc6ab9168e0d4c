/*
 * Turns a CPU cluster sample into display rows and words their frequency and spoken texts. Values
 * are formatted once, when the rows are built; the two text methods then work from those stored
 * strings and do not go back to the sample.
 */
#include "App/Pages/ClusterRow.h"

#include <algorithm>

#include "App/Desktop/PageValueTexts.h"
#include "Core/DisplayValue.h"

namespace quillmere {

namespace {

const char* kindWord(CoreKind kind) {
    switch (kind) {
        case CoreKind::superCore:
            return "Super";
        case CoreKind::performance:
            return "Performance";
        case CoreKind::efficiency:
            return "Efficiency";
        case CoreKind::unknown:
            return "Other";
    }
    return "Other";
}

}  // namespace

std::string ClusterRow::frequencyDetail() const {
    return PageValueTexts::valueOf(frequency, maxFrequency);
}

std::string ClusterRow::spokenValue() const {
    if (!PageValueTexts::ofCeiling(frequency, maxFrequency)) {
        return activeText + " active";
    }
    return activeText + " active at " + frequency + ", peak " + maxFrequency;
}

std::vector<ClusterRow> ClusterRow::rows(const std::optional<CPUClusterSample>& sample) {
    if (!sample) {
        return {};
    }
    const auto& clusters = sample->clusters;
    std::vector<ClusterRow> out;
    out.reserve(clusters.size());
    // Counts the clusters of the same kind in the whole sample, then those before this one. Kinds
    // efficiency, performance, performance give "Efficiency", "Performance 1", "Performance 2".
    // The numbers follow sample order, so they move if the sample is reordered.
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const CPUCluster& cluster = clusters[i];
        const auto sameKind = [&](const CPUCluster& other) { return other.kind == cluster.kind; };
        const auto count = std::count_if(clusters.begin(), clusters.end(), sameKind);
        const auto ordinal = 1 + std::count_if(clusters.begin(), clusters.begin() + i, sameKind);
        std::string title = kindWord(cluster.kind);
        if (count >= 2) {
            title += " " + std::to_string(ordinal);
        }
        const auto active = static_cast<float>(cluster.activeResidency);
        // The values must follow the order in which the fields are declared. The two frequencies
        // are both strings, so swapping them would still compile.
        out.push_back({cluster.name, std::move(title), cluster.kind, active,
                       DisplayValue::fromFraction(active).text(),
                       DisplayValue::fromMegahertz(cluster.frequencyMHz).text(),
                       DisplayValue::fromMegahertz(cluster.maxFrequencyMHz).text()});
    }
    return out;
}

}  // namespace quillmere
