#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/DBusMenuExporter.h"
#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/SniTray.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/StatusBarHost.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/MenuBar/TrayHost.h"
#include "Platform/Logger.h"

class QMenu;

namespace quillmere {

class XfceTrayList;

// The quick menu as the tray host reads it over D-Bus, and as a QMenu for
// the times we show it ourselves. Titles stay plain text in both.
std::vector<DBusMenuNode> dbusMenuOf(const TrayMenu& menu, const QColor& symbolInk);
void fillQMenu(QMenu& target, const TrayMenu& menu);

// A status item shown as a StatusNotifierItem. It draws the item in the
// presentation its tray can show (see StatusItemPresentation), keeps the
// tray's copy of the quick menu current, and reports clicks with the point
// the tray gives (none when the tray sends 0,0). Showing and hiding take
// effect on the next turn of the event loop, so an item made and hidden at
// once never reaches the bus; what an item hidden or removed draws in its
// last turn is not announced. The tray places items itself: nothing is
// measured. Main thread only.
class SniStatusItemHost final : public StatusItemHost {
public:
    SniStatusItemHost(std::shared_ptr<SniTray> tray, const StatusItemIdentity& identity,
                      StatusItemPresentation presentation, PanelInk panelInk);
    ~SniStatusItemHost() override;

    void setEvents(std::weak_ptr<Events> events) override;
    bool hasButton() const override { return !removed_; }
    void setRenderer(const RendererSpec& spec, ItemStyle style) override;
    double rendererWidth() const override;
    void setLength(double length) override { length_ = length; }
    double length() const override { return length_; }
    void setAutosaveName(const std::string&) override {}
    void setRemovalAllowed(bool) override {}
    bool isVisible() const override { return visible_; }
    bool isShown() const override;
    void setVisible(bool visible) override;
    void draw(const ItemContent& content) override;
    void setAccessibilityLabel(const std::string& label) override;
    void setAccessibilityName(const std::string& name) override;
    void showMenu(const TrayMenu& menu) override;
    void menuChanged() override;
    void setPopoverShown(bool shown) override;
    void remove() override;

    // The D-Bus item itself, for tests and diagnostics.
    SniStatusItem& item() { return *item_; }
    StatusItemPresentation presentation() const { return presentation_; }

    // Draws one-colour pictures in `ink` from now on; when it differs from
    // the current one, the item is redrawn (through Events::appearanceChanged)
    // and the menu's symbols are exported again.
    void setPanelInk(const PanelInk& ink);
    const PanelInk& panelInk() const { return panelInk_; }

    // Draws the item as `presentation` wants from now on, in `ink`; a
    // change redraws it (through Events::appearanceChanged).
    void setPresentation(StatusItemPresentation presentation, const PanelInk& ink);
    // How the item's menu names shortcut keys; a change exports it again.
    void setShortcutKeyNames(DBusMenuExporter::ShortcutKeyNames names);
    // Square pictures drawn for a cell of `side` pixels alone (and twice
    // that, for dense screens), or for every cell trays commonly give
    // (none); a change redraws the item.
    void setCellSide(std::optional<int> side);

    // The items of one tray, so that a change of ink reaches each of them.
    using Registry = std::set<SniStatusItemHost*>;
    void joinRegistry(std::shared_ptr<Registry> registry);

    // Tells the owner when the tray has taken the item in or let it go.
    void checkShown();

private:
    void exportMenu();
    void syncSoon();
    void click(StatusItemButton button, int x, int y);
    void publishAccessibility();
    ItemImage pictureOf(const ItemContent& content) const;

    std::shared_ptr<SniTray> tray_;
    std::unique_ptr<SniStatusItem> item_;
    StatusItemIdentity identity_;
    StatusItemPresentation presentation_;
    PanelInk panelInk_;
    std::weak_ptr<Events> events_;
    RendererSpec spec_;
    ItemStyle style_ = ItemStyle::glyphValue;
    std::unique_ptr<StatusItemRenderer> wide_;
    std::unique_ptr<StatusItemRenderer> square_;
    std::optional<std::string> symbol_;  // the picture of two lines beside a label
    mutable std::map<StatusLevel, ItemImage> symbolImages_;
    double graphicWidth_ = 0;  // of the wide picture's graphic slot, with the badge
    std::optional<int> cellSide_;
    double length_ = 0;
    bool visible_ = true;
    bool removed_ = false;
    bool shown_ = false;  // as the owner was last told
    std::optional<ScreenPoint> lastAnchor_;
    std::string accessibilityLabel_;
    std::string accessibilityName_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::weak_ptr<Registry> registry_;
};

// The desktop's tray of StatusNotifierItems on one session bus. Items stand
// left to right in the order they are added.
class SniStatusBarHost final : public StatusBarHost {
public:
    // `desktopHost` as for SniTray. With `current`, the bar serves the tray
    // it names: set by the tray's watcher as panels come and go, it decides
    // the items' presentation and their menus' key names from then on.
    SniStatusBarHost(QString busAddress, StatusItemPresentation presentation, PanelInk panelInk,
                     TrayWatcherProcess::Reader processOf = nullptr,
                     TrayHost desktopHost = TrayHost::other,
                     std::shared_ptr<CurrentTrayHost> current = nullptr);

    std::unique_ptr<StatusItemHost> addItem(const StatusItemIdentity& identity) override;

    // How the menus of every item name shortcut keys, for the tray to show
    // them (keysym names until told otherwise).
    void setShortcutKeyNames(DBusMenuExporter::ShortcutKeyNames names);

    // Every live item takes the panel's new ink.
    void setPanelInk(const PanelInk& ink) override;
    // Every live item draws its square pictures for that cell.
    void setTrayCellSide(std::optional<int> side) override;
    const PanelInk& panelInk() const { return panelInk_; }
    // Every live item's menu is exported again, its symbols in the app's
    // new ink.
    void setDarkAppearance(bool dark) override;
    StatusItemPresentation presentation() const override { return presentation_; }

    // Draws the items and names their menus' keys as `host` shows them.
    void serve(TrayHost host);

    SniTray& tray() { return *tray_; }
    void finishLeaving() override { tray_->finishLeaving(); }

private:
    // The live items, copied: telling one may end up removing others.
    template <class Tell>
    void tellItems(const Tell& tell);

    std::shared_ptr<SniTray> tray_;
    StatusItemPresentation presentation_;
    PanelInk panelInk_;
    DBusMenuExporter::ShortcutKeyNames shortcutKeyNames_ = DBusMenuExporter::ShortcutKeyNames::keysym;
    std::optional<int> cellSide_;
    std::shared_ptr<SniStatusItemHost::Registry> items_ =
        std::make_shared<SniStatusItemHost::Registry>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ObserverToken following_;
};

}  // namespace quillmere
