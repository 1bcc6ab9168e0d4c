#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/SwayMessages.h"
#include "App/Models/LayoutRect.h"

namespace quillmere {

// Sway, asked over its IPC socket. It centres every window it manages, the
// popover's too, and its bars are no X windows: the app asks it how much of
// the screen the bars leave and moves the popover to its place. Each
// question is a connection of its own that gives up after a quarter of a
// second, so a compositor that hangs never holds the app for longer.
class SwayCompositor {
public:
    explicit SwayCompositor(std::string socketPath);

    // The one the app runs under ($SWAYSOCK), or none.
    static std::shared_ptr<SwayCompositor> fromEnvironment();

    // The workspaces shown, one on each output: the part of it the bars
    // leave to windows.
    std::vector<sway_ipc::ShownWorkspace> shownWorkspaces() const;
    enum class Move {
        done,
        notShownYet,  // Sway refused: it does not show that window (yet)
        noAnswer,     // Sway could not be asked, or did not answer in time
    };
    // Moves the floating window whose X11 window is `x11Window`.
    Move moveWindow(std::uint32_t x11Window, LayoutPoint topLeft) const;

private:
    std::optional<std::string> ask(sway_ipc::MessageType type, const std::string& payload) const;

    std::string socketPath_;
};

}  // namespace quillmere
