/*
 * Answers application lookups from a map a test fills, and logs each pid asked for, whether or not
 * it is found.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "App/Models/RunningApplications.h"

namespace quillmere::testing {

// Applications a test declares, and the pids it was asked about.
class FakeRunningApplications final : public RunningApplications {
public:
    void add(RunningApplication application) {
        // A pid added twice keeps the later application; the pid is read before the move
        // assignment empties the argument.
        applications[application.processIdentifier] = std::move(application);
    }

    std::optional<RunningApplication> application(std::int32_t pid) override {
        queries.push_back(pid);
        const auto it = applications.find(pid);
        return it == applications.end() ? std::nullopt : std::optional(it->second);
    }

    std::map<std::int32_t, RunningApplication> applications;
    std::vector<std::int32_t> queries;
};

}  // namespace quillmere::testing
