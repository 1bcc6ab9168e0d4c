#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class QTimer;

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "App/MenuBar/ItemDeparture.h"
#include "App/MenuBar/Qt/DBusMenuExporter.h"
#include "App/MenuBar/Qt/DBusTrayTypes.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/TrayItemOrder.h"
#include "Platform/Logger.h"

namespace quillmere {

// One tray item as a StatusNotifierItem of our own, with its menu served
// beside it. Each shown item has a bus connection of its own, so it is one
// peer with its own unique name, registered with the tray's watcher under
// that name; hiding the item closes the connection (the watcher forgets it),
// showing it again connects and registers anew. When and in which sequence
// items register (at launch, again to keep their order, after a panel
// restart) is the owner's choice (SniTray).
//
// The host draws the picture (1x and 2x), the label where it shows labels,
// and the tool tip; clicks come back as `onActivate` (primary), and
// `onSecondaryActivate` (middle button), both with the point the host gives,
// and `onContextMenu` for hosts that leave the menu to the item. Callbacks
// run on the event loop after the call has been answered.
//
// Changes are announced to the host once per turn of the event loop, after
// the turn's last change: a reading that changes the picture, its description
// and the label together costs the host one read of each. Hosts batch what
// they hear and read it a little later; an item that leaves the bus before
// the host's read makes the host log an error (GNOME's does), so an item
// that is about to leave announces nothing (setLeaving). Main thread only.
class SniStatusItem : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ categoryForHost)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ titleForHost)
    Q_PROPERTY(QString Status READ statusForHost)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QString IconAccessibleDesc READ iconAccessibleDesc)
    Q_PROPERTY(quillmere::DBusPixmapList IconPixmap READ iconPixmapForHost)
    Q_PROPERTY(QString OverlayIconName READ overlayIconName)
    Q_PROPERTY(quillmere::DBusPixmapList OverlayIconPixmap READ overlayIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(quillmere::DBusPixmapList AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(quillmere::DBusToolTip ToolTip READ toolTipForHost)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath)
    // Offered only by an item that shows a label (setLabelOffered): MATE's
    // tray draws the label in place of the picture whenever the property
    // exists, even empty. Not scriptable, so that the item's export leaves
    // them out unless it asks for them.
    Q_PROPERTY(QString XAyatanaLabel READ label SCRIPTABLE false)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide SCRIPTABLE false)

public:
    static constexpr const char* objectPath = "/StatusNotifierItem";
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";

    // `busAddress` is the bus to show the item on, empty for the session's
    // own; `id` is unique
    // among the app's items and becomes part of the item's global Id.
    SniStatusItem(QString busAddress, const QString& id, QObject* parent = nullptr);
    ~SniStatusItem() override;
    SniStatusItem(const SniStatusItem&) = delete;
    SniStatusItem& operator=(const SniStatusItem&) = delete;

    void setTitle(const QString& title);
    // What the item shows, as the protocol names it ("ApplicationStatus" until
    // told, or "Hardware"); trays read it once, when the item registers, and
    // Plasma's sorts its entries by it before their Titles.
    void setCategory(const QString& category);
    void setImage(const ItemImage& image);
    // What the picture says, for screen readers; hosts may name the item by it.
    void setAccessibleDescription(const QString& description);
    // Whether the item offers a label at all (XAyatanaLabel and its guide,
    // and XAyatanaNewLabel when they change); not until told. An item that
    // shows no label must not offer one: MATE's tray draws an offered label,
    // even an empty one, instead of the picture. A change reaches hosts that
    // read the item afresh.
    void setLabelOffered(bool offered);
    bool labelOffered() const { return labelOffered_; }
    // The text beside the picture on hosts that draw labels; `guide` is the
    // widest text the label will hold, so the host can keep its width. Kept
    // but not announced while no label is offered.
    void setLabel(const QString& label, const QString& guide);
    // Plain text; escaped for hosts that read tool tips as markup.
    void setToolTip(const QString& title, const QString& text);
    // While hidden the host is offered an empty tool tip, so that it shows
    // none (over the item's open popover, say); the tool tip set meanwhile
    // comes back when it is shown again.
    void setToolTipHidden(bool hidden);
    // Whether the tray shows the Title and the picture's description as the
    // tool tip of an item that offers none (TrayBehaviour::toolTipFromNames):
    // then a hidden tool tip empties those too.
    void setToolTipFromNames(bool fromNames);

    // Shows the item (connects and registers) or hides it (disconnects).
    void setVisible(bool visible);
    // How long after its last signal, and after the tray's last read, the
    // item stays on the bus, quiet, before it leaves (hidden, or taken away:
    // see SniTray::depart), for a tray that reads an item a moment after its
    // signal (TrayBehaviour::quietBeforeLeaving); none until told. Where
    // there is a quiet time, an item whose last signal asks the tray to read
    // it (a new title, picture or tool tip, where a new label carries its
    // text) also waits for that read; whatever the tray reads, the item
    // leaves at the latest `longest` after its leave began (ItemDeparture).
    void setQuietBeforeLeaving(std::chrono::milliseconds quiet,
                               Duration longest = ItemDeparture::longestLeave);
    // Whether the item leaves the bus before this turn is over (it is being
    // hidden or taken away for good): until that is called off or the item
    // is shown anew, what changes is kept but not announced.
    void setLeaving(bool leaving);
    // Shows the item as a new one: leaves the bus if it is on it, connects
    // again and registers under the new name, so the tray places it afresh.
    // False when the bus cannot be reached (no registration was sent, and
    // onRegistration is not called).
    bool registerAnew();
    bool isVisible() const { return visible_; }
    // Whether the watcher has accepted the item since it was last shown.
    bool isRegistered() const { return registered_; }
    // The item's unique bus name while shown, else empty.
    QString serviceName() const;
    // Whether the item is on the bus: shown, or hidden and not yet quiet.
    bool isOnBus() const { return !connectionName_.isEmpty(); }

    DBusMenuExporter& menu() { return menu_; }

    using Click = std::function<void(int x, int y)>;
    Click onActivate;
    Click onSecondaryActivate;
    Click onContextMenu;
    // After the watcher's answer to the registration of the current
    // connection: accepted, refused, or none (the call timed out).
    std::function<void(TrayAnswer answer)> onRegistration;
    // Once per connection, when a host first reads the item's properties
    // over the bus (a tray takes an item in only once it has read them).
    std::function<void()> onHostRead;
    // Each time the item has left the bus (hidden, or once quiet after it).
    std::function<void()> onLeft;

    QString category() const { return category_; }
    QString id() const { return id_; }
    QString title() const { return namesWithheld() ? QString() : title_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return {}; }
    QString iconName() const { return {}; }
    QString iconAccessibleDesc() const {
        return namesWithheld() ? QString() : accessibleDescription_;
    }
    DBusPixmapList iconPixmap() const { return pixmaps_; }
    QString overlayIconName() const { return {}; }
    DBusPixmapList overlayIconPixmap() const { return {}; }
    QString attentionIconName() const { return {}; }
    DBusPixmapList attentionIconPixmap() const { return {}; }
    DBusToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menuPath() const {
        return QDBusObjectPath(QString::fromLatin1(DBusMenuExporter::objectPath));
    }
    QString label() const { return label_; }
    QString labelGuide() const { return labelGuide_; }

