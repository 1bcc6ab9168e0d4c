/*
 * Keeps the Ids of our items in the lists saved by Xfce's tray plugins, and reports the side of
 * that tray's cells. place() finds the plugin that serves, reads the settings from xfconfd and
 * opens an update for each list concerned. An update writes, reads back and waits for the
 * announcement, until the list stands or it gives up. Announcements also reveal saves that dropped
 * our Ids, which are put back once no update of that list is open. XfceTrayCellReader reads the
 * same settings on its own and tells its listener of a new side.
 */
#include "App/MenuBar/Qt/XfceTrayList.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "App/MenuBar/TrayCellSide.h"
#include "App/MenuBar/TraySavedList.h"
#include "App/MenuBar/TraySavedListPlacement.h"
#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

// Builds a call to xfconfd's one object; the callers put the channel first among the arguments.
QDBusMessage xfconfCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(XfceTrayList::service), QString::fromLatin1(XfceTrayList::path),
        QString::fromLatin1(XfceTrayList::interface), method);
    call.setArguments(arguments);
    // Where xfconfd does not run, the panel is not Xfce's: nothing to start.
    call.setAutoStartService(false);
    return call;
}

// Takes off one layer of D-Bus variant, if there is one. xfconfd wraps the list and also each
// string in it, so stringsOf() needs this for both.
QVariant plain(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

// An array of strings as xfconfd gives it (av), or as a plain list.
std::vector<std::string> stringsOf(const QVariant& value) {
    QVariantList items;
    const QVariant inner = plain(value);
    // Qt leaves an array of variants undecoded in a QDBusArgument, which has to be read out by its
    // expected type. An invalid value, as for a property that is not there, matches neither branch
    // and gives an empty list.
    if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
        items = qdbus_cast<QVariantList>(inner.value<QDBusArgument>());
    } else if (inner.canConvert<QVariantList>()) {
        items = inner.toList();
    }
    std::vector<std::string> strings;
    for (const QVariant& item : items) {
        strings.push_back(plain(item).toString().toStdString());
    }
    return strings;
}

// The calls still in flight for one placement; `done` goes with the last.
struct Placement {
    std::function<void()> done;
    // One for each open update, and one for the reading that starts them.
    int pending = 0;

    // `done` is taken out before it is called, so it runs at most once. A mending has none, and
    // then only the count goes down.
    void finishOne() {
        if (--pending == 0 && done) {
            std::exchange(done, nullptr)();
        }
    }
};

// A list of variants is sent as av, the form in which xfconfd takes an array.
QVariantList listValue(const std::vector<std::string>& ids) {
    QVariantList list;
    for (const std::string& id : ids) {
        list.append(QString::fromStdString(id));
    }
    return list;
}

}  // namespace

// One tray's list being brought to hold items of ours: `id` added, with
// `ours` (it among them) in their places.
class XfceTrayListUpdate {
public:
    XfceTrayListUpdate(std::shared_ptr<Placement> placement, QString property, std::string id,
                       const std::vector<std::string>& ours, const std::vector<std::string>& ranked,
                       const std::vector<std::string>& before)
        : placement(std::move(placement)),
          property(std::move(property)),
          id(std::move(id)),
          list(ours, ranked, before) {}

    // Counts toward the placement once, whichever path ends the update first.
    void finish() {
        if (!std::exchange(finished, true)) {
            placement->finishOne();
        }
    }

    std::shared_ptr<Placement> placement;
    // The setting that holds the list, such as "/plugins/plugin-6/known-items".
    QString property;
    std::string id;  // as the log names it
    // Works out from each reading what to write; when it returns no list, nothing needs writing.
    TraySavedListPlacement list;
    // Our last write, counted: the steps of an earlier one are past.
    int round = 0;
    // The list as read again after our last write, until it is judged.
    std::optional<std::vector<std::string>> reread;
    // Our last write's announcement was awaited as long as it may be.
    bool waited = false;
    // Not unset again. The update stays in updates_ until heard() or readPlugins() next sweeps out
    // the finished ones.
    bool finished = false;
    // Puts back Ids that another program's save lost, none added.
    bool mending = false;
};

