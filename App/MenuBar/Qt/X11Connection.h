#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

struct xcb_connection_t;

namespace quillmere {

// Frees a reply of libxcb's, which the caller owns.
struct XcbReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using XcbReply = std::unique_ptr<Reply, XcbReplyFree>;

// The app's own connection to its X server; none without one (offscreen,
// Wayland) or before the application exists.
xcb_connection_t* appX11Connection();

// Adds events to those this client hears of a window, keeping the ones it
// selected already: the selection is one mask per client and window, and
// on the root or the app's own windows it holds Qt's, whose focus and
// input go by it.
void listenTo(xcb_connection_t* connection, std::uint32_t window, std::uint32_t events);

}  // namespace quillmere
