#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillmere {

class SelfMonitorModel;

// The small floating window in which the app reports on itself. Showing it
// starts the model; closing it (by its close button or otherwise) stops the
// model, so the app samples its own use only while someone looks. The window
// is made on first show and kept for the next: a utility window above the
// others (the window manager may ignore that on Wayland), centred when it
// appears, left where the user moved it while it stays open. It grows as its
// rows arrive, and stays whole inside the screen's usable area as it does.
//
// Lives from launch to quit. Main thread only.
class SelfMonitorPanelController {
public:
    static constexpr const char* title = "Quillmere Self-Monitor";

    explicit SelfMonitorPanelController(std::shared_ptr<SelfMonitorModel> model);
    ~SelfMonitorPanelController();
    SelfMonitorPanelController(const SelfMonitorPanelController&) = delete;
    SelfMonitorPanelController& operator=(const SelfMonitorPanelController&) = delete;

    // The window, made on first use.
    QWidget& panel();
    // Null until the first show.
    QWidget* panelIfMade() const;

    void show();
    // At quit: closes the window if there is one; a window never shown is
    // not made just to be closed.
    void close();

    const std::shared_ptr<SelfMonitorModel>& model() const { return model_; }

private:
    class Panel;

    std::shared_ptr<SelfMonitorModel> model_;
    QPointer<Panel> panel_;
};

}  // namespace quillmere
