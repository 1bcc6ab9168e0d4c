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
        double diskRead = 0;   // bytes per second
        double diskWrite = 0;  // bytes per second

        friend bool operator==(const Row&, const Row&) = default;
    };

    std::vector<Row> rows;  // in the listing's order
    double otherCPU = 0;    // percent of one core no listed process accounts for
    int unreadableCount = 0;
    std::optional<std::string> unavailableReason;
    bool isLoaded = false;  // a listing is present

    friend bool operator==(const ProcessesPageState&, const ProcessesPageState&) = default;
};

}  // namespace quillmere