XfceTrayList::XfceTrayList(QString connectionName, TrayWatcherProcess::Reader processOf)
    : connectionName_(std::move(connectionName)),
      processOf_(std::move(processOf)),
      logger_(LogSubsystem::menuBar, "status-bar") {
    // Subscribed before any reading, so that every change after it is heard.
    // The slot's argument types must be known to Qt's meta types first, or
    // the connection is refused.
    qRegisterMetaType<QDBusVariant>();
    // Looks up the connection already opened under this name and opens none itself, so the handles
    // made for single calls further down all share it.
    QDBusConnection bus(connectionName_);
    bus.connect(QString::fromLatin1(service), QString::fromLatin1(path),
                QString::fromLatin1(interface), QStringLiteral("PropertyChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    bus.connect(QString::fromLatin1(service), QString::fromLatin1(path),
                QString::fromLatin1(interface), QStringLiteral("PropertyRemoved"), this,
                SLOT(settingRemoved(QString, QString)));
}

XfceTrayList::~XfceTrayList() {
    QDBusConnection bus(connectionName_);
    bus.disconnect(QString::fromLatin1(service), QString::fromLatin1(path),
                   QString::fromLatin1(interface), QStringLiteral("PropertyChanged"), this,
                   SLOT(settingChanged(QString, QString, QDBusVariant)));
    bus.disconnect(QString::fromLatin1(service), QString::fromLatin1(path),
                   QString::fromLatin1(interface), QStringLiteral("PropertyRemoved"), this,
                   SLOT(settingRemoved(QString, QString)));
}

void XfceTrayList::settingChanged(const QString& changedChannel, const QString& property,
                                  const QDBusVariant& value) {
    if (changedChannel == QLatin1String(channel)) {
        heard(property, stringsOf(QVariant::fromValue(value)));
    }
}

void XfceTrayList::settingRemoved(const QString& changedChannel, const QString& property) {
    if (changedChannel == QLatin1String(channel)) {
        // A removed list is treated as an empty one, which heard() leaves alone.
        heard(property, {});
    }
}

// Takes in an announced list, be it from our own write or another program's. The open updates of
// that property get it first; then it is compared with the Ids we stand for, to notice a loss. The
// loss is only noted here, and mendIfLost() decides when to act on it.
void XfceTrayList::heard(const QString& property, const std::vector<std::string>& list) {
    std::erase_if(updates_, [](const auto& update) { return update->finished; });
    // A copy: judging may write again.
    const auto updates = updates_;
    for (const auto& update : updates) {
        if (update->property == property && !update->finished) {
            update->list.heard(list);
            // judge() needs both the reading after our write and its announcement. Here the
            // reading came first and the announcement completes the pair.
            if (update->reread && update->list.announced()) {
                judge(update);
            }
        }
    }
    // Worked out after the loop, since judging may finish an update and so add its Id to those
    // placed. With ours {a, b} and an announced list {a, x}, b is lost.
    const std::vector<std::string> ours = kept(property);
    const bool lost = std::any_of(ours.begin(), ours.end(), [&](const std::string& id) {
        return std::find(list.begin(), list.end(), id) == list.end();
    });
    // An emptied list was reset, or cleared of every item the panel shows:
    // left so.
    if (lost && !list.empty()) {
        lossHeard_[property] = list;
    } else {
        // A list that holds all of ours again, or an empty one, cancels a loss heard earlier.
        lossHeard_.erase(property);
    }
    // Only a complete list is remembered, so held_ still shows the state before a loss.
    if (!lost && !list.empty()) {
        held_[property] = list;
    }
    mendIfLost(property);
}

std::vector<std::string> XfceTrayList::heldBefore(const QString& property) const {
    const auto found = held_.find(property);
    return found == held_.end() ? std::vector<std::string>{} : found->second;
}

// The Ids to defend in this list: those placed in it whose items are still shown. Placed {a, b, c}
// and shown {b, c, d} give {b, c}. std::set_intersection needs both ranges sorted in the same
// order.
std::vector<std::string> XfceTrayList::kept(const QString& property) const {
    std::vector<std::string> ours;
    if (const auto found = placed_.find(property); found != placed_.end()) {
        std::set_intersection(found->second.begin(), found->second.end(), shown_.begin(),
                              shown_.end(), std::back_inserter(ours));
    }
    return ours;
}

// Neither the saved list nor placed_ is touched. kept() leaves the Id out from now on, so its loss
// is no longer mended, and a later place() makes it count again at once.
void XfceTrayList::forget(const std::string& id) {
    shown_.erase(id);
}

// The common end of every update, whether it had nothing to write, succeeded, failed or gave up.
// The steps after it look at `finished` and do nothing more.
void XfceTrayList::finish(const std::shared_ptr<XfceTrayListUpdate>& update) {
    if (update->finished) {
        return;
    }
    update->finish();
    // A mending's `id` is text for the log, such as "a, b", and its Ids are in placed_ already.
    if (!update->mending) {
        placed_[update->property].insert(update->id);
    }
    // A loss heard while this update was open had to wait; now it may be mended.
    mendIfLost(update->property);
}

// Starts a mending only when no update of the same list is open: each write replaces the whole
// list, so two at once would overwrite each other.
void XfceTrayList::mendIfLost(const QString& property) {
    if (!lossHeard_.contains(property) ||
        std::any_of(updates_.begin(), updates_.end(), [&](const auto& update) {
            return update->property == property && !update->finished;
        })) {
        return;
    }
    // Cleared before the reading, so that a loss announced during the mending is noted anew and
    // taken up when finish() comes back here.
    lossHeard_.erase(property);
    // Read afresh: the list announced may be older than the one xfconfd holds.
    const std::vector<std::string> ours = kept(property);
    // Nobody waits for a mending, so `done` stays empty; the count of 1 is there for finish() to
    // take down.
    auto placement = std::make_shared<Placement>();
    placement->pending = 1;
    auto update = std::make_shared<XfceTrayListUpdate>(placement, property, std::string(), ours,
                                                       ranked_, heldBefore(property));
    update->mending = true;
    updates_.push_back(update);
    readList(property, [this, update, ours](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            finish(update);  // reset meanwhile, or xfconfd failed: left so
            return;
        }
        const std::vector<std::string> now = stringsOf(reply.arguments().constFirst());
        // The log names what this list lost, not all of ours it holds.
        for (const std::string& id : ours) {
            if (std::find(now.begin(), now.end(), id) == now.end()) {
                update->id += (update->id.empty() ? "" : ", ") + id;
            }
        }
        // No list means that nothing of ours is missing any more; write() then just ends the
        // mending.
        const auto list = update->list.read(now);
        if (list) {
            logger_.info(
                "{} lost from the tray's saved list {} by another program's "
                "save: put back",
                update->id, update->property.toStdString());
        }
        if (stepObserver_) {
            stepObserver_(Step::read, update->property);
        }
        write(update, list);
    });
}

