#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace quillmere {

enum class SignpostKind { intervalBegin, intervalEnd, event };

struct SignpostRecord {
    SignpostKind kind;
    std::string_view subsystem;
    std::string_view category;
    std::string_view name;
    std::string_view message;
};

class SignpostSink {
public:
    virtual ~SignpostSink() = default;
    virtual void write(const SignpostRecord& record) = 0;
};

// Where signposts go. Off unless a sink is attached: the environment variable
// QUILLMERE_TRACE naming a file attaches a Chrome trace-event writer at first
// use, and tests attach recording sinks.
class SignpostBackend {
public:
    static bool enabled();
    static void emit(const SignpostRecord& record);

    static void addSink(std::shared_ptr<SignpostSink> sink);
    static void removeSink(const std::shared_ptr<SignpostSink>& sink);
};

}  // namespace quillmere
