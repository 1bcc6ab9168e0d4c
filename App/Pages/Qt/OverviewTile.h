#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "App/Desktop/DashboardModule.h"
#include "App/Pages/TileConfig.h"
#include "App/SharedViews/Qt/AccessibleElement.h"

class QMenu;

namespace quillmere {

class CardBackground;
class DesktopSession;
class OverviewConfiguration;

// One tile of the overview: the module's live content on a card, a chevron
// in the corner while the pointer is over it, and an accent ring while it
// has keyboard focus or another tile is dragged over it.
//
// A click or Return opens the module's page. Dragging carries the module's
// raw value as plain text; dropping another tile's value here moves that
// tile into this one's place. Ctrl+Alt+Left/Right move the tile among the
// visible tiles (the keys are handled even when there is nowhere to go). The
// context menu opens, resizes, moves and hides. A screen reader reads the
// tile as one button with the page it opens as hint and the moves as
// actions; after a move it hears where the tile now stands.
//
// A new revision of the page state the tile reads refills its content's
// widgets in place (refresh); the content is made anew only when the size
// changes or the state needs other widgets (a badge comes, a chart gives way
// to a reason). Nothing inside the tile is an accessibility element of its
// own. The tile's name, everything it shows, is a live one: read when a
// screen reader asks, told only as the keyboard comes to the tile.
class OverviewTile final : public QWidget {
    Q_OBJECT

public:
    using Announce = std::function<void(const std::string&)>;

    OverviewTile(DashboardModule module, TileSize size, DesktopSession& session,
                 OverviewConfiguration& configuration, Announce announce,
                 QWidget* parent = nullptr);
    ~OverviewTile() override;

    DashboardModule module() const { return module_; }
    TileSize size() const { return size_; }
    void setSize(TileSize size);
    // Shows the newest page state when it moved on since the last refresh.
    void refresh();

    bool isHovering() const { return hovering_; }
    bool isDropTargeted() const { return dropTargeted_; }
    // The content shown now.
    QWidget* content() const { return content_; }
    // What a screen reader reads as the tile's name: everything it shows.
    QString spokenName() const;
    // The hint a screen reader gives: "Opens the CPU page".
    QString accessibleHint() const;

    // The tile's actions, as the menus, keys and assistive tools run them.
    void open();
    bool canMove(int offset) const;
    void moveBy(int offset);
    void hideTile();
    void resizeTile(TileSize size);
    // The context menu as it would open now (the caller owns it).
    QMenu* makeContextMenu(QWidget* parent);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void keepFocusOnTile();
    void startDrag();
    void setDropTargeted(bool targeted);

    DashboardModule module_;
    TileSize size_;
    DesktopSession& session_;
    OverviewConfiguration& configuration_;
    Announce announce_;
    CardBackground* card_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* overlay_ = nullptr;
    std::int64_t builtRevision_ = -1;
    AccessibleElement::LiveName name_;
    bool hovering_ = false;
    bool dropTargeted_ = false;
    QPoint pressPosition_;
    bool pressed_ = false;
};

}  // namespace quillmere