// Asks two things in turn: which process serves the watcher, then what the panel's plugins hold.
// The Id enters shown_ before the first answer, so one placed earlier is defended again at once.
void XfceTrayList::place(const std::string& id, const std::vector<std::string>& ranked,
                         std::function<void()> done) {
    shown_.insert(id);
    ranked_ = ranked;
    // The tray plugin that serves the watcher: the plugin number is on its
    // process's command line.
    TrayWatcherProcess::ask(
        QDBusConnection(connectionName_), QStringLiteral("org.kde.StatusNotifierWatcher"), this,
        [this, id, ranked, done = std::move(done)](const std::optional<WatcherProcess>& process) {
            std::optional<int> plugin;
            // When the bus daemon gives no answer `plugin` stays empty, and readPlugins() takes
            // every tray plugin it finds.
            if (process) {
                plugin = xfceTrayPluginOf(process->commandLine);
            }
            readPlugins(id, ranked, plugin, done);
        },
        processOf_);
}

// Reads the settings of all plugins in one call, picks out the trays and opens an update for each
// list. `done` runs when the last of them has ended, whether or not its write succeeded.
void XfceTrayList::readPlugins(const std::string& id, const std::vector<std::string>& ranked,
                               std::optional<int> servingPlugin, std::function<void()> done) {
    auto placement = std::make_shared<Placement>();
    placement->done = std::move(done);
    // Holds the count above zero during the loop below, where write() may finish an update at
    // once. Without it, `done` could run after the first of two lists.
    placement->pending = 1;  // the reading of the lists
    auto* reading = new QDBusPendingCallWatcher(
        QDBusConnection(connectionName_)
            .asyncCall(xfconfCall(QStringLiteral("GetAllProperties"),
                                  {QString::fromLatin1(channel), QStringLiteral("/plugins")}),
                       untilAnswered),
        this);
    connect(
        reading, &QDBusPendingCallWatcher::finished, this,
        [this, placement, id, ranked, servingPlugin](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                logger_.info("The tray's saved list could not be read ({}): {} registers as new",
                             reply.errorName().toStdString(), id);
                // No update was opened, so this takes the count to zero and `done` runs even
                // though nothing was written.
                placement->finishOne();
                return;
            }
            const QVariantMap properties =
                qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
            // Anchored at both ends, so "/plugins/plugin-6" matches and
            // "/plugins/plugin-6/known-items" does not. The value of the plugin's own key says
            // what kind of plugin it is.
            static const QRegularExpression plugin(QStringLiteral("^/plugins/plugin-[0-9]+$"));
            QStringList trays;
            for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
                if (plugin.match(it.key()).hasMatch() &&
                    plain(it.value()).toString() == QLatin1String("systray")) {
                    trays << it.key();
                }
            }
            const QString serving = servingPlugin
                                        ? QStringLiteral("/plugins/plugin-%1").arg(*servingPlugin)
                                        : QString();
            // With trays 6 and 9 and plugin 9 serving, only the list of 9 is changed. An unknown
            // plugin gives an empty text, which is not among the trays, and all of them stay.
            if (trays.contains(serving)) {
                trays = QStringList{serving};
            }
            std::erase_if(updates_, [](const auto& update) { return update->finished; });
            for (const QString& tray : trays) {
                const QString property = tray + QStringLiteral("/known-items");
                std::vector<std::string> ours = kept(property);
                const std::vector<std::string> now = stringsOf(properties.value(property));
                // The same rule as in heard(): only a list that is not empty and lacks none of
                // ours is remembered. It is checked before the new Id joins `ours`, as that one
                // may rightly be missing still.
                if (!now.empty() && std::all_of(ours.begin(), ours.end(), [&](const auto& one) {
                        return std::find(now.begin(), now.end(), one) != now.end();
                    })) {
                    held_[property] = now;
                }
                // An Id placed here before is among them already and must not appear twice.
                if (std::find(ours.begin(), ours.end(), id) == ours.end()) {
                    ours.push_back(id);
                }
                auto update = std::make_shared<XfceTrayListUpdate>(placement, property, id, ours,
                                                                   ranked, heldBefore(property));
                updates_.push_back(update);
                ++placement->pending;
                const auto list = update->list.read(now);
                if (stepObserver_) {
                    stepObserver_(Step::read, update->property);
                }
                write(update, list);
            }
            // Gives back the reading's own count. With no tray found, or every update ended within
            // the loop, `done` runs here.
            placement->finishOne();
        });
}

