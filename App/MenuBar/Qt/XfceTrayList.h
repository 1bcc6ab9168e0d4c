#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Logger.h"

namespace quillmere {

// xfce4-panel's saved lists of the tray items it knows: the `known-items` of
// each of its tray plugins (xfconf's channel "xfce4-panel", property
// "/plugins/plugin-N/known-items" of every "/plugins/plugin-N" that is a
// "systray"), which the panel follows when it shows items and to which it
// adds an item it does not know, first. Reached through xfconfd's
// org.xfce.Xfconf on the session bus, which the panel runs with; never
// started by us. Main thread only.
class XfceTrayList final {
public:
    static constexpr const char* service = "org.xfce.Xfconf";
    static constexpr const char* path = "/org/xfce/Xfconf";
    static constexpr const char* interface = "org.xfce.Xfconf";
    static constexpr const char* channel = "xfce4-panel";
    // How long xfconfd has to answer each call before the item registers
    // without it.
    static constexpr int answerWaitMs = 1000;

    // On the bus connection named `connectionName` (an open
    // QDBusConnection's name).
    explicit XfceTrayList(QString connectionName);
    XfceTrayList(const XfceTrayList&) = delete;
    XfceTrayList& operator=(const XfceTrayList&) = delete;

    // Adds the item Id `id` to every tray's list that does not hold it, at
    // its place among `ranked` (our Ids, left to right; withItemPlaced), then
    // calls `done` once on the event loop, after xfconfd has taken the new
    // lists. An Id already in a list is never moved, and no other program's
    // is touched. Without xfconfd, or when it fails or is slow, `done` is
    // called all the same: the item registers where the panel puts it. Never
    // called once this object is gone.
    void place(const std::string& id, const std::vector<std::string>& ranked,
               std::function<void()> done);

private:
    QString connectionName_;
    QObject context_;  // receives xfconfd's answers; none after destruction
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
