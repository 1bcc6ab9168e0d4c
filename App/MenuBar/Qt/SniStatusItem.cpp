#include "App/MenuBar/Qt/SniStatusItem.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <utility>

#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

// How long after a hidden tool tip the names withheld with it are announced.
constexpr int namesAfterToolTipMs = 100;

// The clock of items' leaves (ItemDeparture).
Duration departureClock() {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

QString nextConnectionName(const QString& id) {
    static std::atomic<int> counter{0};
    return QStringLiteral("quillmere-sni-%1-%2").arg(id).arg(counter.fetch_add(1));
}

}  // namespace

SniStatusItem::SniStatusItem(QString busAddress, const QString& id, QObject* parent)
    : QObject(parent),
      busAddress_(std::move(busAddress)),
      // Item ids are global among every application's items; the prefix keeps
      // ours apart.
      id_(QStringLiteral("quillmere-") + id),
      title_(id),
      logger_(LogSubsystem::menuBar, "status-item") {
    registerDBusTrayTypes();
    leaveTimer_ = new QTimer(this);
    leaveTimer_->setSingleShot(true);
    connect(leaveTimer_, &QTimer::timeout, this, [this] { disconnect(); });
    namesWithheldLater_ = new QTimer(this);
    namesWithheldLater_->setSingleShot(true);
    namesWithheldLater_->setInterval(namesAfterToolTipMs);
    connect(namesWithheldLater_, &QTimer::timeout, this, [this] { announce(titleChanged); });
    // A tray reads the menu after the menu's signals as it reads the item
    // after the item's: either is the item's last word before it leaves.
    const auto spoke = [this] { departure_.signalled(departureClock(), false); };
    connect(&menu_, &DBusMenuExporter::LayoutUpdated, this, spoke);
    connect(&menu_, &DBusMenuExporter::ItemsPropertiesUpdated, this, spoke);
}

SniStatusItem::~SniStatusItem() {
    // Waiting here would not help a tray that reads the item after its last
    // signal: its read is answered on this thread, by the event loop. An item
    // taken away while a tray may still read it is kept until it has left
    // (SniTray::depart); whatever is still on the bus now leaves at once.
    onLeft = nullptr;
    disconnect();
}

void SniStatusItem::setTitle(const QString& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    announce(titleChanged);
}

void SniStatusItem::setCategory(const QString& category) {
    // No signal announces a new category: a tray reads it once.
    category_ = category;
}

void SniStatusItem::setImage(const ItemImage& image) {
    DBusPixmapList pixmaps;
    if (!image.image.isNull()) {
        pixmaps.append(toDBusPixmap(image.image));
    }
    if (!image.image2x.isNull()) {
        pixmaps.append(toDBusPixmap(image.image2x));
    }
    for (const QImage& other : image.otherSizes) {
        pixmaps.append(toDBusPixmap(other));
    }
    if (pixmaps == pixmaps_) {
        return;
    }
    pixmaps_ = std::move(pixmaps);
    announce(iconChanged);
}

void SniStatusItem::setAccessibleDescription(const QString& description) {
    if (description == accessibleDescription_) {
        return;
    }
    accessibleDescription_ = description;
    // Hosts read the description again with the picture, and only then.
    // GNOME's builds the picture again from the pixmaps whenever a property
    // whose name starts with "Icon" changes, this one included.
    announce(iconChanged);
}

void SniStatusItem::setLabelOffered(bool offered) {
    if (offered == labelOffered_) {
        return;
    }
    labelOffered_ = offered;
    if (connectionName_.isEmpty()) {
        return;  // exported as it is when it next connects
    }
    // The object again, with or without the label's properties.
    QDBusConnection(connectionName_).unregisterObject(QString::fromLatin1(objectPath));
    exportItem();
    if (labelOffered_) {
        announce(labelChanged);
    } else {
        pendingAnnouncements_ &= ~static_cast<unsigned>(labelChanged);
    }
}

void SniStatusItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == labelGuide_) {
        return;
    }
    label_ = label;
    labelGuide_ = guide;
    if (labelOffered_) {
        announce(labelChanged);
    }
}

void SniStatusItem::setToolTip(const QString& title, const QString& text) {
    if (title == toolTipTitle_ && text == toolTipText_) {
        return;
    }
    toolTipTitle_ = title;
    toolTipText_ = text;
    announce(toolTipChanged);
}

