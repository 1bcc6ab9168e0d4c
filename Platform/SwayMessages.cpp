/*
 * Builds the requests and command texts sent to Sway and interprets its answers; the socket itself
 * is left to the caller. Received bytes go through a reader that buffers them, checks each header
 * and cuts out whole payloads. Those payloads are JSON, turned into workspaces or a command
 * outcome, where anything unexpected becomes an empty list or a failure. For placing new windows,
 * the role text and the rules share one bit layout, so a change to either needs the same change in
 * the other.
 */
#include "Platform/SwayMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "Platform/StrictJSON.h"

namespace quillmere::sway_ipc {

namespace {

using json_coding::Json;

void append(std::string& out, std::uint32_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// The caller makes sure four bytes are there. They are copied because the header's words sit at
// offsets 6 and 10, which need not be aligned.
std::uint32_t readWord(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::optional<Json> parsed(std::string_view reply) {
    try {
        return json_coding::parse(reply);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<bool> flag(const Json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) {
        return std::nullopt;
    }
    return it->get<bool>();
}

// A whole number of pixels no farther from zero than largestCoordinate. A
// positive number is held unsigned: read as a signed one, 2^64-1 would be -1.
std::optional<int> coordinate(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    // The bound is declared as a double and cast here so that integers are compared: 1048576
    // passes, 1048577 does not.
    const auto limit = static_cast<std::uint64_t>(largestCoordinate);
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= limit ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
    }
    const auto value = it->get<std::int64_t>();
    if (value < -static_cast<std::int64_t>(limit) || value > static_cast<std::int64_t>(limit)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

// A getWorkspaces request without payload is 14 bytes: the magic text, length 0, type 1.
std::string request(MessageType type, std::string_view payload) {
    std::string out(magic);
    append(out, static_cast<std::uint32_t>(payload.size()));
    append(out, static_cast<std::uint32_t>(type));
    out.append(payload);
    return out;
}

std::optional<Header> readHeader(std::string_view bytes) {
    if (bytes.size() < headerSize || bytes.substr(0, magic.size()) != magic) {
        return std::nullopt;
    }
    const std::uint32_t length = readWord(bytes, magic.size());
    if (length > largestPayload) {
        return std::nullopt;
    }
    return Header{static_cast<MessageType>(readWord(bytes, magic.size() + 4)), length};
}

bool ReplyReader::append(std::string_view bytes) {
    if (broken_) {
        return false;
    }
    buffer_.append(bytes);
    return checkHeader();
}

// Keeps the rule next() rests on: unless broken_ is set, a buffer of headerSize bytes or more
// starts with a valid header. A bad header drops what is buffered, and append() ignores whatever
// follows.
bool ReplyReader::checkHeader() {
    if (buffer_.size() >= headerSize && !readHeader(buffer_)) {
        broken_ = true;
        buffer_.clear();
    }
    return !broken_;
}

std::optional<Reply> ReplyReader::next() {
    if (broken_ || buffer_.size() < headerSize) {
        return std::nullopt;
    }
    const Header header = *readHeader(buffer_);
    // The subtraction cannot wrap, as the size was checked above. For a length of 100, 113
    // buffered bytes give nothing yet and 114 give the reply.
    if (buffer_.size() - headerSize < header.length) {
        return std::nullopt;
    }
    Reply reply{header.type, buffer_.substr(headerSize, header.length)};
    buffer_.erase(0, headerSize + header.length);
    checkHeader();  // the next reply's header may be here already
    // Returned even when the check above has just broken the reader; that shows in broken() and
    // the next call.
    return reply;
}

std::vector<ShownWorkspace> shownWorkspaces(std::string_view reply) {
    const std::optional<Json> workspaces = parsed(reply);
    if (!workspaces || !workspaces->is_array()) {
        return {};
    }
    std::vector<ShownWorkspace> shown;
    for (const Json& workspace : *workspaces) {
        const std::optional<bool> visible = flag(workspace, "visible");
        const std::optional<bool> focused = flag(workspace, "focused");
        const auto rect = workspace.is_object() ? workspace.find("rect") : workspace.end();
        // Hidden workspaces are checked too, so one malformed entry empties the whole answer.
        if (!visible || !focused || rect == workspace.end() || !rect->is_object()) {
            return {};
        }
        const auto x = coordinate(*rect, "x");
        const auto y = coordinate(*rect, "y");
        const auto width = coordinate(*rect, "width");
        const auto height = coordinate(*rect, "height");
        if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
            return {};
        }
        if (*visible) {
            shown.push_back({ScreenRect{*x, *y, *width, *height}, *focused});
        }
    }
    return shown;
}

std::optional<ScreenRect> usableArea(const std::vector<ShownWorkspace>& shown,
                                     const ScreenRect& screen) {
    for (const ShownWorkspace& workspace : shown) {
        const ScreenRect& area = workspace.area;
        // The area's centre decides which screen it belongs to. The right and bottom edges are
        // excluded, so with screens side by side at 0 and 1920, a centre at x 1920 belongs to the
        // second only.
        const bool onScreen = area.midX() >= screen.x && area.midX() < screen.right() &&
                              area.midY() >= screen.y && area.midY() < screen.bottom();
        if (!onScreen) {
            continue;
        }
        const int left = std::max(area.x, screen.x);
        const int top = std::max(area.y, screen.y);
        const int right = std::min(area.right(), screen.right());
        const int bottom = std::min(area.bottom(), screen.bottom());
        return ScreenRect{left, top, right - left, bottom - top};
    }
    return std::nullopt;
}

CommandOutcome commandOutcome(std::string_view reply) {
    const std::optional<Json> results = parsed(reply);
    if (!results || !results->is_array() || results->empty()) {
        return CommandOutcome::failed;
    }
    // A failure of another kind outranks noSuchWindow, which outranks ran. The loop therefore goes
    // on after a missing window, since a later result may still turn the answer into failed.
    CommandOutcome outcome = CommandOutcome::ran;
    for (const Json& result : *results) {
        const std::optional<bool> success = flag(result, "success");
        if (!success) {
            return CommandOutcome::failed;
        }
        if (*success) {
            continue;
        }
        const auto error = result.find("error");
        const bool noSuchWindow =
            error != result.end() && error->is_string() && *error == "No matching node.";
        if (!noSuchWindow) {
            return CommandOutcome::failed;
        }
        outcome = CommandOutcome::noSuchWindow;
    }
    return outcome;
}

// Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11.
std::string moveCommand(std::uint32_t x11Window, Point topLeft) {
    return fmt::format("[id={}] move absolute position {} {}", x11Window, std::lround(topLeft.x),
                       std::lround(topLeft.y));
}

std::string resizeAndMoveCommand(std::uint32_t x11Window, const ScreenRect& frame) {
    // One list for one window: Sway shows the outcome of the whole list.
    return fmt::format("[id={}] resize set width {} px height {} px, move absolute position {} {}",
                       x11Window, frame.width, frame.height, frame.x, frame.y);
}

namespace {

// X's coordinates run from -2^15 to 2^15 - 1: a coordinate is held as its
// distance from the lowest, in placeBits bits.
constexpr long lowestCoordinate = -(1L << (placeBits - 1));

// Highest bit first, so bit 0 is the last character: 5 gives 0000000000000101. Bits from placeBits
// up would be lost, which is why placeRole checks the range first.
std::string bitsOf(long offset) {
    std::string bits(placeBits, '0');
    for (int bit = 0; bit < placeBits; ++bit) {
        if ((offset >> bit) & 1) {
            bits[placeBits - 1 - bit] = '1';
        }
    }
    return bits;
}

}  // namespace

// An x of 100 is stored as 100 + 32768 = 32868, written 1000000001100100. After rounding, -32768
// to 32767 fits; -32769 gives -1 and 32768 gives 65536, both refused.
std::optional<std::string> placeRole(std::string_view name, Point topLeft) {
    const long x = std::lround(topLeft.x) - lowestCoordinate;
    const long y = std::lround(topLeft.y) - lowestCoordinate;
    const long limit = 1L << placeBits;
    if (x < 0 || x >= limit || y < 0 || y >= limit) {
        return std::nullopt;
    }
    return fmt::format("{}-x{}-y{}", name, bitsOf(x), bitsOf(y));
}

std::string placingRules(std::string_view name) {
    // Each pattern is anchored at the role's start, and the name holds no
    // character a pattern reads otherwise.
    const std::string any = fmt::format("[01]{{{}}}", placeBits);
    const std::string everyPlace = fmt::format("^{}-x{}-y{}$", name, any, any);
    // This must come first: it sets the corner from which the relative moves below add up. For x
    // 100 they go right by 4, 32, 64 and 32768, which ends at 100.
    std::string rules = fmt::format(R"(for_window [window_role="{}"] move absolute position {} {})",
                                    everyPlace, lowestCoordinate, lowestCoordinate);
    for (int bit = 0; bit < placeBits; ++bit) {
        // The bit's digit, counted from the right of its coordinate's.
        const int before = placeBits - 1 - bit;
        // For bit 5, ten digits come before it, so the pattern ends in x[01]{10}1 and the move is
        // 32 px. It has no end anchor because lower digits and the y part follow.
        rules += fmt::format(R"(; for_window [window_role="^{}-x[01]{{{}}}1"] move right {} px)",
                             name, before, 1L << bit);
        // Steps over all of x's digits first, so that only y's digit is tested.
        rules += fmt::format(R"(; for_window [window_role="^{}-x{}-y[01]{{{}}}1"] move down {} px)",
                             name, any, before, 1L << bit);
    }
    return rules + fmt::format(R"(; for_window [window_role="{}"] focus)", everyPlace);
}

}  // namespace quillmere::sway_ipc
