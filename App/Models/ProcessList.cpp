/*
 * Builds the process rows of a popover list from one snapshot and keeps nothing between calls.
 * rows() lets the metric's alternative choose a ranked list, caps it and formats each value, then
 * may append a remainder row. list() wraps those rows with the title, hint and waiting text.
 */
#include "App/Models/ProcessList.h"

#include <algorithm>

#include "App/Models/PopoverBlocks.h"
#include "Core/DisplayValue.h"
#include "Core/ValueTexts.h"

namespace quillmere::ProcessList {

namespace {

PopoverSpec::ListRow processRow(const ProcessUsage& process, const Identity& identity,
                                std::string value) {
    // An empty identity function is allowed and falls back to the sampled name; calling it would
    // throw std::bad_function_call.
    ProcessIdentity who =
        identity ? identity(process) : ProcessIdentity{process.name, std::nullopt};
    // A row stays with its process, not with a pid the system gave again.
    return {std::to_string(process.pid) + "/" + std::to_string(process.start),
            std::move(who.name),
            std::move(value),
            false,
            std::move(who.icon),
            process.pid};
}

PopoverSpec::ListRow remainderRow(std::string value) {
    // The fixed id keeps this row the same from one reading to the next, and having no slash it
    // cannot equal a process row's id. Without a process ID the row opens nothing.
    return {remainderID, remainderName, std::move(value), true, std::nullopt, std::nullopt};
}

}  // namespace

std::vector<PopoverSpec::ListRow> rows(const std::optional<ProcessSnapshot>& snapshot,
                                       const Identity& identity, const Metric& metric) {
    std::vector<PopoverSpec::ListRow> result;
    if (!snapshot) {
        return result;
    }
    if (std::holds_alternative<CPU>(metric)) {
        // Four processes leave the fifth row to the remainder. Energy has no remainder and takes
        // five processes instead.
        const std::size_t count = std::min<std::size_t>(snapshot->topCPU.size(), 4);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& process = snapshot->topCPU[i];
            result.push_back(processRow(process, identity, ValueTexts::share(process.cpu)));
        }
        result.push_back(remainderRow(ValueTexts::share(snapshot->otherCPU)));
    } else if (const auto* memory = std::get_if<Memory>(&metric)) {
        const std::size_t count = std::min<std::size_t>(snapshot->topMemory.size(), 4);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& process = snapshot->topMemory[i];
            result.push_back(processRow(
                process, identity,
                ValueTexts::bytes(static_cast<double>(process.footprint), ByteScale::binary)));
        }
        // The comparison also guards the unsigned subtraction below, which would wrap if the
        // readable footprint exceeded used memory. The rest is measured against that footprint,
        // not against the rows shown above, so the rows need not add up to the used memory.
        if (memory->used && *memory->used > snapshot->readableFootprint) {
            const std::uint64_t rest = *memory->used - snapshot->readableFootprint;
            // With 1000 bytes used the threshold is 50: a readable footprint of 960 leaves 40 and
            // adds no row, while 940 leaves 60 and adds one.
            if (rest >= *memory->used / 20) {
                result.push_back(
                    remainderRow(ValueTexts::bytes(static_cast<double>(rest), ByteScale::binary)));
            }
        }
    } else {
        const std::size_t count = std::min<std::size_t>(snapshot->topEnergy.size(), 5);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& process = snapshot->topEnergy[i];
            result.push_back(
                processRow(process, identity, DisplayValue::fromWatts(process.watts).text()));
        }
    }
    return result;
}

PopoverSpec::List list(std::string title, const std::optional<ProcessSnapshot>& snapshot,
                       const Identity& identity, const Metric& metric, int placeholderRows) {
    // The waiting text depends on the snapshot, not on the rows: a snapshot that yields no rows
    // leaves it empty.
    return {std::move(title), rows(snapshot, identity, metric),
            placeholderRows,  true,
            actionHint,       snapshot ? std::string() : std::string(readingText)};
}

}  // namespace quillmere::ProcessList
