/*
 * Appends a text for each routing request to opened_ and then logs it, showing no window; a
 * process request keeps its pid in the list but out of the log line.
 */
#include "App/Shell/LoggingWindowRouter.h"

namespace quillmere {

void LoggingWindowRouter::openModule(MenuBarModule module) {
    const std::string raw(rawValue(module));
    opened_.push_back(raw);
    logger_.info("Open {} in window", raw);
}

void LoggingWindowRouter::openSettings() {
    opened_.emplace_back("settings");
    logger_.info("Open settings in window");
}

void LoggingWindowRouter::openInsights() {
    opened_.emplace_back("insights");
    logger_.info("Open insights in window");
}

void LoggingWindowRouter::openProcess(std::int32_t pid) {
    opened_.push_back("process " + std::to_string(pid));
    // The process is the user's business, not the log's.
    logger_.info("Open a process in window");
}

}  // namespace quillmere
