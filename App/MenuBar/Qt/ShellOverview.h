#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quillmere {

// GNOME Shell's Overview, which covers every window while it shows: a
// popover opened there stays hidden until the user leaves it. As the shell's
// own menus do, a click on an item first leaves the Overview (through the
// shell's OverviewActive property), then the popover opens once it has gone
// (the shell says so) or after `longestWait`, whichever is first; with the
// Overview not showing, or no shell to ask, at once.
class ShellOverview final : public QObject {
    Q_OBJECT

public:
    static constexpr int longestWait = 1000;  // ms

    explicit ShellOverview(QDBusConnection bus, QObject* parent = nullptr);

    // Runs `then` once the Overview is gone (or was never there).
    void leaveThen(std::function<void()> then);

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void finish();

    QDBusConnection bus_;
    std::function<void()> pending_;
    std::shared_ptr<int> attempt_ = std::make_shared<int>(0);
};

}  // namespace quillmere
