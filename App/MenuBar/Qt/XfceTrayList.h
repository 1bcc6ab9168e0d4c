#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/TrayWatcherProcess.h"
#include "Platform/Logger.h"

class QDBusMessage;

namespace quillmere {

class XfceTrayListUpdate;

// xfce4-panel's saved list of the tray items it knows: the `known-items` of
// its tray plugin (xfconf's channel "xfce4-panel", property
// "/plugins/plugin-N/known-items" of the "/plugins/plugin-N" that is the
// "systray" serving the StatusNotifier watcher), which the panel follows
// when it shows items and to which it adds an item it does not know, first.
// Reached through xfconfd's org.xfce.Xfconf on the session bus, which the
// panel runs with; never started by us. Main thread only.
//
// The panel and its user save the whole list too, so their saves may cross
// ours. xfconfd announces every change in the order it took them, but may
// answer the next call first; so after each write of ours the list is read
// again and the write's own announcement awaited (every save before it has
// been announced by then), and what to write next is judged by the lists'
// content (TraySavedListPlacement): what our write removed goes back, what
// others removed stays removed. The item goes on only then, when the panel
// has heard of the list that holds it before it hears of the item.
//
// The panel saves its list whole whenever an item new to it comes, built on
// the list it last heard of: a save of its made before it heard of one of
// our writes drops what that write added, and the panel then shows that item
// nowhere, or first once the item comes again. So each change announced
// later is looked at too: a list that has lost an Id of ours whose item is
// shown gets it back where it stood when the list last held it, in the
// user's order (the panel's Clear keeps the items it shows; an emptied or
// reset list is left so), and so does the next placement. A save that our
// write replaced before xfconfd announced it is announced with our list:
// what it held is not known to anyone but the panel, and is lost.
class XfceTrayList final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.xfce.Xfconf";
    static constexpr const char* path = "/org/xfce/Xfconf";
    static constexpr const char* interface = "org.xfce.Xfconf";
    static constexpr const char* channel = "xfce4-panel";
    // xfconfd's answer to a reading of a property it does not hold.
    static constexpr const char* propertyNotFound = "org.xfce.Xfconf.Error.PropertyNotFound";
    // Each call to xfconfd waits for its answer, however busy the machine:
    // an item that registers before the list holds it is put first by the
    // panel, which then saves that order as the user's. xfconfd answers every
    // call, and should it leave the bus first, the bus answers for it
    // (NoReply); the item then registers without the list. Only an xfconfd
    // that neither answers nor leaves meets the bus's own limit for a call
    // (25 s), after which the item registers all the same rather than never.
    static constexpr int untilAnswered = -1;
    // How long our write's announcement is awaited before the list read
    // again is judged without it (xfconfd announces a change with the list
    // it holds by then, so a save just after ours may carry both).
    static constexpr int announcementWaitMs = 1000;
    // At most this many writes to a list for one item.
    static constexpr int rounds = 4;

    // Where a placement stands, for a test that acts between the steps.
    enum class Step { read, written };

    // On the bus connection named `connectionName` (an open
    // QDBusConnection's name); the watcher's process read by `processOf`
    // (from /proc when none).
    explicit XfceTrayList(QString connectionName, TrayWatcherProcess::Reader processOf = {});
    XfceTrayList(const XfceTrayList&) = delete;
    XfceTrayList& operator=(const XfceTrayList&) = delete;
    ~XfceTrayList() override;

    // Adds the item Id `id` to the tray's list when it does not hold it, at
    // its place among `ranked` (our Ids, left to right; withItemPlaced), then
    // calls `done` once on the event loop, after xfconfd has taken the new
    // list. An Id already in the list is never moved, and no other program's
    // is touched. The list is the serving tray plugin's; where that cannot be
    // told (a panel that runs its tray itself), every tray plugin's. Without
    // xfconfd, or when it fails or leaves the bus, `done` is called all the
    // same: the item registers where the panel puts it. Never called once
    // this object is gone.
    void place(const std::string& id, const std::vector<std::string>& ranked,
               std::function<void()> done);
    // The item of `id` is no longer shown: a list that loses it keeps it so.
    void forget(const std::string& id);

    // Called after each reading of a list and each write to it, before the
    // next step is taken.
    void setStepObserver(std::function<void(Step, const QString& property)> observer) {
        stepObserver_ = std::move(observer);
    }

private Q_SLOTS:
    // xfconf's PropertyChanged and PropertyRemoved.
    void settingChanged(const QString& channel, const QString& property, const QDBusVariant& value);
    void settingRemoved(const QString& channel, const QString& property);

private:
    void readPlugins(const std::string& id, const std::vector<std::string>& ranked,
                     std::optional<int> servingPlugin, std::function<void()> done);
    void heard(const QString& property, const std::vector<std::string>& list);
    // Our Ids that the list `property` is to hold: those placed in it whose
    // items are shown.
    std::vector<std::string> kept(const QString& property) const;
    // The list `property` as it last held all of ours placed in it and shown,
    // in its order (empty: not known).
    std::vector<std::string> heldBefore(const QString& property) const;
    // Puts back what the last list announced of `property` lost of ours,
    // unless a placement of it is under way (it looks again when it ends).
    void mendIfLost(const QString& property);
    void finish(const std::shared_ptr<XfceTrayListUpdate>& update);
    // Writes `list` when there is one, else the update is done.
    void write(const std::shared_ptr<XfceTrayListUpdate>& update,
               const std::optional<std::vector<std::string>>& list);
    // Reads the list `property` as xfconfd holds it now; `answered` gets
    // xfconfd's reply, or the error of a call that failed or timed out.
    void readList(const QString& property, std::function<void(const QDBusMessage&)> answered);
    void reread(const std::shared_ptr<XfceTrayListUpdate>& update);
    // Judges the list read again once our write's announcement came, or
    // could not be awaited any longer.
    void judge(const std::shared_ptr<XfceTrayListUpdate>& update);

    QString connectionName_;
    TrayWatcherProcess::Reader processOf_;
    std::vector<std::shared_ptr<XfceTrayListUpdate>> updates_;
    // Our Ids placed in each list, and those whose items are shown.
    std::map<QString, std::set<std::string>> placed_;
    std::set<std::string> shown_;
    std::vector<std::string> ranked_;
    // The last list announced of each, while it lacks an Id it is to hold.
    std::map<QString, std::vector<std::string>> lossHeard_;
    // The last list of each, announced or read, that held every Id it is to
    // hold: where a lost one goes back.
    std::map<QString, std::vector<std::string>> held_;
    std::function<void(Step, const QString&)> stepObserver_;
    Logger logger_;
};

// The side of xfce4-panel's tray cells (xfceTrayCellSide), read from the
// same settings through xfconfd, and followed while the user changes them.
// Unknown until xfconfd answers, and where it does not run or no tray sets
// its cells. Main thread only.
class XfceTrayCellReader final : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(std::optional<int> side)>;

    // Reads at once, on the bus connection named `connectionName`;
    // `changed` is called on every change, never once this object is gone.
    XfceTrayCellReader(QString connectionName, Listener changed);

    std::optional<int> side() const { return side_; }

private Q_SLOTS:
    // xfconf's PropertyChanged.
    void settingChanged(const QString& channel, const QString& property);

private:
    void read();

    QString connectionName_;
    Listener changed_;
    std::optional<int> side_;
    bool reading_ = false;
    bool readAgain_ = false;
    Logger logger_;
};

}  // namespace quillmere
