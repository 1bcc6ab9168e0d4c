#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmere {

class HistoryController;

// What the confirmation before deleting all recorded history offers, shared
// by every place that asks it (the settings page, the desktop window), so
// they all delete the same way. The presenter adds the cancel choice.
struct DeleteHistoryConfirmation {
    static constexpr const char* title = "Delete all recorded history?";

    struct Action {
        std::string title;
        bool destructive = false;
        std::function<void()> perform;
    };

    // One destructive "Delete History" that asks the controller (held
    // weakly) to delete; the controller queues it behind history work under
    // way and raises its generation when done. Nothing is reported back:
    // failures are the controller's to log.
    static std::vector<Action> actions(const std::shared_ptr<HistoryController>& history);
    static std::string message();
};

}  // namespace quillmere
