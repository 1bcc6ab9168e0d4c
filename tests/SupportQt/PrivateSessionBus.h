#pragma once

#include <QDBusConnection>
#include <QString>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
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
        // starts; a file in the bus's folder when absent.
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

    // What the daemon and the services it started have written so far. The
    // daemon says what went wrong as it started before it answers anyone,
    // so once a connection has been made (connect waits for the daemon's
    // answer to its Hello), this holds that too.
    std::string output() const;
    // Whether the daemon said it could not watch its folders because the
    // user has no inotify instance left: the bus works, but every program
    // a desktop starts beside it is short of them too.
    bool outOfInotifyInstances() const;

    // A new connection to this bus, under a name unique in this process
    // (QDBusConnection's connection name, not a bus name). Each connection has
    // its own unique bus name, as separate peers would.
    QDBusConnection connect(const QString& name);

private:
    void stop();

    std::filesystem::path folder_;
    std::filesystem::path output_;
    QString address_;
    pid_t pid_ = -1;
    std::vector<QString> connections_;
};

}  // namespace quillmere::testing
