#pragma once

namespace quillmere {

// The open command palette as the desktop window holds it. The palette's own
// model (commands, matching, recents) derives from this; the window only
// opens, keeps and closes it.
class DesktopPalette {
public:
    virtual ~DesktopPalette() = default;
};

}  // namespace quillmere
