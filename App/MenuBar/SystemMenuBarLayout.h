#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "App/MenuBar/MenuBarLayoutReading.h"

namespace quillmere {

// The session facts the judgement needs, as the desktop reports them. An
// absent fact skips its test.
struct SessionReading {
    // logind's LockedHint of our session.
    std::optional<bool> screenIsLocked;
    // Whether our session is the active one on its seat.
    std::optional<bool> onConsole;
    // One entry per screen, in order: whether its display sleeps; none for a
    // screen that names no display.
    std::vector<std::optional<bool>> displaysAsleep;

    // True only while the session is unlocked and in front and some display
    // is awake.
    bool allowsJudging() const;
};

// The layout facts on Linux. No desktop tells which application is in front,
// no screen has a notch, and the panel is always there. Only a tray that
// tells where its items are (XEmbed) can be judged at all; a
// StatusNotifierItem host places items itself and says nothing, so with it
// the clipping check never judges and never changes anything.
class SystemMenuBarLayout final : public MenuBarLayoutReading {
public:
    SystemMenuBarLayout(std::function<SessionReading()> session, bool trayGivesGeometry)
        : session_(std::move(session)), trayGivesGeometry_(trayGivesGeometry) {}

    bool isMenuBarVisible() const override { return true; }
    bool canJudge() const override {
        return trayGivesGeometry_ && session_ && session_().allowsJudging();
    }
    std::optional<std::int32_t> frontmostProcessID() const override { return std::nullopt; }
    ItemGeometry measure(const StatusItemHost& item) const override { return item.measure(); }

private:
    std::function<SessionReading()> session_;
    bool trayGivesGeometry_;
};

}  // namespace quillmere