// Sends the list, or ends the update when there is none to send. After each write the list is read
// back and judged, and judge() returns here with a new list or none, so the two take turns until
// the list stands or the limit is passed.
void XfceTrayList::write(const std::shared_ptr<XfceTrayListUpdate>& update,
                         const std::optional<std::vector<std::string>>& list) {
    if (!list) {
        finish(update);  // as it should be
        return;
    }
    // writes() already counts the list at hand: were the limit 3, the fourth list would not be
    // sent.
    if (update->list.writes() > rounds) {
        logger_.info("{} could not be kept in the tray's saved list {}: it keeps being saved",
                     update->id, update->property.toStdString());
        finish(update);
        return;
    }
    if (update->list.writes() > 1) {
        logger_.info("{} was saved by another program while {} was added to it: written again",
                     update->property.toStdString(), update->id);
    }
    // The new number makes the timers of earlier writes stale, and the two resets make judge()
    // wait for signs of this write alone.
    const int round = ++update->round;
    update->reread.reset();
    update->waited = false;
    // SetProperty takes its value as a variant, hence the QDBusVariant; a bare list would be sent
    // as an array and not fit the method's signature.
    auto* writing = new QDBusPendingCallWatcher(
        QDBusConnection(connectionName_)
            .asyncCall(xfconfCall(QStringLiteral("SetProperty"),
                                  {QString::fromLatin1(channel), update->property,
                                   QVariant::fromValue(QDBusVariant(listValue(*list)))}),
                       untilAnswered),
        this);
    connect(writing, &QDBusPendingCallWatcher::finished, this,
            [this, update, round](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // A refused or unanswered write is not tried again. Ending the update lets the
                // placement's `done` run all the same.
                if (finished->isError()) {
                    logger_.info("{} could not be added to {}: {}", update->id,
                                 update->property.toStdString(),
                                 finished->error().name().toStdString());
                    finish(update);
                    return;
                }
                // Later rounds have logged themselves above, and a mending when it read the list.
                if (update->list.writes() == 1 && !update->mending) {
                    logger_.info("{} added to the tray's saved list {}", update->id,
                                 update->property.toStdString());
                }
                if (stepObserver_) {
                    stepObserver_(Step::written, update->property);
                }
                // The announcement may fail to come, and the update must not stay open for it. The
                // weak pointer does not keep an ended update alive. If the timer of write 1 fires
                // after write 2 went out, it holds 1 against a round of 2 and does nothing.
                QTimer::singleShot(announcementWaitMs, this,
                                   [this, weak = std::weak_ptr(update), round] {
                                       const auto late = weak.lock();
                                       if (late && !late->finished && late->round == round) {
                                           late->waited = true;
                                           judge(late);
                                       }
                                   });
                reread(update);
            });
}

