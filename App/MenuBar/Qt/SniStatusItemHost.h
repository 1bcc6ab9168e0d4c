#pragma once

#include <QColor>
#include <QElapsedTimer>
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
#include "App/MenuBar/TrayHost.h"
#include "App/MenuBar/TrayItemOrder.h"
#include "Platform/Logger.h"

class QDBusServiceWatcher;
class QMenu;
class QTimer;

namespace quillmere {

class XfceTrayList;

// The quick menu as the tray host reads it over D-Bus, and as a QMenu for
// the times we show it ourselves. Titles stay plain text in both.
std::vector<DBusMenuNode> dbusMenuOf(const TrayMenu& menu, const QColor& symbolInk);
void fillQMenu(QMenu& target, const TrayMenu& menu);

// Registers the items of one tray with the desktop's StatusNotifierWatcher in
// the sequence that makes the tray show them in their order, left to right in
// the order they were added (TrayItemOrder decides; this carries it out, with
// a timer for its waits). How the tray places items depends on the program
// that owns the watcher's name: the bus daemon gives its process id, /proc its
// executable (trayHostOfProgram); when that cannot be read (the watcher runs
// in another PID namespace, say) the tray the desktop comes with stands in.
// On a tray that sorts items by Category and Title, every item's Title is
// the application's name and its own ("Quillmere CPU"), which sorts in our
// order within the item's Category (trayTitle, trayCategoryOf). On Xfce's
// panel an item new to the tray's saved list is added to it at its place
// (XfceTrayList) before it registers.
// When the name changes owner (the panel restarted, or another took over)
// the items register again, in order, with the new one.
//
// Shared by the tray and its items, so an item outlives neither. Main thread
// only.
class SniTray final {
public:
    // The path of the program running as `pid` (or its name when the path
    // cannot be read); empty when unknown.
    using ProgramReader = std::function<std::string(quint32 pid)>;

    // `busAddress` as for SniStatusItem; no reader reads /proc.
    // `desktopHost` is the tray the desktop comes with, for a watcher whose
    // program cannot be read.
    explicit SniTray(QString busAddress, ProgramReader programOf = nullptr,
                     TrayHost desktopHost = TrayHost::other);
    ~SniTray();
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    const QString& busAddress() const { return busAddress_; }

    // An item, ranked right of those added before, and not shown until told.
    // Its Title now is its own, given back on trays that do not sort by it.
    void add(const std::string& id, SniStatusItem& item);
    void remove(const std::string& id);
    // Shows the item in its place (soon, in sequence), or takes it off the
    // tray at once.
    void setShown(const std::string& id, bool shown);
    // The watcher's answer to the item's registration.
    void answered(const std::string& id, TrayAnswer answer);
    // A host read the item's properties since it last registered.
    void read(const std::string& id);

    // Shorter waits for a slow or a silent tray, for tests.
    void setWaits(Duration answer, Duration read) { order_.setWaits(answer, read); }

    // The tray that owns the watcher, once known.
    std::optional<TrayHost> host() const { return host_; }
    const TrayItemOrder& order() const { return order_; }

    // The program's path from /proc/<pid>/exe, else its name from
    // /proc/<pid>/comm.
    static std::string programOf(quint32 pid);

private:
    void ownerChanged(const QString& owner);
    void stepSoon();
    void step();
    // Registers the item the order gave, unless that registration has been
    // called off meanwhile (`placing` is no longer the item's latest).
    void registerPlaced(const std::string& id, unsigned placing);
    void registerItem(const std::string& id);
    Duration now() const;

    QString busAddress_;
    ProgramReader programOf_;
    TrayHost desktopHost_;
    QString connectionName_;
    QObject context_;  // receives the bus's answers; none after destruction
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer* wake_ = nullptr;  // for the order's waits
    QElapsedTimer clock_;
    QString owner_;
    std::optional<TrayHost> host_;
    TrayItemOrder order_;
    std::map<std::string, SniStatusItem*> items_;
    std::map<std::string, QString> titles_;  // each item's own
    std::unique_ptr<XfceTrayList> xfceList_;
    std::map<std::string, unsigned> placings_;  // the latest placement of each item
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
    // `desktopHost` as for SniTray.
    SniStatusBarHost(QString busAddress, StatusItemPresentation presentation, QColor panelInk,
                     SniTray::ProgramReader programOf = nullptr,
                     TrayHost desktopHost = TrayHost::other);

    std::unique_ptr<StatusItemHost> addItem(const StatusItemIdentity& identity) override;

    // The ink a panel that shows this presentation wants for one-colour
    // pictures.
    static QColor panelInkFor(StatusItemPresentation presentation, bool darkAppearance);

    // How the menus of the items added from now on name shortcut keys, for
    // the tray to show them (keysym names until told otherwise).
    void setShortcutKeyNames(DBusMenuExporter::ShortcutKeyNames names) {
        shortcutKeyNames_ = names;
    }

    // Every live item takes the panel's ink for the new appearance.
    void setDarkAppearance(bool dark) override;
    const QColor& panelInk() const { return panelInk_; }

    SniTray& tray() { return *tray_; }

private:
    std::shared_ptr<SniTray> tray_;
    StatusItemPresentation presentation_;
    QColor panelInk_;
    DBusMenuExporter::ShortcutKeyNames shortcutKeyNames_ = DBusMenuExporter::ShortcutKeyNames::keysym;
    std::shared_ptr<SniStatusItemHost::Registry> items_ =
        std::make_shared<SniStatusItemHost::Registry>();
};

}  // namespace quillmere
