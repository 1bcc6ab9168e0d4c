#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/OverviewTiles.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/UserDefaults.h"
#include "App/Pages/TileConfig.h"

namespace quillmere {

// The overview's tiles: which modules the page shows, in which order and at
// which size. One instance lives for the whole app run; the shell makes it
// with the settings store and the machine's battery flag.
//
// The list is read once when made and repaired (see normalized); nothing is
// written then, so a repaired list reaches the store with the next change.
// Every user change (setVisible, setSize, hide, move) writes the whole list
// back at once and then calls onChange. An operation that would change
// nothing (an unknown module, an equal value, a size the module does not
// allow) writes nothing and calls nothing.
//
// Stored format under "desktop.overview.tiles": data holding a compact UTF-8
// JSON array of {"module": raw, "size": raw, "isVisible": bool}, one per tile
// in order. One bad element makes the whole value unreadable, and the
// defaults for the machine are used instead.
//
// Observers hear every change of `tiles`. Main thread only.
class OverviewConfiguration final : public OverviewTiles {
public:
    static constexpr std::string_view storageKey = "desktop.overview.tiles";

    OverviewConfiguration(std::shared_ptr<UserDefaults> defaults, bool hasBattery);
    OverviewConfiguration(const OverviewConfiguration&) = delete;
    OverviewConfiguration& operator=(const OverviewConfiguration&) = delete;

    const std::vector<TileConfig>& tiles() const { return tiles_; }
    // Replaces the list as given (no repair), telling observers only when it
    // differs. Neither stores nor calls onChange: a caller follows with save().
    void setTiles(std::vector<TileConfig> tiles);

    std::vector<TileConfig> visibleTiles() const;
    std::vector<DashboardModule> visibleModules() const override;

    void setVisible(DashboardModule module, bool visible);
    void setSize(TileSize size, DashboardModule module);
    void hide(DashboardModule module);
    // Puts `dragged` in `target`'s place: just after it when moving forward,
    // just before it when moving backward.
    void move(DashboardModule dragged, DashboardModule target);
    // The visible module `offset` places away from `module`; none when
    // `module` is hidden or has no tile, or the place is outside the list.
    std::optional<DashboardModule> neighbour(DashboardModule module, int offset) const;

    // Writes the list to the store, then calls onChange (also when the list
    // could not be encoded, in which case nothing is written).
    void save();

    // Assigns the default list for this machine and saves.
    void resetToDefaults();

    void setOnChange(std::function<void()> onChange) override;
    bool hasBattery() const { return hasBattery_; }
    Observers& observers() const { return observers_; }

    static std::vector<TileConfig> defaultTiles(bool hasBattery);
    // Repairs a stored list: an empty one gives the defaults; otherwise the
    // first tile of each default module is kept in stored order (duplicates
    // and modules this machine lacks are dropped), missing defaults are
    // appended in default order, and sizes a module does not allow become its
    // first allowed size.
    static std::vector<TileConfig> normalized(const std::vector<TileConfig>& stored,
                                              bool hasBattery);
    // The sizes a module's tile may take; the first is its fallback.
    static std::vector<TileSize> allowedSizes(DashboardModule module);
    // "<title> moved to position <position> of <count>".
    static std::string moveAnnouncement(std::string_view title, int position, int count);

    // The stored bytes of a list, and back; decode gives none for anything
    // that is not a list of three-key tile objects.
    static std::optional<std::string> encode(const std::vector<TileConfig>& tiles);
    static std::optional<std::vector<TileConfig>> decode(std::string_view bytes);

private:
    void update(DashboardModule module, const std::function<void(TileConfig&)>& change);

    std::shared_ptr<UserDefaults> defaults_;
    bool hasBattery_;
    std::vector<TileConfig> tiles_;
    std::function<void()> onChange_;
    mutable Observers observers_;
};

}  // namespace quillmere
