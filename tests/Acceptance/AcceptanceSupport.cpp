#include "tests/Acceptance/AcceptanceSupport.h"

#include <QDBusMessage>
#include <QDir>
#include <QMap>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <system_error>

#include "tests/Publishing/LoopbackClient.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;
using testing::waitUntil;

// Binds to port 0 on the loopback address, which makes the kernel choose a free port, and reads
// the choice back with getsockname. The socket is closed before returning so that the app can bind
// the port itself. Returns 0 when any step fails.
std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

// Returns -1 when the database can't be opened or the query fails, which keeps those cases apart
// from an empty table's 0. The table name is pasted into the SQL, since SQLite can't bind
// identifiers, so pass a plain literal.
long long rowsOf(const std::filesystem::path& database, const char* table) {
    sqlite3* db = nullptr;
    long long rows = -1;
    // Read-only, so a missing database is an error here and is not created by looking at it.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            rows = sqlite3_column_int64(statement, 0);
        }
        // The statement has to go before the connection: sqlite3_close refuses to close while one
        // is left. Finalizing a null statement does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Asks the server to close the connection after its answer, so that reading to the end of the
// stream yields the whole response, head included. Returns an empty string when no connection was
// made.
std::string httpGet(std::uint16_t port, const std::string& path) {
    testing::LoopbackClient client(port, 20);
    if (!client.connected()) {
        return {};
    }
    client.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nConnection: close\r\n\r\n");
    return client.readAll();
}

namespace {

// How many inotify instances the processes we may look into hold: an
// instance is a descriptor linked to anon_inode:inotify. Those are the
// user's own processes, or every one for root.
int inotifyInstancesTaken() {
    int taken = 0;
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        // Process folders have all-digit names. Skipping the rest also skips "self", which would
        // count this process twice.
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // With an error code the iterator doesn't throw: a process whose descriptors can't be
        // listed simply adds nothing.
        std::error_code unreadable;
        for (const fs::directory_entry& descriptor :
             fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            // A descriptor may close between the listing and this read; the path is then empty and
            // doesn't match.
            if (fs::read_symlink(descriptor.path(), gone) == "anon_inode:inotify") {
                ++taken;
            }
        }
    }
    return taken;
}

}  // namespace

// An empty answer means the bus reported no shortage; otherwise the text is ready to be shown as
// the test's failure.
std::string whyNoDesktop(const testing::PrivateSessionBus& bus) {
    if (!bus.outOfInotifyInstances()) {
        return {};
    }
    std::ifstream limitFile("/proc/sys/fs/inotify/max_user_instances");
    // Extraction from a file that failed to open leaves the string alone, so the message still
    // reads well without the number.
    std::string limit = "its limit";
    limitFile >> limit;
    return "the desktop cannot start: this user has no inotify instance left (" +
           std::to_string(inotifyInstancesTaken()) + " taken of " + limit +
           ", fs.inotify.max_user_instances), so its private bus could not watch its folders "
           "and its programs would come up without theirs. Too many desktops or other "
           "programs run at once: run fewer journeys side by side (ctest's resource "
           "\"desktops\", from the test preset) or raise the limit.";
}

// --- Xvfb ---

Xvfb::Xvfb(QSize screen) {
    // A screen of 1280 by 800 gives "1280x800x24", the last number being the colour depth in bits.
    const std::string geometry =
        std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return;
    }
    // Taken before the fork, so the child can tell whether its parent is still the same process.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test killed by its time limit takes its display with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; a changed parent id means
        // it was already gone.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(pipe[1], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                 geometry.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    std::string number;
    char c;
    // Blocks until Xvfb writes its display number and a newline. If Xvfb is missing or exits
    // early, the read ends too, because the parent has closed its own copy of the write end.
    while (pid_ > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipe[0]);
    // The number "99" becomes display ":99". With no number the name stays empty, which SetUp
    // takes as a reason to skip.
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

