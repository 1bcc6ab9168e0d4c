#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Logger.h"
#include "Platform/SignpostBackend.h"

namespace quillmere {

// Test helpers: while alive, each records every log line or signpost of the
// process.

struct CapturedLogLine {
    LogLevel level;
    std::string subsystem;
    std::string category;
    std::string message;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLogLine> lines() const;
    std::vector<std::string> messages(const std::string& category = {}) const;
    bool contains(LogLevel level, const std::string& message) const;
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

struct CapturedSignpost {
    SignpostKind kind;
    std::string subsystem;
    std::string category;
    std::string name;
    std::string message;
};

class SignpostCapture {
public:
    SignpostCapture();
    ~SignpostCapture();
    SignpostCapture(const SignpostCapture&) = delete;
    SignpostCapture& operator=(const SignpostCapture&) = delete;

    std::vector<CapturedSignpost> records() const;
    // Names of the records of one kind, optionally of one category, in order.
    std::vector<std::string> names(SignpostKind kind, const std::string& category = {}) const;
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

}  // namespace quillmere
