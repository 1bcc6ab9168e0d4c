/*
 * Runs the tray side of a group of status items: it follows whoever owns the tray watcher's name
 * on the bus, registers the items there in the order order_ gives, and tracks which of them the
 * tray shows. ownerChanged() starts each cycle by dropping what the old watcher knew and asking
 * which program serves the new one; the answer gives order_ its behaviour. After that step() does
 * the registering, while answered(), read() and registerPlaced() feed results back and queue the
 * next step. An item counts as showing once it is both taken and read, and new ones join together
 * when a round ends.
 */
#include "App/MenuBar/Qt/SniTray.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "App/MenuBar/Qt/DesktopPanels.h"
#include "App/MenuBar/Qt/ShellOverview.h"
#include "App/MenuBar/Qt/TrayHostPresence.h"
#include "App/MenuBar/Qt/XfceTrayList.h"
#include "App/MenuBar/TrayHostProfile.h"
#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

// Ends the log sentence about the watcher in ownerChanged(). The cases are ranked: a tray that
// keeps its own order is described by that alone, even if it also sorts by title, and the
// insertion side is named only when neither holds.
const char* behaviourText(const TrayBehaviour& behaviour) {
    if (behaviour.keepsOwnOrder) {
        return "keeps its own saved order, to which each new item of ours is added at its place";
    }
    if (behaviour.sortsByTitle) {
        return "sorts items by category, then title";
    }
    return behaviour.insertion == TrayInsertion::append ? "places new items last"
                                                        : "places new items first";
}

}  // namespace

// Without a bus this stops before hostPresence_ is made and before an owner is asked for, so
// owner_ stays empty and updateShowing() finds nothing to show.
SniTray::SniTray(QString busAddress, TrayWatcherProcess::Reader processOf, TrayHost desktopHost,
                 std::shared_ptr<CurrentTrayHost> current)
    : busAddress_(std::move(busAddress)),
      processOf_(std::move(processOf)),
      pointerOf_([]() -> std::optional<ScreenPoint> {
          // No screen, no pointer; on Xwayland a pointer over the panel is
          // not seen, and the place X gives is where it last left a window
          // of ours.
          if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
              qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
              onXwayland()) {
              return std::nullopt;
          }
          const QPoint at = QCursor::pos();
          return ScreenPoint{at.x(), at.y()};
      }),
      desktopHost_(desktopHost),
      current_(std::move(current)),
      logger_(LogSubsystem::menuBar, "status-bar") {
    clock_.start();
    wake_ = new QTimer(&context_);
    wake_->setSingleShot(true);
    QObject::connect(wake_, &QTimer::timeout, &context_, [this] { step(); });
    // Qt shares bus connections by name, so each tray needs its own: the first ends in 0, the
    // second in 1. With one name for both, the destructor of one would close the other's
    // connection.
    static std::atomic<int> counter{0};
    connectionName_ = QStringLiteral("quillmere-sni-tray-%1").arg(counter.fetch_add(1));
    QDBusConnection bus =
        busAddress_.isEmpty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
            : QDBusConnection::connectToBus(busAddress_, connectionName_);
    xfceList_ = std::make_unique<XfceTrayList>(connectionName_, processOf_);
    if (!bus.isConnected()) {
        // No bus, no tray: the items stay off it.
        return;
    }
    hostPresence_ = std::make_unique<TrayHostPresence>(connectionName_);
    hostPresence_->onChanged = [this] {
        // A host that came shows the items taken once the round is over.
        updateShowing(false);
        stepSoon();
    };
    const QString service = QString::fromLatin1(SniStatusItem::watcherService);
    watcher_ =
        new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, &context_);
    // Connected before the owner is asked for, so no change falls between the two. When the
    // watcher goes away the new owner is an empty string, which ownerChanged() takes as no tray.
    QObject::connect(
        watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &context_,
        [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
    // The owner now; a change meanwhile arrives after this answer.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), &context_);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &context_,
                     [this](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QString> reply = *finished;
                         // An owner already learnt from the signal wins over this answer. An error
                         // is the usual reply when nobody owns the name, and leaves owner_ empty.
                         if (owner_.isEmpty() && !reply.isError()) {
                             ownerChanged(reply.value());
                         }
                     });
}