void SniStatusItem::setToolTipHidden(bool hidden) {
    if (hidden == toolTipHidden_) {
        return;
    }
    toolTipHidden_ = hidden;
    announce(toolTipChanged);
    if (!toolTipFromNames_) {
        return;
    }
    // xfce4-panel reads all of an item again on any of its signals, the
    // description too. waybar reads the Title before the tool tip and shows
    // the Title only while it holds an empty tool tip, keeping the tool tip
    // it has when it reads an empty one: it must hold the empty tool tip
    // before it reads the empty Title, a moment later.
    if (hidden) {
        namesWithheldLater_->start();
    } else {
        namesWithheldLater_->stop();
        announce(titleChanged);
    }
}

void SniStatusItem::setToolTipFromNames(bool fromNames) {
    if (fromNames == toolTipFromNames_) {
        return;
    }
    toolTipFromNames_ = fromNames;
    if (toolTipHidden_) {
        announce(titleChanged);
    }
}

void SniStatusItem::setLeaving(bool leaving) {
    leaving_ = leaving;
    if (!leaving_) {
        announceSoon();
    }
}

void SniStatusItem::announce(Announcement change) {
    // Off the bus nobody listens, nor does anyone need to hear from an item
    // about to leave it; a host reads everything when the item registers.
    if (connectionName_.isEmpty() || departure_.isLeaving()) {
        return;
    }
    pendingAnnouncements_ |= change;
    announceSoon();
}

void SniStatusItem::announceSoon() {
    if (announcementQueued_ || leaving_ || pendingAnnouncements_ == 0) {
        return;
    }
    announcementQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { announcePending(); }, Qt::QueuedConnection);
}

void SniStatusItem::announcePending() {
    announcementQueued_ = false;
    if (leaving_) {
        return;  // kept until the leaving is called off, dropped when it happens
    }
    const unsigned changes = std::exchange(pendingAnnouncements_, 0U);
    if (changes != 0) {
        // These signals carry no value: the tray reads what changed.
        departure_.signalled(departureClock(),
                             (changes & (titleChanged | iconChanged | toolTipChanged)) != 0);
    }
    if ((changes & titleChanged) != 0) {
        emit NewTitle();
    }
    if ((changes & iconChanged) != 0) {
        emit NewIcon();
    }
    if ((changes & toolTipChanged) != 0) {
        emit NewToolTip();
    }
    if ((changes & labelChanged) != 0) {
        emit XAyatanaNewLabel(label_, labelGuide_);
    }
}

DBusToolTip SniStatusItem::toolTip() const {
    // The protocol lets hosts read tool tips as markup; ours are plain text.
    DBusToolTip tip;
    if (toolTipHidden_) {
        return tip;
    }
    tip.title = toolTipTitle_.toHtmlEscaped();
    tip.text = toolTipText_.toHtmlEscaped();
    return tip;
}

QString SniStatusItem::serviceName() const {
    if (connectionName_.isEmpty()) {
        return {};
    }
    return QDBusConnection(connectionName_).baseService();
}

void SniStatusItem::setVisible(bool visible) {
    if (visible == visible_) {
        return;
    }
    visible_ = visible;
    if (visible) {
        if (departure_.isLeaving()) {
            disconnect();
        }
        connectAndExport();
        return;
    }
    if (connectionName_.isEmpty()) {
        disconnect();
        return;
    }
    // Off the tray's list only once the name leaves; nothing more is said.
    registered_ = false;
    pendingAnnouncements_ = 0;
    leaving_ = true;
    departure_.beginLeaving(departureClock());
    leaveWhenDue();
}

void SniStatusItem::setQuietBeforeLeaving(std::chrono::milliseconds quiet, Duration longest) {
    departure_.setWaits(quiet, longest);
}

