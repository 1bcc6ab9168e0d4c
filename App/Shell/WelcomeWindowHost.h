#pragma once

#include <functional>
#include <memory>

namespace quillmere {

class WelcomeModel;

// What the welcome window tells its controller.
class WelcomeWindowEvents {
public:
    virtual ~WelcomeWindowEvents() = default;
    // The window is closing (its close button, or close()).
    virtual void windowWillClose() = 0;
    virtual void windowDidBecomeKey() = 0;
    // Escape was pressed while the welcome window had the focus.
    virtual void escapePressed() = 0;
};

// The welcome window as its controller drives it: one window, made on the
// first show and kept for the next ones, with content installed for each
// opening. Main thread only.
class WelcomeWindowHost {
public:
    virtual ~WelcomeWindowHost() = default;
    // Shows the model's content; installing it never moves or resizes the
    // window.
    virtual void installContent(std::shared_ptr<WelcomeModel> model,
                                std::function<void()> onOpenOverview, std::function<void()> onDone) = 0;
    virtual void removeContent() = 0;
    virtual void center() = 0;
    // Shows the window in front, with the focus.
    virtual void bringToFront() = 0;
    // Closes it as its close button would (windowWillClose follows).
    virtual void close() = 0;
};

using WelcomeWindowFactory =
    std::function<std::unique_ptr<WelcomeWindowHost>(std::weak_ptr<WelcomeWindowEvents>)>;

}  // namespace quillmere
