// The app as installed: `cmake --install --strip` (as `make install` runs it)
// into a prefix of the test's own gives the programs without their symbols,
// a desktop entry that validates, the icon and a D-Bus service file; with
// that file on the session bus's list, an intent asked while the app is not
// running starts the installed app, which answers, and its login item starts
// that same installed app. Its windows carry the app's icon and the window
// class the desktop entry names, so a task bar shows them as the installed
// app.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>

#include <elf.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

namespace fs = std::filesystem;
using testing::settle;
using testing::waitUntil;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of an ELF file's sections; empty when it is no 64-bit ELF file.
std::vector<std::string> sectionNames(const fs::path& path) {
    const std::string file = readFile(path);
    Elf64_Ehdr header{};
    if (file.size() < sizeof header) {
        return {};
    }
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shstrndx >= header.e_shnum ||
        header.e_shoff + std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) > file.size()) {
        return {};
    }
    const auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        std::memcpy(&s, file.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const std::uint64_t at = names.sh_offset + section(i).sh_name;
        if (at < file.size()) {
            result.emplace_back(file.c_str() + at);
        }
    }
    return result;
}

struct Finished {
    int status = -1;
    QString output;
};

// Runs a program to its end (at most a minute), its output and error together.
Finished runToEnd(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

class InstallJourney : public Desktop {
protected:
    void TearDown() override {
        // The bus started the app, so it is the daemon's child, not ours:
        // it is ended by its pid before the bus goes.
        stopActivatedApp();
        Desktop::TearDown();
    }

    fs::path prefix() const { return home.path() / "prefix"; }

    Finished install(const fs::path& to, const QString& destdir = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("DESTDIR"));
        if (!destdir.isEmpty()) {
            e.insert(QStringLiteral("DESTDIR"), destdir);
        }
        // As the Makefile's install target does it.
        return runToEnd(QStringLiteral(QUILLMERE_CMAKE_COMMAND),
                        {QStringLiteral("--install"), QStringLiteral(QUILLMERE_BUILD_DIR),
                         QStringLiteral("--prefix"), QString::fromStdString(to.string()),
                         QStringLiteral("--strip")},
                        e);
    }

    // Hands the test's environment to the services the bus starts, as a
    // desktop session does when it starts.
    bool shareEnvironment(QDBusConnection bus, const QProcessEnvironment& environment) {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QMap<QString, QString> variables;
        for (const QString& name : environment.keys()) {
            variables.insert(name, environment.value(name));
        }
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        call << QVariant::fromValue(variables);
        return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    void stopActivatedApp() {
        if (activated <= 0) {
            return;
        }
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, activated, 0));
        ::kill(activated, SIGTERM);
        if (fd >= 0) {
            pollfd done{fd, POLLIN, 0};
            if (::poll(&done, 1, 10000) <= 0) {
                ::kill(activated, SIGKILL);
            }
            ::close(fd);
        }
        activated = -1;
    }

    // One property of an X window as xprop prints it.
    QString xprop(const QString& window, const QString& property) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
        return runToEnd(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property}, e)
            .output.trimmed();
    }

    pid_t activated = -1;
};

