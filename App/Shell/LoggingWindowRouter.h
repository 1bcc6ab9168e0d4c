#pragma once

#include <string>
#include <vector>

#include "App/Models/WindowRouting.h"
#include "Platform/Logger.h"

namespace quillmere {

// Routing that opens nothing: it records each request (a module's raw value,
// "settings", "insights", "process <pid>") and logs it. For previews and
// tests; the app routes to its desktop window.
class LoggingWindowRouter final : public WindowRouting {
public:
    explicit LoggingWindowRouter(Logger logger) : logger_(std::move(logger)) {}

    void openModule(MenuBarModule module) override;
    void openSettings() override;
    void openInsights() override;
    void openProcess(std::int32_t pid) override;

    const std::vector<std::string>& opened() const { return opened_; }

private:
    Logger logger_;
    std::vector<std::string> opened_;
};

}  // namespace quillmere
