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
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/StatusBarHost.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/MenuBar/TrayItemOrder.h"
#include "Platform/Logger.h"

class QDBusServiceWatcher;
class QMenu;

namespace quillmere {

// The quick menu as the tray host reads it over D-Bus, and as a QMenu for
// the times we show it ourselves. Titles stay plain text in both.
std::vector<DBusMenuNode> dbusMenuOf(const TrayMenu& menu, const QColor& symbolInk);
void fillQMenu(QMenu& target, const TrayMenu& menu);

// Registers the items of one tray with the desktop's StatusNotifierWatcher in
// the sequence that makes the tray show them in their order, left to right in
// the order they were added (TrayItemOrder decides; this carries it out). The
// tray's side comes from the program that owns the watcher's name: the bus
// daemon gives its process id, /proc its executable (trayInsertionOf). Each registration is
// answered before the next is sent. When the name changes owner (the panel
// restarted, or another took over) the items register again, in order, with
// the new one.
//
// Shared by the tray and its items, so an item outlives neither. Main thread
// only.
class SniTray final {
public:
    // The path of the program running as `pid` (or its name when the path
    // cannot be read); empty when unknown.
    using ProgramReader = std::function<std::string(quint32 pid)>;

    // `busAddress` as for SniStatusItem; no reader reads /proc.
    explicit SniTray(QString busAddress, ProgramReader programOf = nullptr);
    ~SniTray();
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    const QString& busAddress() const { return busAddress_; }

    // An item, ranked right of those added before, and not shown until told.
    void add(const std::string& id, SniStatusItem& item);
    void remove(const std::string& id);
    // Shows the item in its place (soon, in sequence), or takes it off the
    // tray at once.
    void setShown(const std::string& id, bool shown);
    // The watcher's answer to the item's registration.
    void answered(const std::string& id, bool accepted);

    // The side of the tray that owns the watcher, once known.
    std::optional<TrayInsertion> side() const { return side_; }
    const TrayItemOrder& order() const { return order_; }

    // The program's path from /proc/<pid>/exe, else its name from
    // /proc/<pid>/comm.
    static std::string programOf(quint32 pid);

private:
    void ownerChanged(const QString& owner);
    void stepSoon();
    void step();

    QString busAddress_;
    ProgramReader programOf_;
    QString connectionName_;
    QObject context_;  // receives the bus's answers; none after destruction
    QDBusServiceWatcher* watcher_ = nullptr;
    QString owner_;
    std::optional<TrayInsertion> side_;
    TrayItemOrder order_;
    std::map<std::string, SniStatusItem*> items_;
    bool stepQueued_ = false;
    Logger logger_;
};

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
                      StatusItemPresentation presentation, QColor panelInk);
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
    void setVisible(bool visible) override;
    void draw(const ItemContent& content) override;
    void setAccessibilityLabel(const std::string& label) override;
    void setAccessibilityName(const std::string& name) override;
    void showMenu(const TrayMenu& menu) override;
    void menuChanged() override;
    void remove() override;

    // The D-Bus item itself, for tests and diagnostics.
    SniStatusItem& item() { return *item_; }
    StatusItemPresentation presentation() const { return presentation_; }

    // Draws one-colour pictures in `ink` from now on; when it differs from
    // the current one, the item is redrawn (through Events::appearanceChanged)
    // and the menu's symbols are exported again.
    void setPanelInk(const QColor& ink);
    const QColor& panelInk() const { return panelInk_; }

    // The items of one tray, so that a change of ink reaches each of them.
    using Registry = std::set<SniStatusItemHost*>;
    void joinRegistry(std::shared_ptr<Registry> registry);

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
    QColor panelInk_;
    std::weak_ptr<Events> events_;
    RendererSpec spec_;
    ItemStyle style_ = ItemStyle::glyphValue;
    std::unique_ptr<StatusItemRenderer> wide_;
    std::unique_ptr<StatusItemRenderer> square_;
    std::optional<std::string> symbol_;  // the picture of two lines beside a label
    mutable std::map<StatusLevel, ItemImage> symbolImages_;
    double graphicWidth_ = 0;  // of the wide picture's graphic slot, with the badge
    double length_ = 0;
    bool visible_ = true;
    bool removed_ = false;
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
    SniStatusBarHost(QString busAddress, StatusItemPresentation presentation, QColor panelInk,
                     SniTray::ProgramReader programOf = nullptr);

    std::unique_ptr<StatusItemHost> addItem(const StatusItemIdentity& identity) override;

    // The presentation for this desktop (XDG_CURRENT_DESKTOP) and the ink
    // its panel wants for one-colour pictures.
    static StatusItemPresentation presentationForThisDesktop();
    static QColor panelInkFor(StatusItemPresentation presentation, bool darkAppearance);

    // Every live item takes the panel's ink for the new appearance.
    void setDarkAppearance(bool dark) override;
    const QColor& panelInk() const { return panelInk_; }

    SniTray& tray() { return *tray_; }

private:
    std::shared_ptr<SniTray> tray_;
    StatusItemPresentation presentation_;
    QColor panelInk_;
    std::shared_ptr<SniStatusItemHost::Registry> items_ =
        std::make_shared<SniStatusItemHost::Registry>();
};

}  // namespace quillmere
