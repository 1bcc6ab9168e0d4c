#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Providers/ProcessTable.h"

namespace quillmere {

// Refills a process table in place; throws MetricError.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;
    virtual void read(ProcessTable& table) = 0;
};

// A process's name, only while the pid still belongs to the process that
// started at `start`.
class ProcessNameSource {
public:
    virtual ~ProcessNameSource() = default;
    virtual std::optional<std::string> name(std::int32_t pid, std::uint64_t start) = 0;
};

}  // namespace quillmere
