#pragma once

namespace quillmere {

// When the frame clock runs: exactly while the window can be seen and some
// page state has changed.
struct FrameGate {
    bool isVisible = false;
    bool isDirty = false;

    bool isOpen() const { return isVisible && isDirty; }
    bool operator==(const FrameGate&) const = default;
};

}  // namespace quillmere
