// The app in GNOME Shell's top bar (headless on Wayland, with the
// AppIndicator extension; the app on the shell's Xwayland): the items'
// order, the quick menu as the extension keeps it, and the popover closing
// on Escape. On GNOME a double click opens an item's popover; a click opens
// the extension's menu.

#include <gtest/gtest.h>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {
namespace {

class GnomeJourney : public GnomeDesktop {};

TEST_F(GnomeJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
}

TEST_F(GnomeJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

TEST_F(GnomeJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

}  // namespace
}  // namespace quillmere::acceptance
