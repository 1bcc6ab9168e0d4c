#pragma once

#include <fmt/format.h>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

enum class LogLevel { debug, info, notice, warning, error, fault };

std::string_view logLevelName(LogLevel level);

// Marks a log argument as private: it prints "<private>" unless the
// environment sets QUILLMERE_LOG_PRIVATE=1. File paths and error details are
// private; identifiers and states are public.
template <class T>
struct Private {
    const T& value;
};
template <class T>
Private(const T&) -> Private<T>;

bool logPrivateValues();

struct LogRecord {
    LogLevel level;
    std::string_view subsystem;
    std::string_view category;
    std::string_view message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

// Where log lines go: the console through spdlog (level from
// QUILLMERE_LOG_LEVEL, "info" by default) and any sinks added, which see
// every level.
class LogBackend {
public:
    static bool wants(LogLevel level);
    static void write(const LogRecord& record);

    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
};

// A logger for one subsystem and category, formatting with fmt. Arguments are
// never format strings, so untrusted names cannot change the output's shape.
class Logger {
public:
    Logger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    template <class... Args>
    void log(LogLevel level, fmt::format_string<Args...> format, Args&&... args) const {
        if (!LogBackend::wants(level)) {
            return;
        }
        fmt::memory_buffer buffer;
        fmt::format_to(std::back_inserter(buffer), format, std::forward<Args>(args)...);
        LogBackend::write({level, subsystem_, category_, {buffer.data(), buffer.size()}});
    }

    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        log(LogLevel::debug, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        log(LogLevel::info, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void notice(fmt::format_string<Args...> format, Args&&... args) const {
        log(LogLevel::notice, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args) const {
        log(LogLevel::warning, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        log(LogLevel::error, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void fault(fmt::format_string<Args...> format, Args&&... args) const {
        log(LogLevel::fault, format, std::forward<Args>(args)...);
    }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace quillmere

template <class T>
struct fmt::formatter<quillmere::Private<T>> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }

    template <class Context>
    auto format(const quillmere::Private<T>& value, Context& context) const {
        if (quillmere::logPrivateValues()) {
            return fmt::format_to(context.out(), "{}", value.value);
        }
        return fmt::format_to(context.out(), "<private>");
    }
};
