#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/SignpostBackend.h"

namespace quillmere {

// Writes signposts as Chrome trace-event JSON ("JSON Array Format"), one
// event a line. The closing bracket is optional in that format, so a trace cut
// short by a crash still loads.
class ChromeTraceSink final : public SignpostSink {
public:
    // Creates or truncates `path` (0600, never through a symbolic link);
    // nothing when it cannot be opened.
    static std::shared_ptr<ChromeTraceSink> open(const std::string& path);

    explicit ChromeTraceSink(std::FILE* file);
    ~ChromeTraceSink() override;
    ChromeTraceSink(const ChromeTraceSink&) = delete;
    ChromeTraceSink& operator=(const ChromeTraceSink&) = delete;

    void write(const SignpostRecord& record) override;

private:
    std::mutex mutex_;
    std::FILE* file_;
    int pid_;
};

}  // namespace quillmere
