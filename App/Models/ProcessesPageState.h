#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Providers/ProcessSample.h"

namespace quillmere {

// What the Processes page (and the disk page's process table) shows of one
// full process listing, as ProcessListModel builds it.
struct ProcessesPageState {
    struct Row {
        ProcessRowID id;  // pid and start time: stable, distinct for a reused pid
        std::int32_t pid = 0;
        std::string name;          // the application's name when one matches, else the sampled name
        double cpu = 0;            // percent of one core; above 100 for several busy threads
        std::uint64_t memory = 0;  // footprint in bytes
        double watts = 0;
        // Bytes per second; none when not read (another user's process),
        // shown as the placeholder and sorted after every figure.
        std::optional<double> diskRead = 0;
        std::optional<double> diskWrite = 0;

        // Some figure of the row could not be read.
        bool hasUnreadFigure() const { return !diskRead || !diskWrite; }

        friend bool operator==(const Row&, const Row&) = default;
    };

    std::vector<Row> rows;  // in the listing's order
    double otherCPU = 0;    // percent of one core no listed process accounts for
    int unreadableCount = 0;  // listed processes with no row
    std::optional<std::string> unavailableReason;
    bool isLoaded = false;  // a listing is present

    // Rows with a figure that could not be read.
    int partlyUnreadCount() const {
        int count = 0;
        for (const Row& row : rows) {
            count += row.hasUnreadFigure() ? 1 : 0;
        }
        return count;
    }

    // What the footer says of processes that could not be read: those with
    // no row, then those whose disk figures are missing; empty when every
    // process was read in full.
    std::string unreadText() const {
        const auto processes = [](int n) {
            return std::to_string(n) + (n == 1 ? " process" : " processes");
        };
        const int partly = partlyUnreadCount();
        std::string text;
        if (unreadableCount >= 1) {
            text = processes(unreadableCount) + " ended or could not be read";
        }
        if (partly >= 1) {
            text += text.empty() ? "Disk figures of " + processes(partly) + " could not be read"
                                 : "; disk figures of " + std::to_string(partly) +
                                       (partly == 1 ? " other" : " others") + " could not be read";
        }
        return text;
    }

    friend bool operator==(const ProcessesPageState&, const ProcessesPageState&) = default;
};

}  // namespace quillmere