Xvfb::~Xvfb() {
    // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// --- logind ---

const QString FakeLogind::sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

// The session object of the fake logind.
class LogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    // Changed through FakeLogind::setLocked, which also sends the signal; setting it alone tells
    // no listener.
    bool locked = false;
    bool active() const { return true; }
    bool lockedHint() const { return locked; }
};

// Keeps the connection, because setLocked sends its signal on it, and the session object, because
// the bus reads its properties from it. Returns false as soon as one registration fails, and later
// ones are then not tried.
bool FakeLogind::publishOn(QDBusConnection connection) {
    connection_ = std::move(connection);
    session_ = std::make_unique<LogindSession>();
    return connection_.registerService(QStringLiteral("org.freedesktop.login1")) &&
           connection_.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                                      QDBusConnection::ExportAllSlots) &&
           connection_.registerObject(sessionPath, session_.get(),
                                      QDBusConnection::ExportAllProperties);
}

// Needs publishOn first, which creates the session. The property changes before the signal goes
// out, so a client that answers the signal by reading LockedHint gets the new value.
void FakeLogind::setLocked(bool locked) {
    static_cast<LogindSession*>(session_.get())->locked = locked;
    auto signal =
        QDBusMessage::createSignal(sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface, the changed values and the names of invalidated
    // properties; the last list is empty because the new value is sent along.
    signal << QStringLiteral("org.freedesktop.login1.Session")
           << QVariantMap{{QStringLiteral("LockedHint"), locked}} << QStringList{};
    connection_.send(signal);
}

// --- AppProcess ---

AppProcess::AppProcess(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    // Standard error joins standard output, so log() holds both in one stream.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    const pid_t parent = ::getpid();
    process_.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // As for Xvfb: catches a parent that died before the death signal was set.
        if (::getppid() != parent) {
            ::_exit(127);
        }
    });
    // The handler keeps a pointer to this object, so an AppProcess must stay where it was built.
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += process_.readAll(); });
    process_.start(program, arguments);
    started_ = process_.waitForStarted(5000);
    // The -1 keeps the destructor and terminate() from signalling anything when the program didn't
    // start.
    pid_ = started_ ? static_cast<pid_t>(process_.processId()) : -1;
}

AppProcess::~AppProcess() {
    if (process_.state() != QProcess::NotRunning && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Lets QProcess collect the killed child before it is destroyed itself.
        process_.waitForFinished(5000);
    }
}

// Also picks up output for which readyRead hasn't been handled yet. readAll takes the bytes out of
// QProcess, so nothing is added twice.
const QByteArray& AppProcess::log() {
    log_ += process_.readAll();
    return log_;
}

// Searches all output since the start, so a text logged before this call matches at once.
bool AppProcess::waitForLog(const QByteArray& text, int milliseconds) {
    return waitUntil([&] { return log().contains(text); }, milliseconds);
}

// Only asks the program to quit and returns immediately; waitForExit tells whether it did.
void AppProcess::terminate() {
    if (pid_ > 0 && running()) {
        ::kill(pid_, SIGTERM);
    }
}

bool AppProcess::waitForExit(int milliseconds) {
    const bool ended = waitUntil([&] { return !running(); }, milliseconds);
    // Collects what the program wrote just before it ended, so that log() is complete for the
    // checks that follow.
    log();
    return ended;
}

bool AppProcess::running() const {
    // A process that is still starting counts as running.
    return process_.state() != QProcess::NotRunning;
}

// Has meaning only after a normal exit, so check exitedNormally() first.
int AppProcess::exitCode() const {
    return process_.exitCode();
}

bool AppProcess::exitedNormally() const {
    // A program still running doesn't qualify, nor does one ended by a signal it didn't handle.
    return !running() && process_.exitStatus() == QProcess::NormalExit;
}

// --- Desktop ---