TEST_F(InstallJourney, AnIntentStartsTheInstalledAppThroughTheBusAndItsLoginItemStartsTheInstall) {
    // Installed under a prefix given at install time, the files name it.
    const Finished installed = install(prefix());
    ASSERT_EQ(installed.status, 0) << installed.output.toStdString();
    const fs::path app = prefix() / "bin/quillmere";
    EXPECT_TRUE(fs::is_regular_file(app));
    EXPECT_TRUE(fs::is_regular_file(prefix() / "bin/quillmere-widgets"));
    // The programs are installed without their symbols or debug information.
    for (const char* program : {"bin/quillmere", "bin/quillmere-widgets"}) {
        SCOPED_TRACE(program);
        const auto sections = sectionNames(prefix() / program);
        ASSERT_FALSE(sections.empty());
        for (const char* left : {".symtab", ".debug_info", ".debug_line"}) {
            EXPECT_EQ(std::count(sections.begin(), sections.end(), left), 0) << left;
        }
        std::cout << "installed " << program << ": " << fs::file_size(prefix() / program)
                  << " bytes\n";
    }
    EXPECT_TRUE(fs::is_regular_file(
        prefix() / "share/icons/hicolor/scalable/apps/com.kestrova.quillmere.svg"));
    const fs::path entry = prefix() / "share/applications/com.kestrova.quillmere.desktop";
    const fs::path service = prefix() / "share/dbus-1/services/com.kestrova.quillmere.service";
    EXPECT_NE(readFile(entry).find("\nExec=" + app.string() + "\n"), std::string::npos)
        << readFile(entry);
    EXPECT_NE(readFile(entry).find("\nIcon=com.kestrova.quillmere\n"), std::string::npos);
    EXPECT_NE(readFile(entry).find("\nStartupWMClass=Quillmere\n"), std::string::npos)
        << readFile(entry);
    EXPECT_EQ(readFile(service),
              "[D-BUS Service]\nName=com.kestrova.quillmere\nExec=" + app.string() + "\n");
    const Finished validated =
        runToEnd(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entry.string())});
    EXPECT_EQ(validated.status, 0) << validated.output.toStdString();
    EXPECT_TRUE(validated.output.trimmed().isEmpty()) << validated.output.toStdString();

    // Staged for a package, the files land under DESTDIR yet name the prefix.
    const fs::path stage = home.path() / "stage";
    const Finished staged = install("/opt/quillmere", QString::fromStdString(stage.string()));
    ASSERT_EQ(staged.status, 0) << staged.output.toStdString();
    EXPECT_TRUE(fs::is_regular_file(stage / "opt/quillmere/bin/quillmere"));
    EXPECT_EQ(
        readFile(stage / "opt/quillmere/share/dbus-1/services/com.kestrova.quillmere.service"),
        "[D-BUS Service]\nName=com.kestrova.quillmere\nExec=/opt/quillmere/bin/quillmere\n");

    // A bus that knows no service file: nothing can start the app, and the
    // intent says it cannot reach it.
    {
        AppProcess intent(
            QString::fromStdString(app.string()),
            {QStringLiteral("intent"), QStringLiteral("metric"), QStringLiteral("cpu")},
            environment());
        ASSERT_TRUE(intent.waitForExit(30000));
        EXPECT_EQ(intent.exitCode(), 69) << intent.log().toStdString();
    }

    // A session bus that reads the installed service files, as the user's
    // does for /usr/local/share and ~/.local/share.
    testing::PrivateSessionBus::Options options;
    options.serviceDirectories = {prefix() / "share/dbus-1/services"};
    options.output = home.path() / "activated.log";
    testing::PrivateSessionBus activationBus(options);
    QProcessEnvironment e = environment();
    e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), activationBus.address());
    QDBusConnection client = activationBus.connect(QStringLiteral("install-client"));
    testing::TestWatcher panel{activationBus.connect(QStringLiteral("install-watcher"))};
    ASSERT_TRUE(shareEnvironment(client, e));
    writeSettings("app.welcomeShown=true\n");

    // With no app running, the intent starts it through the bus and gets
    // its answer.
    ASSERT_FALSE(client.interface()->isServiceRegistered(QStringLiteral("com.kestrova.quillmere")));
    AppProcess intent(QString::fromStdString(app.string()),
                      {QStringLiteral("intent"), QStringLiteral("metric"), QStringLiteral("cpu")},
                      e);
    const bool answered = intent.waitForExit(30000);
    const auto owner = client.interface()->serviceOwner(QStringLiteral("com.kestrova.quillmere"));
    if (owner.isValid()) {
        activated = static_cast<pid_t>(
            client.interface()->servicePid(QStringLiteral("com.kestrova.quillmere")).value());
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(intent.exitCode(), 0) << intent.log().toStdString() << "\n"
                                    << readFile(*options.output);
    EXPECT_FALSE(intent.log().trimmed().isEmpty());
    ASSERT_GT(activated, 0) << "nothing owns the app's name";
    EXPECT_TRUE(waitUntil(
        [&] { return readFile(*options.output).find("Quillmere launched") != std::string::npos; },
        10000))
        << readFile(*options.output);
    // The bus started the installed program.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(activated) + "/exe"), fs::canonical(app));

    // Turning on launch at login in Settings writes an entry that starts the
    // installed app. A click on a widget (or a second launch) activates the
    // app, which brings its window forward; Ctrl+, shows Settings.
    EXPECT_TRUE(waitUntil([&] { return panel.registered.size() >= 3; }, 10000));
    auto activate = QDBusMessage::createMethodCall(
        QStringLiteral("com.kestrova.quillmere"), QStringLiteral("/com/kestrova/quillmere"),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    ASSERT_EQ(client.call(activate, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Overview"), 8000))
        << "focused: " << focusedWindowTitle().toStdString();
    // The window has the app's icon, and its class is the one the desktop
    // entry says its windows have.
    const QString window = xdotool({QStringLiteral("getwindowfocus")});
    const QString wmClass = xprop(window, QStringLiteral("WM_CLASS"));
    EXPECT_EQ(wmClass, QStringLiteral("WM_CLASS(STRING) = \"quillmere\", \"Quillmere\""));
    const QString icon = xprop(window, QStringLiteral("_NET_WM_ICON"));
    EXPECT_TRUE(icon.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = ")))
        << icon.left(200).toStdString();
    // xprop draws each size it finds.
    for (const char* size :
         {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)", "Icon (128 x 128)"}) {
        EXPECT_TRUE(icon.contains(QLatin1String(size))) << size;
    }
    key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Settings")))
        << "focused: " << focusedWindowTitle().toStdString();
    settle(500);
    // "Launch at Login" is the first row of Settings, under "General", at the
    // top left of the page beside the sidebar.
    const QRect frame = focusedWindowFrame();
    const fs::path autostart = home.path() / "config/autostart/com.kestrova.quillmere.desktop";
    ASSERT_FALSE(fs::exists(autostart));
    click(frame.x() + 238, frame.y() + 90);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(autostart); }, 5000))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();
    screenshot(QStringLiteral("settings-launch-at-login"));
    EXPECT_NE(
        readFile(autostart).find("\nExec=\"" + fs::canonical(app).string() + "\" --login-item\n"),
        std::string::npos)
        << readFile(autostart);
    EXPECT_TRUE(waitUntil(
        [&] {
            return readFile(*options.output).find("Launch at login registered") !=
                   std::string::npos;
        },
        5000));

    stopActivatedApp();
}

}  // namespace
}  // namespace quillmere::acceptance
