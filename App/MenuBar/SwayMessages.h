#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Models/LayoutRect.h"

namespace quillmere::sway_ipc {

// The messages Sway takes on its IPC socket ($SWAYSOCK), i3's protocol: the
// text "i3-ipc", the payload's length and the message's type (32 bits each,
// in the machine's byte order), then the payload. A reply has the same
// header, with the request's type.
enum class MessageType : std::uint32_t {
    runCommand = 0,
    getWorkspaces = 1,
};

inline constexpr std::string_view magic = "i3-ipc";
inline constexpr std::size_t headerSize = 14;
// A reply longer than this is not one we asked for.
inline constexpr std::uint32_t largestPayload = 4 * 1024 * 1024;

std::string request(MessageType type, std::string_view payload = {});

struct Header {
    MessageType type;
    std::uint32_t length;
};

// The header at the start of `bytes` (at least headerSize of them); none when
// it does not start with the magic text or announces a payload beyond
// largestPayload.
std::optional<Header> readHeader(std::string_view bytes);

// A workspace shown on an output: its rect is the part of the output the
// bars leave to windows.
struct ShownWorkspace {
    LayoutRect area;
    bool focused = false;

    friend bool operator==(const ShownWorkspace&, const ShownWorkspace&) = default;
};

// From GET_WORKSPACES' reply: the workspaces shown, one on each output;
// none when the reply is not what Sway sends.
std::vector<ShownWorkspace> shownWorkspaces(std::string_view reply);

// RUN_COMMAND's reply says, for each command, whether it ran.
bool commandsSucceeded(std::string_view reply);

// Moves the floating window whose X11 window is `x11Window` so that its
// top-left corner is at `topLeft` in the layout's coordinates.
std::string moveCommand(std::uint32_t x11Window, LayoutPoint topLeft);

}  // namespace quillmere::sway_ipc
