/*
 * Supplies the wording and the single action of the delete-history confirmation.
 */
#include "App/Desktop/DeleteHistoryConfirmation.h"

#include "App/Recording/HistoryController.h"

namespace quillmere {

std::vector<DeleteHistoryConfirmation::Action> DeleteHistoryConfirmation::actions(
    const std::shared_ptr<HistoryController>& history) {
    // An open confirmation does not extend the controller's life; if the controller is gone when
    // the action runs, nothing happens.
    std::weak_ptr<HistoryController> weak = history;
    return {Action{"Delete History", true, [weak] {
                       if (auto live = weak.lock()) {
                           live->deleteHistory();
                       }
                   }}};
}

std::string DeleteHistoryConfirmation::message() {
    return "This removes the last 24 hours of history from this computer. It cannot be undone.";
}

}  // namespace quillmere
