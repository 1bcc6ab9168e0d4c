// The app in GNOME Shell's top bar (headless on Wayland, with the
// AppIndicator extension; the app on the shell's Xwayland): the items'
// order, the quick menu as the extension keeps it, and the popover closing
// on Escape. On GNOME a double click opens an item's popover; a click opens
// the extension's menu. The top bar is black in either style: the journeys
// run in the default style, the popover's in the dark one too.

#include <gtest/gtest.h>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {
namespace {

class GnomeJourney : public GnomeDesktop {};

class GnomeDarkJourney : public GnomeDesktop {
protected:
    GnomeDarkJourney() { portal.dark = true; }
};

TEST_F(GnomeJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
}

TEST_F(GnomeJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

TEST_F(GnomeDarkJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

// The host's own menu, clicked as a person does: the app pauses.
TEST_F(GnomeJourney, PauseSamplingChosenInTheHostsMenuPausesTheApp) {
    hostMenuPausesSampling();
}

}  // namespace
}  // namespace quillmere::acceptance