void SniStatusItem::leaveWhenDue() {
    const Duration wait = departure_.leaveAt().value_or(departureClock()) - departureClock();
    if (wait <= Duration::zero()) {
        disconnect();
        return;
    }
    leaveTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

bool SniStatusItem::registerAnew() {
    disconnect();
    visible_ = true;
    return connectAndExport();
}

bool SniStatusItem::connectAndExport() {
    leaving_ = false;
    connectionName_ = nextConnectionName(id_);
    departure_.connected();
    QDBusConnection connection =
        busAddress_.isEmpty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
            : QDBusConnection::connectToBus(busAddress_, connectionName_);
    if (!connection.isConnected()) {
        logger_.error("{} item cannot reach the session bus: {}", id_.toStdString(),
                      Private{connection.lastError().message().toStdString()});
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        return false;
    }
    if (!exportItem() || !menu_.exportOn(connection)) {
        logger_.error("{} item could not be put on the bus", id_.toStdString());
    }
    registerWithWatcher();
    return true;
}

bool SniStatusItem::exportItem() {
    // The label's two properties are the only ones not scriptable.
    QDBusConnection::RegisterOptions options = QDBusConnection::ExportScriptableContents;
    if (labelOffered_) {
        options |= QDBusConnection::ExportNonScriptableProperties;
    }
    return QDBusConnection(connectionName_)
        .registerObject(QString::fromLatin1(objectPath), this, options);
}

void SniStatusItem::disconnect() {
    leaveTimer_->stop();
    departure_.endLeaving();
    registered_ = false;
    // A host that hears of the item again reads it afresh.
    pendingAnnouncements_ = 0;
    if (connectionName_.isEmpty()) {
        return;
    }
    {
        QDBusConnection connection(connectionName_);
        connection.unregisterObject(QString::fromLatin1(DBusMenuExporter::objectPath));
        connection.unregisterObject(QString::fromLatin1(objectPath));
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    connectionName_.clear();
    if (onLeft) {
        onLeft();
    }
}

void SniStatusItem::registerWithWatcher() {
    if (connectionName_.isEmpty()) {
        return;
    }
    QDBusConnection connection(connectionName_);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << connection.baseService();
    auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(call), this);
    const QString connectionName = connectionName_;
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, connectionName](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // An answer for a connection since closed says nothing about now.
                if (connectionName != connectionName_) {
                    return;
                }
                const QDBusPendingReply<> reply = *finished;
                const TrayAnswer answer =
                    reply.isError() ? trayAnswerOfError(reply.error().name().toStdString())
                                    : TrayAnswer::accepted;
                registered_ = answer == TrayAnswer::accepted;
                const QDBusError error = reply.error();
                const bool noWatcher = error.type() == QDBusError::ServiceUnknown;
                if (registered_) {
                    warnedNoWatcher_ = false;
                    logger_.info("{} item registered with the tray", id_.toStdString());
                } else if (answer == TrayAnswer::noAnswer) {
                    // The tray (SniTray) says so once for all its items.
                    logger_.debug("{} item: the tray did not answer its registration ({})",
                                  id_.toStdString(), error.name().toStdString());
                } else if (!noWatcher) {
                    logger_.warning("{} item: the tray refused it: {} ({})", id_.toStdString(),
                                    error.name().toStdString(), error.message().toStdString());
                } else if (!warnedNoWatcher_) {
                    warnedNoWatcher_ = true;
                    logger_.warning("{} item: no tray watcher is on the bus to take it",
                                    id_.toStdString());
                }
                if (onRegistration) {
                    onRegistration(answer);
                }
            });
}

QString SniStatusItem::categoryForHost() {
    noteHostRead();
    return category();
}

QString SniStatusItem::statusForHost() {
    noteHostRead();
    return status();
}

QString SniStatusItem::titleForHost() {
    noteHostRead();
    return title();
}

DBusPixmapList SniStatusItem::iconPixmapForHost() {
    noteHostRead();
    return iconPixmap();
}

DBusToolTip SniStatusItem::toolTipForHost() {
    noteHostRead();
    return toolTip();
}

void SniStatusItem::noteHostRead() {
    if (connectionName_.isEmpty()) {
        return;
    }
    const bool firstRead = !departure_.readSinceConnected();
    departure_.read(departureClock());
    if (departure_.isLeaving()) {
        // Leaves once quiet after this read, and after it has been answered:
        // not before the next turn.
        leaveTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(
            std::max(*departure_.leaveAt() - departureClock(), Duration(1))));
    }
    if (!firstRead) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, connectionName = connectionName_] {
            if (connectionName == connectionName_ && onHostRead) {
                onHostRead();
            }
        },
        Qt::QueuedConnection);
}

void SniStatusItem::post(Click SniStatusItem::*callback, int x, int y) {
    // Queued on this object: nothing runs once the item is gone. The callback
    // is looked up when it runs: an item that outlives its owner while it
    // leaves the bus has none by then.
    QMetaObject::invokeMethod(
        this,
        [this, callback, x, y] {
            if (const Click& click = this->*callback) {
                click(x, y);
            }
        },
        Qt::QueuedConnection);
}

void SniStatusItem::ContextMenu(int x, int y) {
    post(&SniStatusItem::onContextMenu, x, y);
}

void SniStatusItem::Activate(int x, int y) {
    post(&SniStatusItem::onActivate, x, y);
}

void SniStatusItem::SecondaryActivate(int x, int y) {
    post(&SniStatusItem::onSecondaryActivate, x, y);
}

void SniStatusItem::Scroll(int, const QString&) {}

}  // namespace quillmere
