#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/TrayWatcherProcess.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/MenuBar/TrayHost.h"
#include "App/MenuBar/TrayItemOrder.h"
#include "Platform/Logger.h"

class QDBusServiceWatcher;
class QTimer;

namespace quillmere {

class ShellOverview;
class TrayHostPresence;
class XfceTrayList;

// Registers the items of one tray with the desktop's StatusNotifierWatcher in
// the sequence that makes the tray show them in their order, left to right in
// the order they were added (TrayItemOrder decides; this carries it out, with
// a timer for its waits). How the tray places items depends on the program
// that owns the watcher's name (TrayWatcherProcess, trayHostServedBy): a
// program we do not know is another tray,
// and when it cannot be read (the watcher runs in another PID namespace, say)
// the tray the desktop comes with stands in.
// On a tray that sorts items by Category and Title, every item's Title is
// the application's name and its own ("Quillmere CPU"), which sorts in our
// order within the item's Category (trayTitle, trayCategoryOf). On Xfce's
// panel an item new to the tray's saved list is added to it at its place
// (XfceTrayList) before it registers.
// When the name changes owner (the panel restarted, or another took over)
// the items register again, in order, with the new one, and the tray it
// serves is told to the CurrentTrayHost given.
//
// A registration the tray leaves unanswered is made again less and less
// often (TrayItemOrder); that is logged once per tray, and again when the
// item is taken at last.
//
// A tray shows an item once its watcher has taken it and has a host to show
// it (TrayHostPresence), and a host has read it, until the item is hidden or
// the watcher goes: a watcher may say a host is registered that shows
// nothing (kded5's, where no plasmashell runs), but every tray reads an item
// before it shows it. Items the tray takes in one round of registrations
// are shown together, once the round is over: what starts with the showing
// (the items' sampling) then starts in one turn, and their ticks keep
// coinciding, one wakeup for all, where items shown one by one would wake
// the app once each. An item stops being shown at once.
//
// An item taken away for good may stay on the bus a moment longer, for the
// tray's last read (SniStatusItem::setQuietBeforeLeaving): the tray keeps it
// until it has left. At quit, finishLeaving turns the event loop until then,
// so that those reads are answered.
//
// Shared by the tray and its items, so an item outlives neither. Main thread
// only.
class SniTray final {
public:
    // `busAddress` as for SniStatusItem; no reader reads /proc.
    // `desktopHost` is the tray the desktop comes with, for a watcher whose
    // program cannot be read. `current`, when given, is set to every tray
    // that takes the watcher over.
    explicit SniTray(QString busAddress, TrayWatcherProcess::Reader processOf = nullptr,
                     TrayHost desktopHost = TrayHost::other,
                     std::shared_ptr<CurrentTrayHost> current = nullptr);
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

    // Whether a tray shows the item: the watcher has taken it since it was
    // last shown, and has a host, a host has read it, and no registration of
    // the round that took it still waits. Re-registering it to mend the
    // order keeps it shown.
    bool shows(const std::string& id) const;
    // After any change of what shows() says, of any item.
    std::function<void()> onShowingChanged;
    // The item's popover opened or closed. A tray shows the tool tip of the
    // item under the pointer below the panel, where a popover stands, and
    // the pointer may rest on another item than the one whose popover is
    // open (moved onto the next item, or the next item came in under it):
    // while any popover is open, no item offers a tool tip.
    void setPopoverShown(const std::string& id, bool shown);

    // Keeps an item taken away for good until it has left the bus.
    void depart(std::unique_ptr<SniStatusItem> item);
    // Turns the event loop until every item taken away has left the bus, or
    // for `atMost`; whatever is still on it then leaves at once. For the
    // quit: the tray's reads of those items' last changes are answered first.
    void finishLeaving(std::chrono::milliseconds atMost = longestLeave);
    // A little longer than any item's leave takes, however the tray reads
    // (ItemDeparture); a quit waits that long only for a tray that never
    // reads, or never stops reading.
    static constexpr std::chrono::milliseconds longestLeave =
        std::chrono::duration_cast<std::chrono::milliseconds>(ItemDeparture::longestLeave) +
        std::chrono::milliseconds(100);

    // Shorter waits for a slow or a silent tray, for tests.
    void setWaits(Duration answer, Duration read) { order_.setWaits(answer, read); }
    void setRetryWaits(Duration first, Duration longest) { order_.setRetryWaits(first, longest); }

    // Where the pointer is on the screen, when that can be known.
    using PointerReader = std::function<std::optional<ScreenPoint>()>;
    std::optional<ScreenPoint> pointer() const { return pointerOf_(); }
    // The pointer as Qt knows it unless told otherwise (for tests).
    void setPointerReader(PointerReader pointerOf) { pointerOf_ = std::move(pointerOf); }

    // The desktop's overview, which a click may have to leave first.
    ShellOverview& overview();

    // The tray that owns the watcher, once known.
    std::optional<TrayHost> host() const { return host_; }
    const TrayItemOrder& order() const { return order_; }

private:
    void ownerChanged(const QString& owner);
    void stepSoon();
    void step();
    // Registers the item the order gave, unless that registration has been
    // called off meanwhile (`placing` is no longer the item's latest).
    void registerPlaced(const std::string& id, unsigned placing);
    void registerItem(const std::string& id);
    Duration now() const;
    void setTaken(const std::string& id, bool taken);
    // Takes into shows() what the watcher and its host say now: an item
    // that is no longer shown at once, one newly shown only once the round
    // of registrations is over (`roundOver`).
    void updateShowing(bool roundOver);
    bool departing() const;
    void departed();
    // Hides every item's tool tip while a popover is open, shows it again
    // once none is.
    void hideToolTipsWhilePopoversShow();

    QString busAddress_;
    TrayWatcherProcess::Reader processOf_;
    PointerReader pointerOf_;
    TrayHost desktopHost_;
    std::shared_ptr<CurrentTrayHost> current_;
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
    std::unique_ptr<ShellOverview> overview_;
    std::map<std::string, unsigned> placings_;  // the latest placement of each item
    std::unique_ptr<TrayHostPresence> hostPresence_;
    std::set<std::string> taken_;          // by the current watcher, since last shown
    std::set<std::string> read_;           // by a host of the current watcher, since last shown
    std::set<std::string> showing_;        // what shows() says
    std::set<std::string> popoversShown_;  // the items whose popover is open
    std::vector<std::unique_ptr<SniStatusItem>> departing_;
    std::function<void()> allDeparted_;  // while finishLeaving waits
    bool stepQueued_ = false;
    bool warnedUnanswered_ = false;  // by the current owner
    Logger logger_;
};

}  // namespace quillmere
