#include "Providers/LinuxCPUTickSource.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "Core/MetricError.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"

namespace quillmere {

namespace {

// "cpu0", "cpu17": a per-core line, not the "cpu" total.
bool isCoreLine(std::string_view label) {
    return label.size() > 3 && label.substr(0, 3) == "cpu" &&
           DecimalText::parseUnsigned(label.substr(3)).has_value();
}

// The four states of one core line, or false when the line is cut short.
bool parseCore(std::string_view line, std::array<std::uint32_t, 4>& states) {
    std::array<std::uint64_t, 8> columns{};  // user nice system idle iowait irq softirq steal
    std::size_t count = 0;
    for (; count < columns.size(); ++count) {
        const std::string_view field = ProcText::nextField(line);
        if (field.empty()) {
            break;
        }
        const auto value = DecimalText::parseUnsigned(field);
        if (!value) {
            return false;
        }
        columns[count] = *value;
    }
    if (count < 4) {  // very old kernels stop after idle; anything shorter is cut
        return false;
    }
    const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    states[0] = low(columns[0]);
    states[1] = low(columns[2] + columns[5] + columns[6]);
    states[2] = low(columns[3] + columns[4] + columns[7]);
    states[3] = low(columns[1]);
    return true;
}

}  // namespace

LinuxCPUTickSource::LinuxCPUTickSource(SystemRoot root) : path_(root.path("/proc/stat")) {}

void LinuxCPUTickSource::read(CPUTicks& ticks) {
    if (const int error = ProcFile::read(path_, text_); error != 0) {
        throw MetricError::unavailable(fmt::format("/proc/stat could not be read ({})", error));
    }
    // Count whole core lines first, so the record is resized once.
    std::size_t cores = 0;
    std::array<std::uint32_t, 4> states{};
    for (std::string_view rest = text_; !rest.empty();) {
        std::string_view line = ProcText::nextLine(rest);
        if (isCoreLine(ProcText::nextField(line)) && parseCore(line, states)) {
            ++cores;
        }
    }
    if (cores == 0) {
        throw MetricError::unavailable("/proc/stat lists no processors");
    }
    ticks.resize(cores);
    std::size_t index = 0;
    for (std::string_view rest = text_; !rest.empty() && index < cores;) {
        std::string_view line = ProcText::nextLine(rest);
        if (isCoreLine(ProcText::nextField(line)) && parseCore(line, states)) {
            for (std::size_t s = 0; s < 4; ++s) {
                ticks.values[index * 4 + s] = states[s];
            }
            ++index;
        }
    }
}

}  // namespace quillmere
