#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Power by component, in watts. `source` says which counters gave cpu, gpu
// and neuralEngine; `note` is the sentence shown with the figures.
struct PowerSample {
    enum class Source { clpc, energyModel, none };

    std::optional<double> cpu;
    std::optional<double> gpu;
    std::optional<double> neuralEngine;
    std::optional<double> dram;
    std::optional<double> efficiencyCluster;
    std::optional<double> performanceClusters;  // all performance clusters together
    std::optional<double> system;               // the whole machine
    Source source = Source::none;
    std::optional<std::string> note;

    // The chip's power: the sum of those of cpu, gpu, neuralEngine and dram
    // that are present; none when all four are none.
    std::optional<double> chip() const {
        std::optional<double> sum;
        for (const auto& part : {cpu, gpu, neuralEngine, dram}) {
            if (part) {
                sum = sum.value_or(0) + *part;
            }
        }
        return sum;
    }
    bool isEmpty() const { return !chip() && !system; }

    friend bool operator==(const PowerSample&, const PowerSample&) = default;
};

constexpr std::string_view rawValue(PowerSample::Source source) {
    switch (source) {
        case PowerSample::Source::clpc:
            return "clpc";
        case PowerSample::Source::energyModel:
            return "energyModel";
        case PowerSample::Source::none:
            return "none";
    }
    return "none";
}

constexpr std::optional<PowerSample::Source> parsePowerSampleSource(std::string_view raw) {
    for (const auto source :
         {PowerSample::Source::clpc, PowerSample::Source::energyModel, PowerSample::Source::none}) {
        if (rawValue(source) == raw) {
            return source;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
