/*
 * Parses one line of CPU tick counters and sums them into busy and idle shares that together make
 * the total. Parsing is all or nothing, and the sums share one saturating addition.
 */
#include "Platform/CPUTimes.h"

#include <array>
#include <limits>

#include "Platform/DecimalText.h"
#include "Platform/ProcText.h"

namespace quillmere {

namespace {

// Compares against the room left above b, a subtraction that cannot wrap: with b = 2, any a above
// the maximum minus 2 gives the maximum.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

}  // namespace

std::uint64_t CPUTimes::busy() const {
    return saturatingSum(saturatingSum(saturatingSum(user, nice), saturatingSum(system, irq)),
                         softirq);
}

std::uint64_t CPUTimes::notBusy() const {
    return saturatingSum(saturatingSum(idle, iowait), steal);
}

std::uint64_t CPUTimes::total() const {
    return saturatingSum(busy(), notBusy());
}

std::optional<CPUTimes> CPUTimes::parse(std::string_view line) {
    const std::string_view label = ProcText::nextField(line);
    if (label.substr(0, 3) != "cpu") {
        return std::nullopt;
    }
    CPUTimes times;
    // "cpu3" gives 3, and bare "cpu" leaves the number empty. A label such as "cpux" fails the
    // whole line.
    if (label.size() > 3) {
        times.cpu = DecimalText::parseUnsigned(label.substr(3));
        if (!times.cpu) {
            return std::nullopt;
        }
    }
    // In the order of the line's columns; reordering it would silently swap counters. Columns past
    // the tenth are ignored.
    const std::array<std::uint64_t*, 10> columns = {
        &times.user, &times.nice,    &times.system, &times.idle,  &times.iowait,
        &times.irq,  &times.softirq, &times.steal,  &times.guest, &times.guestNice};
    std::size_t count = 0;
    for (; count < columns.size(); ++count) {
        const std::string_view field = ProcText::nextField(line);
        if (field.empty()) {
            break;
        }
        const auto value = DecimalText::parseUnsigned(field);
        if (!value) {
            return std::nullopt;
        }
        *columns[count] = *value;
    }
    if (count < 4) {
        return std::nullopt;
    }
    return times;
}

}  // namespace quillmere
