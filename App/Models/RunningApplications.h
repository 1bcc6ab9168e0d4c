#pragma once

#include <cstdint>
#include <optional>

#include "App/Models/RunningApplication.h"

namespace quillmere {

// Finds the desktop application a process belongs to. Asked on the main
// thread by the process models, once per process (they cache the answer).
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The application running as `pid`; none for a process that is no
    // application, has exited or cannot be inspected.
    virtual std::optional<RunningApplication> application(std::int32_t pid) = 0;
};

}  // namespace quillmere
