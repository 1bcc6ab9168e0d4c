/*
 * Finds out which process owns a bus name and what that process runs. ask() puts the question to
 * the bus daemon without blocking, then passes the pid to the given reader or to read(), which
 * gathers program, arguments and environment from /proc. Each /proc entry that cannot be read
 * leaves its field empty and does not stop the others.
 */
#include "App/MenuBar/Qt/TrayWatcherProcess.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

#include "Platform/ProcFile.h"

namespace quillmere {

namespace {

// A command line or an environment is far smaller; one that is not is cut.
constexpr std::size_t listLimit = 256 * 1024;

// Splits at the NUL that ends each entry and keeps empty entries, since an argument may be empty:
// "a", NUL, NUL, "b", NUL gives "a", "" and "b". A last piece without its NUL, as after a cut, is
// kept too.
std::vector<std::string> nulSeparated(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::optional<std::string> WatcherProcess::variable(std::string_view name) const {
    std::optional<std::string> value;
    for (const std::string& entry : environment) {
        // The '=' must follow the name directly, so "PATH" does not match "PATHS=1". The size test
        // keeps the index in range, and "PATH=" gives an empty value, not none.
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            value = entry.substr(name.size() + 1);
        }
    }
    return value;
}

WatcherProcess TrayWatcherProcess::read(quint32 pid) {
    WatcherProcess process;
    if (pid == 0) {
        return process;
    }
    const std::string folder = "/proc/" + std::to_string(pid) + "/";
    std::string text;
    if (ProcFile::readLink((folder + "exe").c_str(), text) == 0) {
        // An executable replaced on disk since it started.
        constexpr std::string_view deleted = " (deleted)";
        // "/usr/bin/panel (deleted)" becomes "/usr/bin/panel". The text must be longer than the
        // mark, so that some of it remains.
        if (text.size() > deleted.size() &&
            text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0) {
            text.resize(text.size() - deleted.size());
        }
        process.program = text;
    }
    // The second choice only: the kernel cuts this name to 15 characters, and it ends in a
    // newline.
    if (process.program.empty() && ProcFile::read(folder + "comm", text, 4096) == 0) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        process.program = text;
    }
    if (ProcFile::read(folder + "cmdline", text, listLimit) == 0) {
        process.commandLine = nulSeparated(text);
    }
    if (ProcFile::read(folder + "environ", text, listLimit) == 0) {
        process.environment = nulSeparated(text);
    }
    return process;
}

void TrayWatcherProcess::ask(const QDBusConnection& bus, const QString& name, QObject* context,
                             Done done, const Reader& reader, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << name;
    // As a child of `context` the watcher dies with it, and the answer is then dropped.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done), reader](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<quint32> reply = *finished;
                         if (reply.isError()) {
                             done(std::nullopt);
                             return;
                         }
                         // A process that ended since the daemon answered gives an empty
                         // WatcherProcess here, not nullopt.
                         done(reader ? reader(reply.value()) : read(reply.value()));
                     });
}

}  // namespace quillmere