// Whatever was made on the connection goes before the connection is closed. onShowingChanged is
// cleared early so that the teardown does not call into the owner.
SniTray::~SniTray() {
    // Items still on their way out leave now.
    departing_.clear();
    onShowingChanged = nullptr;
    hostPresence_.reset();
    delete watcher_;
    xfceList_.reset();
    overview_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Made on first use. The connection is looked up by its name here, not opened a second time.
ShellOverview& SniTray::overview() {
    if (!overview_) {
        overview_ = std::make_unique<ShellOverview>(QDBusConnection(connectionName_));
    }
    return *overview_;
}

// The item is kept as a plain pointer, so it must outlive its entry here, until remove(). Its
// title is saved because step() overwrites the item's own with the one made for the current tray;
// the next tray's title has to start from the original. Nothing is queued yet: setShown() does
// that.
void SniTray::add(const std::string& id, SniStatusItem& item) {
    items_[id] = &item;
    titles_[id] = item.title();
    order_.add(id);
    item.setToolTipHidden(!popoversShown_.empty());
}

void SniTray::remove(const std::string& id) {
    // Hidden while items_ still holds the item, since setShown() needs it to take the item off the
    // tray and out of the Xfce list.
    setShown(id, false);
    setTaken(id, false);
    read_.erase(id);
    order_.remove(id);
    items_.erase(id);
    titles_.erase(id);
    placings_.erase(id);
    if (popoversShown_.erase(id) > 0) {
        hideToolTipsWhilePopoversShow();
    }
}

void SniTray::setPopoverShown(const std::string& id, bool shown) {
    if (shown) {
        popoversShown_.insert(id);
    } else {
        popoversShown_.erase(id);
    }
    hideToolTipsWhilePopoversShow();
}

// One open popover hides the tool tips of all items. With two open, closing one leaves
// popoversShown_ non-empty, so the tips stay hidden until the second closes.
void SniTray::hideToolTipsWhilePopoversShow() {
    for (const auto& [id, item] : items_) {
        item->setToolTipHidden(!popoversShown_.empty());
    }
}

// Showing only marks the item in order_ and leaves the registering to step(); hiding acts at once.
// Dropping the id from read_ needs no update of its own, because an item in showing_ is also in
// taken_, and setTaken() then makes the update.
void SniTray::setShown(const std::string& id, bool shown) {
    order_.setShown(id, shown);
    if (!shown) {
        read_.erase(id);
        setTaken(id, false);
        if (auto found = items_.find(id); found != items_.end()) {
            found->second->setVisible(false);
            if (xfceList_) {
                xfceList_->forget(found->second->id().toStdString());
            }
        }
    }
    stepSoon();
}

void SniTray::answered(const std::string& id, TrayAnswer answer) {
    // Asked before order_ hears of this answer, which may change the count. With 2 before an
    // accepted answer, the log says "after 2 unanswered registrations".
    const int unansweredBefore = order_.unanswered(id);
    order_.answered(id, answer, now());
    setTaken(id, answer == TrayAnswer::accepted);
    if (answer == TrayAnswer::accepted && unansweredBefore > 0) {
        logger_.info("{} item: the tray took it after {} unanswered registration{}", id,
                     unansweredBefore, unansweredBefore == 1 ? "" : "s");
    } else if (answer == TrayAnswer::noAnswer && !warnedUnanswered_) {
        // Warned once for each watcher owner; ownerChanged() clears the flag. The wait is cut to
        // whole seconds, so 4.9 s is logged as 4, and it is 0 when order_ names no retry.
        warnedUnanswered_ = true;
        const std::optional<Duration> retryAt = order_.retryAt(id);
        const auto wait =
            std::chrono::duration_cast<std::chrono::seconds>(retryAt.value_or(now()) - now());
        logger_.warning(
            "The tray did not answer the registration of the {} item: its items try again "
            "in {} s, then less and less often (up to every {} min)",
            id, wait.count(),
            std::chrono::duration_cast<std::chrono::minutes>(TrayItemOrder::longestRetryWait)
                .count());
    }
    stepSoon();
}

// The reading and the tray's answer may come in either order, as updateShowing() asks for both.
void SniTray::read(const std::string& id) {
    order_.read(id);
    // A host that reads the items is there, whether or not the watcher's
    // word of it has settled yet.
    if (hostPresence_) {
        hostPresence_->hostRead();
    }
    // Shown with the rest of its round (step).
    read_.insert(id);
    stepSoon();
}

void SniTray::registerPlaced(const std::string& id, unsigned placing) {
    // Hidden, removed or given to another tray meanwhile: that registration
    // is off.
    const std::vector<std::string> waiting = order_.outstanding();
    // Each request for a place has a number. If step() has asked again as 2, the answer to 1 no
    // longer matches and is dropped. For a removed item the lookup gives 0, which is never handed
    // out.
    if (placings_[id] != placing || items_.count(id) == 0 ||
        std::find(waiting.begin(), waiting.end(), id) == waiting.end()) {
        return;
    }
    registerItem(id);
    stepSoon();
}

// The id must be in items_, as at() throws otherwise; both callers check first. A registration
// that cannot even be sent counts as refused at once, so order_ does not wait for an answer.
void SniTray::registerItem(const std::string& id) {
    if (!items_.at(id)->registerAnew()) {
        order_.answered(id, TrayAnswer::refused, now());
        setTaken(id, false);
    }
    // Otherwise the answer comes through answered(), the host's reading
    // through read().
}

bool SniTray::shows(const std::string& id) const {
    return showing_.count(id) != 0;
}

void SniTray::setTaken(const std::string& id, bool taken) {
    // Insert and erase both tell whether the set changed, so repeating a state causes no update.
    const bool changed = taken ? taken_.insert(id).second : taken_.erase(id) != 0;
    if (changed) {
        // One taken is shown with the rest of its round (step).
        updateShowing(false);
    }
}

// In mid-round only items already in showing_ are looked at, so the set can shrink but not grow;
// at the end of a round it is rebuilt from taken_. With a showing, and a and b both taken and
// read, false gives a alone and true gives a and b.
void SniTray::updateShowing(bool roundOver) {
    const bool hostShows = !owner_.isEmpty() && hostPresence_ && hostPresence_->hostRegistered();
    std::set<std::string> showing;
    if (hostShows) {
        for (const std::string& id : roundOver ? taken_ : showing_) {
            if (taken_.count(id) != 0 && read_.count(id) != 0) {
                showing.insert(id);
            }
        }
    }
    if (showing == showing_) {
        return;
    }
    // Stored before the callback, so that shows() already gives the new state from within it.
    showing_ = std::move(showing);
    if (onShowingChanged) {
        onShowingChanged();
    }
}

// Takes over the item so it can leave the bus in its own time. One that is not on the bus is
// destroyed on return.
void SniTray::depart(std::unique_ptr<SniStatusItem> item) {
    if (!item || !item->isOnBus()) {
        return;
    }
    // Let go on the next turn: it calls back from within its own leaving.
    item->onLeft = [this] {
        if (allDeparted_ && !departing()) {
            allDeparted_();
        }
        QMetaObject::invokeMethod(
            &context_, [this] { departed(); }, Qt::QueuedConnection);
    };
    departing_.push_back(std::move(item));
}

bool SniTray::departing() const {
    return std::any_of(departing_.begin(), departing_.end(),
                       [](const auto& item) { return item->isOnBus(); });
}

// Sweeps out every item off the bus, so when two leave in one turn the first call may drop both
// and the second finds nothing.
void SniTray::departed() {
    departing_.erase(std::remove_if(departing_.begin(), departing_.end(),
                                    [](const auto& item) { return !item->isOnBus(); }),
                     departing_.end());
}

// Runs a nested event loop until the last item has left or the time is up, so other events are
// handled meanwhile. Items still on the bus after that are destroyed anyway.
void SniTray::finishLeaving(std::chrono::milliseconds atMost) {
    if (departing()) {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        allDeparted_ = [&loop] { loop.quit(); };
        bound.start(atMost);
        loop.exec();
        // The callback refers to the local loop, so it must be gone before this block ends.
        allDeparted_ = nullptr;
    }
    departing_.clear();
}

// Time since the constructor started the clock, so instants given to order_ have meaning within
// this tray only.
Duration SniTray::now() const {
    return Duration(clock_.nsecsElapsed());
}

void SniTray::ownerChanged(const QString& owner) {
    // The first answer and the change signal can both name the same owner; the second must not
    // undo registrations under way.
    if (owner == owner_) {
        return;
    }
    owner_ = owner;
    host_.reset();
    warnedUnanswered_ = false;
    // None of our items is on the new watcher yet.
    taken_.clear();
    read_.clear();
    hostPresence_->follow(owner);
    updateShowing(false);
    // Told even when another owner took over directly, since the new watcher starts without our
    // items. Registering resumes at trayAppeared(), once the program is known.
    order_.trayVanished();
    wake_->stop();
    if (owner.isEmpty()) {
        logger_.info("The tray watcher went away");
        return;
    }
    // Which program serves the watcher tells the tray's side.
    TrayWatcherProcess::ask(
        QDBusConnection(connectionName_), owner, &context_,
        [this, owner](const std::optional<WatcherProcess>& process) {
            if (owner != owner_) {
                return;  // taken over again meanwhile
            }
            const std::string program = process ? process->program : std::string();
            host_ = trayHostServedBy(program, desktopHost_);
            const TrayHostProfile& profile = trayHostProfile(*host_);
            const TrayBehaviour& behaviour = profile.behaviour;
            logger_.info("The tray watcher is served by {} ({}{}), which {}",
                         program.empty() ? "an unknown program" : program, profile.name,
                         program.empty() ? ", as the desktop says" : "", behaviourText(behaviour));
            order_.trayAppeared(behaviour);
            // Told last: what follows the tray may add or redraw items.
            if (current_) {
                current_->set(*host_);
            }
            stepSoon();
        },
        processOf_);
}

// Calls within one turn are folded into one step: three answers in a row queue it once.
void SniTray::stepSoon() {
    if (stepQueued_) {
        return;
    }
    stepQueued_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { step(); }, Qt::QueuedConnection);
}