public Q_SLOTS:
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // The Title and description left out of what the tray reads, while the
    // tool tip is hidden on a tray that would show them in its place.
    bool namesWithheld() const { return toolTipHidden_ && toolTipFromNames_; }
    bool connectAndExport();
    // Puts the item's object on the current connection, with the label
    // properties where it offers them.
    bool exportItem();
    void disconnect();
    void registerWithWatcher();
    // Properties as the bus reads them for a peer's Get or GetAll, each
    // read noted as the host's: every host reads Category and Status before
    // it shows an item, and a tray reads the Title, the picture or the tool
    // tip after the item's signal for it. Only the bus reads these, through
    // the meta-object: the app's own reads go to category(), status() and
    // the rest.
    QString categoryForHost();
    QString statusForHost();
    QString titleForHost();
    DBusPixmapList iconPixmapForHost();
    DBusToolTip toolTipForHost();
    void noteHostRead();
    // What a turn has changed, announced together at its end.
    enum Announcement : unsigned {
        titleChanged = 1U << 0U,
        iconChanged = 1U << 1U,
        toolTipChanged = 1U << 2U,
        labelChanged = 1U << 3U,
    };
    void announce(Announcement change);
    void announceSoon();
    void announcePending();
    // Leaves once the tray has had its time (ItemDeparture), at once when
    // that is now.
    void leaveWhenDue();
    void post(Click SniStatusItem::*callback, int x, int y);

    QString busAddress_;
    QString id_;
    QString title_;
    QString category_ = QStringLiteral("ApplicationStatus");
    DBusPixmapList pixmaps_;
    QString accessibleDescription_;
    QString label_;
    QString labelGuide_;
    bool labelOffered_ = false;
    QString toolTipTitle_;
    QString toolTipText_;
    bool toolTipHidden_ = false;
    bool toolTipFromNames_ = false;
    bool visible_ = false;
    bool registered_ = false;
    bool warnedNoWatcher_ = false;
    bool leaving_ = false;
    unsigned pendingAnnouncements_ = 0;
    bool announcementQueued_ = false;
    // What it said and what the tray read, for its leave.
    ItemDeparture departure_;
    QTimer* leaveTimer_ = nullptr;  // the hidden item's leave, once due
    QTimer* namesWithheldLater_ = nullptr;
    QString connectionName_;
    DBusMenuExporter menu_;
    Logger logger_;
};

}  // namespace quillmere
