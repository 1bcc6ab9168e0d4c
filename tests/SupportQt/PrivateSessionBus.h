#pragma once

#include <QDBusConnection>
#include <QString>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace quillmere::testing {

// A session bus of the test's own: a dbus-daemon started from a configuration
// written into a fresh temporary folder, listening on a socket in that
// folder, with its XDG_RUNTIME_DIR there too, so nothing the test does can
// reach the user's bus or the user's services. The daemon is ours alone: it
// is known by its pid and ended by that pid (SIGTERM, then waited for) when
// the bus is destroyed, after the connections made through it are closed.
//
//   PrivateSessionBus bus;
//   QDBusConnection host = bus.connect("host");
//   QDBusConnection item = bus.connect("item");
//
// Start failures (no dbus-daemon, a daemon that exits or says nothing for
// ten seconds) throw std::runtime_error with the reason.
class PrivateSessionBus {
public:
    struct Options {
        // Folders of D-Bus service files the bus may start services from;
        // none by default, so nothing can be started through it. A started
        // service gets the daemon's environment (ours, with this bus as its
        // session bus) updated by UpdateActivationEnvironment calls.
        std::vector<std::filesystem::path> serviceDirectories;
        // Where the daemon's output goes, and with it that of every service it
        // starts; the test's own output when absent.
        std::optional<std::filesystem::path> output;
        // Whether programs of other users may connect too (a desktop that
        // refuses to run as root runs as another user); its folder is then
        // open to them.
        bool otherUsers = false;
    };

    PrivateSessionBus();
    explicit PrivateSessionBus(const Options& options);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The daemon's address, "unix:path=<folder>/bus,guid=...".
    const QString& address() const { return address_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& folder() const { return folder_; }

    // A new connection to this bus, under a name unique in this process
    // (QDBusConnection's connection name, not a bus name). Each connection has
    // its own unique bus name, as separate peers would.
    QDBusConnection connect(const QString& name);

private:
    void stop();

    std::filesystem::path folder_;
    QString address_;
    pid_t pid_ = -1;
    std::vector<QString> connections_;
};

}  // namespace quillmere::testing
