#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The process that serves the tray's watcher, as /proc shows it.
struct WatcherProcess {
    // Its executable's path (/proc/<pid>/exe), else its name
    // (/proc/<pid>/comm); empty when neither can be read.
    std::string program;
    // /proc/<pid>/cmdline, one argument each.
    std::vector<std::string> commandLine;
    // /proc/<pid>/environ, "NAME=value" each.
    std::vector<std::string> environment;

    // The value of the variable `name`, the last one where it is set twice.
    std::optional<std::string> variable(std::string_view name) const;
};

// The one reader of the tray watcher's process: the bus daemon says which
// process owns the watcher's name, /proc what it runs. The tray goes by its
// program (which tray it is), Xfce's list by its command line (which tray
// plugin serves), the panel's colours by its environment (the GTK theme it
// draws in). A process in another PID namespace, or gone meanwhile, reads
// empty. Main thread only.
class TrayWatcherProcess {
public:
    // Reads the process `pid` (read() by default; tests give their own).
    using Reader = std::function<WatcherProcess(quint32 pid)>;

    static WatcherProcess read(quint32 pid);

    // Asks the bus daemon on `bus` for the process of the connection that
    // owns `name` (a unique name, or the watcher's well-known name), within
    // `timeoutMs` (the bus's default when negative), and reads it. `done`
    // gets it on the event loop, none when the daemon did not say; never
    // once `context` is gone.
    using Done = std::function<void(std::optional<WatcherProcess>)>;
    static void ask(const QDBusConnection& bus, const QString& name, QObject* context, Done done,
                    const Reader& reader = {}, int timeoutMs = -1);
};

}  // namespace quillmere
