#pragma once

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

}  // namespace quillmere
