#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quillmere {

// Whether the tray's watcher has a host, a panel that shows the items
// registered with it: a watcher may run before any panel does (Plasma's runs
// in kded, and a session may start the watcher first). Read from the
// watcher's IsStatusNotifierHostRegistered, and read again whenever it says a
// host came (StatusNotifierHostRegistered) or went (Plasma's
// StatusNotifierHostUnregistered). A watcher that does not say is taken to
// have a host, as trays that never register one still show items.
// Main thread only.
class TrayHostPresence final : public QObject {
    Q_OBJECT

public:
    // Asks on the bus connection named `connectionName`.
    explicit TrayHostPresence(QString connectionName);

    // Follows the watcher now owned by `owner`: none when empty.
    void follow(const QString& owner);
    bool hostRegistered() const { return registered_; }

    // After every change of hostRegistered().
    std::function<void()> onChanged;

private Q_SLOTS:
    void ask();

private:
    void set(bool registered);

    QString connectionName_;
    QString owner_;
    bool registered_ = false;
    unsigned asked_ = 0;  // the latest question: an older answer says nothing
};

}  // namespace quillmere
