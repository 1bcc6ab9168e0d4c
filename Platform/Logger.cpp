/*
 * Routes log records to a coloured stderr console and to the registered sinks. One shared Backend
 * holds both, built on first use, when the console threshold is read from the environment.
 * Logger::log asks wants first, to skip formatting a record nobody takes, then calls write. There
 * the console threshold is tested again, because a record may have been wanted by a sink alone.
 */
#include "Platform/Logger.h"

#include "Platform/SinkRegistry.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>

namespace quillmere {
namespace {

// The match is exact and case-sensitive; an unset or unknown value gives info.
LogLevel levelFromEnvironment() {
    const char* text = std::getenv("QUILLMERE_LOG_LEVEL");
    if (text == nullptr) {
        return LogLevel::info;
    }
    const std::string_view value(text);
    for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::warning,
                       LogLevel::error, LogLevel::fault}) {
        if (value == logLevelName(level)) {
            return level;
        }
    }
    // One past fault, 5 + 1 = 6, is a threshold no level reaches, so the console stays silent
    // while sinks still get their records.
    return value == "off" ? static_cast<LogLevel>(static_cast<int>(LogLevel::fault) + 1)
                          : LogLevel::info;
}

spdlog::level::level_enum toSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return spdlog::level::debug;
        case LogLevel::info:
            return spdlog::level::info;
        // Printed as info, yet a threshold of notice still drops info, since filtering compares
        // LogLevel values before this mapping.
        case LogLevel::notice:
            return spdlog::level::info;
        case LogLevel::warning:
            return spdlog::level::warn;
        case LogLevel::error:
            return spdlog::level::err;
        case LogLevel::fault:
            return spdlog::level::critical;
    }
    return spdlog::level::info;
}

struct Backend {
    Backend() : consoleLevel(static_cast<int>(levelFromEnvironment())) {
        console = spdlog::stderr_color_mt("quillmere");
        console->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ %v");
        // spdlog's own default of info would drop debug records here; consoleLevel is to be the
        // one filter.
        console->set_level(spdlog::level::trace);
    }

    std::shared_ptr<spdlog::logger> console;
    std::atomic<int> consoleLevel;
    SinkRegistry<LogSink> sinks;
};

Backend& backend() {
    // Leaked so that logging from other threads during exit stays valid.
    static Backend* instance = new Backend();
    return *instance;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "notice";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    return "info";
}

bool logPrivateValues() {
    // Read once, on the first call; later changes to the environment have no effect.
    static const bool enabled = [] {
        const char* text = std::getenv("QUILLMERE_LOG_PRIVATE");
        return text != nullptr && std::string_view(text) == "1";
    }();
    return enabled;
}

bool LogBackend::wants(LogLevel level) {
    auto& b = backend();
    return static_cast<int>(level) >= b.consoleLevel.load(std::memory_order_relaxed) ||
           !b.sinks.isEmpty();
}

// The message points into a buffer local to Logger::log, so a sink that keeps the text must copy
// it.
void LogBackend::write(const LogRecord& record) {
    auto& b = backend();
    if (static_cast<int>(record.level) >= b.consoleLevel.load(std::memory_order_relaxed)) {
        b.console->log(toSpdlog(record.level), "[{}:{}] {}", record.subsystem, record.category,
                       record.message);
    }
    if (!b.sinks.isEmpty()) {
        b.sinks.write(record);
    }
}

void LogBackend::addSink(std::shared_ptr<LogSink> sink) {
    backend().sinks.add(std::move(sink));
}

void LogBackend::removeSink(const std::shared_ptr<LogSink>& sink) {
    backend().sinks.remove(sink);
}


}  // namespace quillmere
