#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ScreenRect.h"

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
// A reply longer than this is not one we asked for: Sway describes a
// workspace in well under a kibibyte, so over a hundred of them fit. Bounding
// it bounds the reading and the decoding of a reply, which the app does
// between two of its own events: a reply of the largest size takes 12 to
// 24 ms, one of a few workspaces well under one.
inline constexpr std::uint32_t largestPayload = 128 * 1024;
// No output lies this far from the layout's origin or is this large.
inline constexpr double largestCoordinate = 1 << 20;

// A point of Sway's layout: the whole desktop, in pixels, y growing
// downwards from the top edge, as the X screen has it too. Its rectangles
// are ScreenRects.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

std::string request(MessageType type, std::string_view payload = {});

struct Header {
    MessageType type;
    std::uint32_t length;
};

// The header at the start of `bytes` (at least headerSize of them); none when
// it does not start with the magic text or announces a payload beyond
// largestPayload.
std::optional<Header> readHeader(std::string_view bytes);

struct Reply {
    MessageType type;
    std::string payload;
};

// Sway's replies as they come off its socket, in the order they were asked
// for: bytes in, whole replies out.
class ReplyReader {
public:
    // Takes the next bytes. False, for good, once they cannot be Sway's: a
    // header without the magic text or announcing too long a payload, which
    // is refused before any of that payload is read.
    bool append(std::string_view bytes);
    // The next whole reply, once all of it has arrived.
    std::optional<Reply> next();
    bool broken() const { return broken_; }

private:
    bool checkHeader();

    std::string buffer_;
    bool broken_ = false;
};

// A workspace shown on an output: its rect is the part of the output the
// bars leave to windows.
struct ShownWorkspace {
    ScreenRect area;
    bool focused = false;

    friend bool operator==(const ShownWorkspace&, const ShownWorkspace&) = default;
};

// From GET_WORKSPACES' reply: the workspaces shown, one on each output;
// none when the reply is not what Sway sends (a rect beyond
// largestCoordinate included).
std::vector<ShownWorkspace> shownWorkspaces(std::string_view reply);

// The part of `screen` that the workspace Sway shows on it leaves to
// windows, never reaching beyond the screen; none when no shown workspace
// lies on it.
std::optional<ScreenRect> usableArea(const std::vector<ShownWorkspace>& shown,
                                     const ScreenRect& screen);

// What RUN_COMMAND's reply says of the commands: each ran; one named a
// window Sway does not show (yet), Sway's "No matching node."; or one failed
// otherwise (a tiled window moved to a place), or the reply is not Sway's.
enum class CommandOutcome {
    ran,
    noSuchWindow,
    failed,
};
CommandOutcome commandOutcome(std::string_view reply);

// Moves the floating window whose X11 window is `x11Window` so that its
// top-left corner is at `topLeft` in the layout's coordinates.
std::string moveCommand(std::uint32_t x11Window, Point topLeft);
// Gives the floating window whose X11 window is `x11Window` the size and the
// place of `frame` in one command. Sway answers a floating X11 window's own
// request to resize by centring it on its output again, where it stays
// until moved: the size asked of Sway comes with the place instead, and both
// reach the window (and the screen) together.
std::string resizeAndMoveCommand(std::uint32_t x11Window, const ScreenRect& frame);

// Sway shows a window it manages first where it likes (a floating one in the
// middle of the focused output) and moves it only when asked, a moment after
// it has drawn it there. Its rules for windows (for_window) run as it maps a
// window, before it draws it, every rule whose pattern the window matches in
// the order the rules were given. Sway keeps a rule until its configuration
// is reloaded, has no way to remove one, and adds none it has already.
//
// So the place goes into the window's X11 role, `placeRole(name, topLeft)`,
// bit by bit, and placingRules(name) are the same few rules for every place:
// one moves the window to the corner of X's coordinates, one for each bit
// of either coordinate moves it on by that bit's worth where the role has
// the bit, and the last gives it the keyboard, which Sway gives a window
// only where it maps it on the output it has focused. Any number of places
// then needs no more rules than the first did.
//
// X places a window within 16-bit coordinates: a place beyond them has no
// role (none). `name` is made of letters, digits and dashes.
inline constexpr int placeBits = 16;
std::optional<std::string> placeRole(std::string_view name, Point topLeft);
// The rules, as one list of Sway's commands, first to last.
std::string placingRules(std::string_view name);

}  // namespace quillmere::sway_ipc