// Hands on the whole reply, errors included, because the callers differ: a mending ends on any
// error, while reread() takes a missing property for an empty list.
void XfceTrayList::readList(const QString& property,
                            std::function<void(const QDBusMessage&)> answered) {
    auto* reading = new QDBusPendingCallWatcher(
        QDBusConnection(connectionName_)
            .asyncCall(
                xfconfCall(QStringLiteral("GetProperty"), {QString::fromLatin1(channel), property}),
                untilAnswered),
        this);
    connect(reading, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answered(finished->reply());
            });
}

// Reads back what xfconfd holds after our write, since another program may have saved its own copy
// over it.
void XfceTrayList::reread(const std::shared_ptr<XfceTrayListUpdate>& update) {
    readList(update->property, [this, update](const QDBusMessage& reply) {
        std::vector<std::string> now;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            now = stringsOf(reply.arguments().constFirst());
        } else if (reply.errorName() != QLatin1String(propertyNotFound)) {
            // Written, and the panel has its own copy: it stands.
            finish(update);
            return;
        }  // else removed since: an empty list
        if (stepObserver_) {
            stepObserver_(Step::read, update->property);
        }
        update->reread = std::move(now);
        judge(update);
    });
}

// Called when the reading arrives, when the announcement is heard and when the wait for it runs
// out. Only a call that finds the reading there, and the announcement heard or given up, gets past
// the test.
void XfceTrayList::judge(const std::shared_ptr<XfceTrayListUpdate>& update) {
    if (update->finished || !update->reread || (!update->list.announced() && !update->waited)) {
        return;
    }
    if (!update->list.announced()) {
        logger_.info("xfconfd did not announce the write of {} in time: judged without it",
                     update->property.toStdString());
    }
    // Taken out, so that the same reading is not judged twice when another announcement follows.
    const std::vector<std::string> now = *std::exchange(update->reread, std::nullopt);
    write(update, update->list.reread(now));
}

XfceTrayCellReader::XfceTrayCellReader(QString connectionName, Listener changed)
    : connectionName_(std::move(connectionName)),
      changed_(std::move(changed)),
      logger_(LogSubsystem::menuBar, "status-bar") {
    // The slot takes only the first two of the signal's arguments; Qt D-Bus lets a slot leave out
    // the last ones. Subscribing comes before the first read(), so a change in between is heard.
    QDBusConnection(connectionName_)
        .connect(QString::fromLatin1(XfceTrayList::service),
                 QString::fromLatin1(XfceTrayList::path),
                 QString::fromLatin1(XfceTrayList::interface), QStringLiteral("PropertyChanged"),
                 this, SLOT(settingChanged(QString, QString)));
    read();
}

// A change to any plugin's settings starts a reading, whether or not it bears on the cells; the
// comparison in read() spares the listener when the side is the same.
void XfceTrayCellReader::settingChanged(const QString& channel, const QString& property) {
    if (channel == QLatin1String(XfceTrayList::channel) &&
        property.startsWith(QLatin1String("/plugins/"))) {
        read();
    }
}

void XfceTrayCellReader::read() {
    // One reading at a time; a change meanwhile reads again after it.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    auto* reading = new QDBusPendingCallWatcher(
        QDBusConnection(connectionName_)
            .asyncCall(xfconfCall(QStringLiteral("GetAllProperties"),
                                  {QString::fromLatin1(XfceTrayList::channel),
                                   QStringLiteral("/plugins")}),
                       XfceTrayList::untilAnswered),
        this);
    connect(reading, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // Cleared before the read() further down, which would otherwise take this reading
                // as still running and only ask for another.
                reading_ = false;
                const QDBusMessage reply = finished->reply();
                // Stays empty when the reading fails, so a side known before is then given up and
                // the listener told.
                std::optional<int> side;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    const QVariantMap properties = qdbus_cast<QVariantMap>(
                        reply.arguments().constFirst().value<QDBusArgument>());
                    // xfceTrayCellSide() works on texts, so a number is turned into one too: 24
                    // becomes "24".
                    std::map<std::string, std::string> texts;
                    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
                        texts.emplace(it.key().toStdString(),
                                      plain(it.value()).toString().toStdString());
                    }
                    side = xfceTrayCellSide(texts);
                }
                // Something changed during this reading, so its result may be old. It is still
                // passed on below, and the next reading puts it right.
                if (std::exchange(readAgain_, false)) {
                    read();
                }
                if (side == side_) {
                    return;
                }
                side_ = side;
                if (side_) {
                    logger_.info("The tray draws items in cells of {} pixels", *side_);
                }
                changed_(side_);
            });
}

}  // namespace quillmere
