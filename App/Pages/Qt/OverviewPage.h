#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Foundation/ObserverToken.h"

class QMenu;
class QScrollArea;
class QToolButton;

namespace quillmere {

class DesktopSession;
class OverviewConfiguration;
class OverviewTile;
class TileGridLayout;

// The Overview section: the visible tiles of the overview configuration on
// a scrolling grid whose rows stretch toward the height of the page, with
// the "Tiles" menu at the top right that shows, hides, resizes and resets
// them. With no tile visible it says so and points at that menu.
//
// Every change goes through the configuration, which stores it and lets the
// window re-plan what it samples; the page only follows it, keeping each
// tile (and so its focus) across moves. A tile redraws only when the page
// state it reads has a new revision.
class OverviewPage final : public QWidget {
    Q_OBJECT

public:
    using Announce = std::function<void(const std::string&)>;

    // `announce` tells a screen reader where a moved tile now stands; by
    // default it posts an accessibility announcement.
    OverviewPage(std::shared_ptr<DesktopSession> session,
                 std::shared_ptr<OverviewConfiguration> configuration, Announce announce = {},
                 QWidget* parent = nullptr);
    ~OverviewPage() override;

    // The visible tiles in grid order.
    std::vector<OverviewTile*> tiles() const;
    OverviewTile* tile(DashboardModule module) const;
    // The empty state, shown only while no tile is visible.
    QWidget* emptyState() const { return empty_; }
    QToolButton* tilesButton() const { return tilesButton_; }
    QScrollArea* scrollArea() const { return scroll_; }
    TileGridLayout* grid() const { return grid_; }
    // The "Tiles" menu as it would open now (the caller owns it).
    QMenu* makeTilesMenu(QWidget* parent);

    // Whether tiles glide to their new places after a change: never while
    // the window's environment asks for reduced motion, read at each change,
    // and not at all once turned off here. Tiles that are running a glide.
    void setAnimatesTiles(bool animates) { animatesTiles_ = animates; }
    bool animatesTiles() const;
    int runningAnimations() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void refreshTiles();
    void updateAvailableHeight();
    void stopAnimations();

    std::shared_ptr<DesktopSession> session_;
    std::shared_ptr<OverviewConfiguration> configuration_;
    Announce announce_;
    std::shared_ptr<OverviewPage*> self_;
    std::vector<ObserverToken> tokens_;
    QScrollArea* scroll_ = nullptr;
    QWidget* gridHost_ = nullptr;
    TileGridLayout* grid_ = nullptr;
    QWidget* empty_ = nullptr;
    QToolButton* tilesButton_ = nullptr;
    std::vector<OverviewTile*> tiles_;
    std::optional<double> viewportHeight_;
    bool animatesTiles_ = true;
    std::vector<QPointer<QPropertyAnimation>> animations_;
};

}  // namespace quillmere
