#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace quillmere {

// Hears the app's ReloadAllTimelines signal on the session bus and calls
// `onReload` for each one. Only the current owner of the app's bus name is
// heard: QtDBus drops signals from others when the match names the service,
// and the handler checks the sender against the owner once more, so no other
// peer can make the widgets reread the file.
class ReloadListener : public QObject {
    Q_OBJECT
public:
    ReloadListener(QDBusConnection bus, std::function<void()> onReload, QObject* parent = nullptr);

    // Whether the match was registered (false without a bus).
    bool isListening() const { return listening_; }

private slots:
    void handle(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    std::function<void()> onReload_;
    bool listening_ = false;
};

}  // namespace quillmere
