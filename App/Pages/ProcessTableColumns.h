#pragma once

#include <array>
#include <cstddef>

#include "App/Desktop/ProcessTableModel.h"
#include "Providers/LinuxProcessSource.h"

namespace quillmere {

// Each column's narrowest and preferred width in points.
struct ProcessColumnWidth {
    int minimum = 0;
    int ideal = 0;
};
constexpr ProcessColumnWidth processColumnWidth(ProcessColumn column) {
    switch (column) {
        case ProcessColumn::name:
            return {140, 200};
        case ProcessColumn::cpu:
            return {56, 72};
        case ProcessColumn::memory:
            return {64, 84};
        case ProcessColumn::watts:
            return {56, 72};
        case ProcessColumn::diskRead:
        case ProcessColumn::diskWrite:
            return {64, 80};
        case ProcessColumn::pid:
            return {44, 52};
    }
    return {};
}

// One of the two widths of each of `columns`.
template <std::size_t count>
constexpr std::array<int, count> processColumnWidths(const std::array<ProcessColumn, count>& columns,
                                                     int ProcessColumnWidth::*which) {
    std::array<int, count> widths{};
    for (std::size_t i = 0; i < count; ++i) {
        widths[i] = processColumnWidth(columns[i]).*which;
    }
    return widths;
}

// The process table's columns and their widths: Process, CPU %, Memory,
// Energy, Disk Read, Disk Write and PID, where Energy is shown only on a
// system that measures each process's energy (a column of "–" on every row
// tells nothing). Each column has its own minimum and ideal width and no
// maximum. The Process column takes whatever the others leave; when that is
// less than its minimum, the others give up width toward their own minimums
// first, in proportion to what each can spare.
struct ProcessTableColumns {
    static constexpr bool showsEnergy = LinuxProcessSource::measuresEnergy;
    static constexpr int count = showsEnergy ? 7 : 6;
    using Columns = std::array<ProcessColumn, count>;
    using Widths = std::array<int, count>;

    // The columns in the table's order.
    static constexpr Columns shown = [] {
        constexpr ProcessColumn all[] = {
            ProcessColumn::name,  ProcessColumn::cpu,      ProcessColumn::memory,
            ProcessColumn::watts, ProcessColumn::diskRead, ProcessColumn::diskWrite,
            ProcessColumn::pid,
        };
        Columns columns{};
        std::size_t i = 0;
        for (const ProcessColumn column : all) {
            if (column != ProcessColumn::watts || showsEnergy) {
                columns[i++] = column;
            }
        }
        return columns;
    }();

    static constexpr Widths minimum = processColumnWidths(shown, &ProcessColumnWidth::minimum);
    static constexpr Widths ideal = processColumnWidths(shown, &ProcessColumnWidth::ideal);

    // The position of a column in the table; none when it is not shown.
    static constexpr int indexOf(ProcessColumn column) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == column) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The widths to show in `available` points, given the widths the user
    // chose for the columns after the first (ideal until dragged). A
    // preferred width below its column's minimum counts as the minimum. The
    // sum exceeds `available` only when even the minimums do not fit.
    static Widths fit(int available, const Widths& preferred);
};

}  // namespace quillmere
