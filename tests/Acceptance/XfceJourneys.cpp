// The app in Xfce's panel (xfce4-panel's notification area on an X server of
// the journey's own): the items' order, the quick menu as the panel shows
// it, and the popover opening beside the panel and closing on Escape.

#include <gtest/gtest.h>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {
namespace {

class XfceJourney : public XfceDesktop {};

class XfceBottomPanelJourney : public XfceDesktop {
protected:
    XfceBottomPanelJourney() { bottomPanel = true; }
};

TEST_F(XfceJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
}

TEST_F(XfceJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

TEST_F(XfceJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

// The popover opens above a panel at the screen's bottom.
TEST_F(XfceBottomPanelJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

// The host's own menu, clicked as a person does: the app pauses.
TEST_F(XfceJourney, PauseSamplingChosenInTheHostsMenuPausesTheApp) {
    hostMenuPausesSampling();
}

}  // namespace
}  // namespace quillmere::acceptance