Desktop::Desktop(QSize screen) : display(screen) {}
Desktop::~Desktop() = default;

// Skips the test when a needed tool is absent, but fails it when the desktop itself can't be set
// up. The port has to be known before the settings are written, because writeSettings puts it in
// the file.
void Desktop::SetUp() {
    if (display.display().empty()) {
        GTEST_SKIP() << "Xvfb is not available";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps --for-tests)";
    }
    ASSERT_TRUE(logind.publishOn(systemBus.connect(QStringLiteral("acceptance-logind"))));
    // Both buses have answered a connection: what they said as they
    // started is in their output.
    for (const testing::PrivateSessionBus* bus : {&sessionBus, &systemBus}) {
        if (const std::string why = whyNoDesktop(*bus); !why.empty()) {
            FAIL() << why;
        }
    }
    port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    writeSettings("");
    fs::create_directories(home.path() / "runtime");
    // The runtime folder must be accessible to its owner only, as the XDG base directory rules
    // ask.
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
}

fs::path Desktop::settingsFile() const {
    return home.path() / "config/Quillmere/Quillmere.ini";
}

// Replaces the whole file. The given lines land in the [General] group unless they open another
// one, and a missing final newline is added: "a=1" gets one, while empty text stays empty.
void Desktop::writeSettings(const std::string& lines) {
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile()) << "[General]\nhistory.enabled=true\nintegration.endpoint=true\n"
                                  << "integration.endpointPort=" << port << "\n"
                                  << lines << (lines.empty() || lines.back() == '\n' ? "" : "\n");
}

QString Desktop::setting(const QString& key) const {
    QSettings file(QString::fromStdString(settingsFile().string()), QSettings::IniFormat);
    const QVariant value = file.value(key);
    // QSettings reads an unquoted value with commas as a list, whose plain toString() would be
    // empty; joining turns "a,b" back into "a,b".
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                    : value.toString();
}

fs::path Desktop::historyDatabase() const {
    return home.path() / "data/Quillmere/history.sqlite";
}

// Starts from an empty environment, so that apart from PATH and the sanitizer options nothing of
// the tester's own session reaches the programs. Folders, buses and display all point into this
// desktop.
QProcessEnvironment Desktop::environment() const {
    QProcessEnvironment e;
    const auto path = [this](const char* sub) {
        return QString::fromStdString((home.path() / sub).string());
    };
    e.insert("PATH", qEnvironmentVariable("PATH"));
    e.insert("HOME", path(""));
    e.insert("XDG_CONFIG_HOME", path("config"));
    e.insert("XDG_DATA_HOME", path("data"));
    e.insert("XDG_CACHE_HOME", path("cache"));
    e.insert("XDG_STATE_HOME", path("state"));
    e.insert("XDG_RUNTIME_DIR", path("runtime"));
    e.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus.address());
    e.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
    e.insert("DISPLAY", QString::fromStdString(display.display()));
    // Forces the X11 backend, so the windows open on the virtual display.
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("LANG", "C.UTF-8");
    e.insert("QUILLMERE_LOG_LEVEL", "info");
    // A sanitizer build of the app reports as the test binary is told to.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name)) {
            e.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
    }
    return e;
}

// The caller owns the process: letting go of the pointer kills a program that is still running.
std::unique_ptr<AppProcess> Desktop::launch(const QStringList& arguments) {
    return std::make_unique<AppProcess>(QStringLiteral(QUILLMERE_APP_BINARY), arguments,
                                        environment());
}

std::unique_ptr<AppProcess> Desktop::launchWidgets(const QStringList& arguments) {
    return std::make_unique<AppProcess>(QStringLiteral(QUILLMERE_WIDGETS_BINARY), arguments,
                                        environment());
}