void SniTray::step() {
    // Cleared first, so that a change made during this step queues another.
    stepQueued_ = false;
    while (const std::optional<std::string> id = order_.next(now())) {
        const auto found = items_.find(*id);
        if (found == items_.end()) {
            // An id without an item is answered for here, so that order_ does not wait on it.
            order_.answered(*id, TrayAnswer::refused, now());
            continue;
        }
        SniStatusItem& item = *found->second;
        // Set before the item is on the bus: the tray reads it once.
        item.setTitle(
            QString::fromStdString(trayTitle(*order_.behaviour(), titles_[*id].toStdString())));
        item.setToolTipFromNames(order_.behaviour()->toolTipFromNames);
        item.setQuietBeforeLeaving(order_.behaviour()->quietBeforeLeaving);
        if (order_.behaviour()->keepsOwnOrder) {
            // Into the tray's saved list at its place first, where the panel
            // will show it; then on the tray.
            std::vector<std::string> ranked;
            for (const std::string& other : order_.ranked()) {
                if (const auto known = items_.find(other); known != items_.end()) {
                    ranked.push_back(known->second->id().toStdString());
                }
            }
            // Counted up before use, so the first request is 1 and differs from the 0 of a missing
            // entry. Registering waits for registerPlaced().
            const unsigned placing = ++placings_[*id];
            xfceList_->place(item.id().toStdString(), ranked,
                             [this, id = *id, placing] { registerPlaced(id, placing); });
            continue;
        }
        registerItem(*id);
    }
    // The round is over once no registration holds the next one back: the
    // items it took are shown together.
    if (!order_.awaited()) {
        updateShowing(true);
    }
    if (const std::optional<Duration> wakeAt = order_.wakeAt()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*wakeAt - now());
        // The cast drops part of a millisecond, so one is added to keep the timer from firing
        // early: 2.7 ms becomes 2, then 3. A time already past gives 0, which runs step() on a
        // coming turn.
        wake_->start(
            static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count() + 1, 0)));
    } else {
        wake_->stop();
    }
}

}  // namespace quillmere
