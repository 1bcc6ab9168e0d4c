#pragma once

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace quillmere {

class HistoryController;

// The question before all recorded history is deleted, as every place that
// asks it shows it (the settings page, the desktop window): the title as
// window title and text, the message below, the confirmation's actions and
// Cancel, the default; wide enough for a window manager to show its title
// whole.
struct DeleteHistoryBox {
    // Opens it over `parent`, modal to that window, and deletes it when it
    // closes; `answered` runs as it closes, before the chosen action.
    static QMessageBox* open(const std::shared_ptr<HistoryController>& history, QWidget* parent,
                             std::function<void()> answered);
};

}  // namespace quillmere