// Runs xdotool in the tester's environment with only the display redirected, and returns its
// trimmed output. An empty result may mean a failed start, a run over five seconds or simply no
// output.
QString Desktop::xdotool(const QStringList& arguments) {
    QProcess run;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", QString::fromStdString(display.display()));
    run.setProcessEnvironment(e);
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

QString Desktop::focusedWindowTitle() {
    // One run with two chained commands: the first puts the focused window on xdotool's stack, the
    // second names it.
    return xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
}

bool Desktop::waitForFocusedTitle(const QString& title, int milliseconds) {
    return waitUntil([&] { return focusedWindowTitle() == title; }, milliseconds);
}

bool Desktop::windowShown(const QString& title) {
    // xdotool matches names with a POSIX extended expression.
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        // The title has to match literally: "Disk (1)" becomes "^Disk \(1\)$", and the anchors
        // keep longer titles from matching.
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c)) {
            pattern += QLatin1Char('\\');
        }
        pattern += c;
    }
    pattern += QLatin1Char('$');
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), pattern});
    return !ids.isEmpty();
}

std::vector<QRect> windowGeometries(const QString& xdotoolShellOutput) {
    // Blocks of WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN= lines.
    std::vector<QRect> windows;
    // Carried from line to line until SCREEN= closes a block, so the order matters: X=10, Y=20,
    // WIDTH=300, HEIGHT=200 and then SCREEN=0 give one rectangle at (10, 20) of 300 by 200. Output
    // without a SCREEN= line gives none.
    QMap<QString, int> values;
    for (const QString& line : xdotoolShellOutput.split(QLatin1Char('\n'))) {
        values.insert(line.section(QLatin1Char('='), 0, 0),
                      line.section(QLatin1Char('='), 1).toInt());
        if (line.startsWith(QLatin1String("SCREEN="))) {
            windows.emplace_back(
                values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
        }
    }
    return windows;
}

QRect Desktop::focusedWindowFrame() {
    const std::vector<QRect> focused =
        windowGeometries(xdotool({QStringLiteral("getwindowfocus"),
                                  QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")}));
    // A null rectangle stands for no focused window or a failed xdotool run.
    return focused.empty() ? QRect() : focused.front();
}

QRect Desktop::windowGeometry(const QString& window) {
    const std::vector<QRect> windows = windowGeometries(
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}));
    return windows.empty() ? QRect() : windows.front();
}

// Takes a key or chord by xdotool's names, such as "ctrl+a"; type() is the one for literal text.
void Desktop::key(const QString& chord) {
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), chord});
    testing::settle(150);
}

void Desktop::type(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    testing::settle(150);
}

void Desktop::click(int x, int y) {
    // Moving and clicking in one run keeps another xdotool call from coming between them. Button 1
    // is the left one.
    xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y),
             QStringLiteral("click"), QStringLiteral("1")});
    testing::settle(150);
}

// Works only while a test is running, since the name comes from GoogleTest's current test. Test
// "Opens/2" with the name "menu" gives "Opens-2-menu.png".
QString Desktop::screenshotFile(const QString& name) const {
    const QString folder = QStringLiteral(QUILLMERE_ACCEPTANCE_SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    // A parameterised journey's name has a "/" in it.
    const QString journey =
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
            .replace(QLatin1Char('/'), QLatin1Char('-'));
    return folder + QLatin1Char('/') + journey + QLatin1Char('-') + name + QStringLiteral(".png");
}

// Captures the whole virtual screen with ImageMagick's import and leaves the file in the
// screenshots folder. The image is null when the tool is missing, takes over ten seconds or writes
// nothing readable.
QImage Desktop::screenshot(const QString& name) {
    const QString file = screenshotFile(name);
    QProcess run;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", QString::fromStdString(display.display()));
    run.setProcessEnvironment(e);
    run.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    if (!run.waitForFinished(10000)) {
        run.kill();
        run.waitForFinished(1000);
        return {};
    }
    return QImage(file);
}

}  // namespace quillmere::acceptance

#include "AcceptanceSupport.moc"
