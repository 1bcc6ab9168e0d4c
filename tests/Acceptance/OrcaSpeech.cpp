#include "tests/Acceptance/OrcaSpeech.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <utility>

#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;

namespace {

const QString orcaCommand = QStringLiteral("/usr/bin/orca");
const QString registryCommand = QStringLiteral("/usr/libexec/at-spi2-registryd");
const QString python = QStringLiteral("/usr/bin/python3");

// Runs Orca as /usr/bin/orca does, less its check that no other Orca of this
// user runs: every journey has a desktop of its own, and journeys run side
// by side.
constexpr const char* launcher = R"(import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("orca_command", "/usr/bin/orca")
command = importlib.util.module_from_spec(importlib.util.spec_from_loader("orca_command", loader))
loader.exec_module(command)
command.otherOrcas = lambda: []
sys.argv[0] = "orca"
sys.exit(command.main())
)";

// A speech backend that says nothing aloud: Orca logs each utterance before
// it hands it to the backend, so no speech server or sound card is needed.
constexpr const char* silentSpeech = R"(from orca import speechserver

class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Silent"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    @staticmethod
    def shutdownActiveServers():
        pass

    def getInfo(self):
        return ["Silent", "silent"]

    def getVoiceFamilies(self):
        return []
)";

// Speech through the backend above; no echo of the keys the journey
// presses, and no braille display to look for. %1: whether Orca says where
// an item stands in its list or group ("2 of 5"), which a person turns on
// in Orca's preferences.
constexpr const char* settings = R"({
  "general": {"enableSpeech": true, "speechServerFactory": "quillmere_silent_speech",
              "speechServerInfo": null, "enableKeyEcho": false, "enableBraille": false,
              "enableBrailleMonitor": false, "enablePositionSpeaking": %1},
  "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                           "keybindings": {}}},
  "pronunciations": {}, "keybindings": {}
}
)";

// The object that took the focus: "object:state-changed:focused for [role |
// name] in [application | app] (1, ...".
const QRegularExpression focusLine(QStringLiteral(
    R"(EVENT MANAGER: object:state-changed:focused for \[([^|\]]*) \| (.*)\] in \[application \| .*\] \(1, )"));

// "SPEECH OUTPUT: 'text'" followed by the voice Orca chose.
const QRegularExpression speechLine(
    QStringLiteral(R"(SPEECH OUTPUT: '(.*)'(?: voice=\S+)?(?:\{.*\}|\[.*\])?$)"));

void writeFile(const fs::path& file, const char* text) {
    std::ofstream(file) << text;
}

}  // namespace

QString OrcaSpeech::missing() {
    QStringList lacking;
    for (const QString& program : {orcaCommand, registryCommand, python}) {
        if (!QFileInfo(program).isExecutable()) {
            lacking << program;
        }
    }
    return lacking.join(QStringLiteral(", "));
}

OrcaSpeech::OrcaSpeech(QDBusConnection bus, QProcessEnvironment environment, const fs::path& folder,
                       const fs::path& debugLog, Positions positions)
    : debugLog_(debugLog), log_(debugLog) {
    fs::create_directories(folder / "settings");
    writeFile(folder / "launch_orca.py", launcher);
    writeFile(folder / "quillmere_silent_speech.py", silentSpeech);
    writeFile(
        folder / "settings/user-settings.conf",
        QString::fromLatin1(settings)
            .arg(positions == Positions::spoken ? QStringLiteral("true") : QStringLiteral("false"))
            .toStdString()
            .c_str());

    // Orca writes its debug output to a file it opens itself, buffered in
    // blocks, which would hold an utterance back until more follows; to a
    // terminal it writes every line as it comes.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0) {
        failure_ = "no terminal for Orca's debug output";
        return;
    }
    const std::string terminal = ::ptsname(master_);
    slave_ = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        failure_ = "no terminal for Orca's debug output";
        return;
    }
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    reader_ = std::thread([this] { read(); });

    environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"),
                       environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    registry_ = std::make_unique<AppProcess>(registryCommand, QStringList{}, environment);
    const bool registered = testing::waitUntil(
        [&] {
            return bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.atspi.Registry"));
        },
        15000);
    if (!registered) {
        failure_ = "AT-SPI's registry did not start: " + registry_->log().toStdString();
        return;
    }
    environment.insert(QStringLiteral("PYTHONPATH"), QString::fromStdString(folder.string()));
    // Orca's own window toolkit keeps its settings in memory and stays off
    // the accessibility bus.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    orca_ = std::make_unique<AppProcess>(
        python,
        QStringList{QString::fromStdString((folder / "launch_orca.py").string()),
                    QStringLiteral("--debug-file=") + QString::fromStdString(terminal),
                    QStringLiteral("--user-prefs"),
                    QString::fromStdString((folder / "settings").string())},
        environment);
}

OrcaSpeech::~OrcaSpeech() {
    orca_.reset();
    registry_.reset();
    if (reader_.joinable()) {
        const char stop = 0;
        (void)::write(stop_[1], &stop, 1);
        reader_.join();
    }
    for (const int fd : {slave_, master_, stop_[0], stop_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void OrcaSpeech::read() {
    std::string partial;
    char buffer[8192];
    for (;;) {
        pollfd watched[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        log_.write(buffer, n);
        log_.flush();
        partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = partial.find('\n')) != std::string::npos) {
            const QString line = QString::fromUtf8(partial.data(), static_cast<qsizetype>(end));
            partial.erase(0, end + 1);
            if (const QRegularExpressionMatch match = speechLine.match(line); match.hasMatch()) {
                const std::lock_guard lock(mutex_);
                utterances_ << match.captured(1);
            } else if (const QRegularExpressionMatch focus = focusLine.match(line);
                       focus.hasMatch()) {
                const std::lock_guard lock(mutex_);
                focusedRoles_ << focus.captured(1);
                focused_ << focus.captured(2);
            }
        }
    }
}

bool OrcaSpeech::listening(int milliseconds) {
    return orca_ && orca_->started() &&
           waitFor(QRegularExpression(QStringLiteral("^Screen reader on")), 0, milliseconds)
               .has_value();
}

QStringList OrcaSpeech::entries(QStringList OrcaSpeech::*list) const {
    const std::lock_guard lock(mutex_);
    return this->*list;
}

QStringList OrcaSpeech::utterances() const {
    return entries(&OrcaSpeech::utterances_);
}

QStringList OrcaSpeech::focused() const {
    return entries(&OrcaSpeech::focused_);
}

QStringList OrcaSpeech::focusedRoles() const {
    return entries(&OrcaSpeech::focusedRoles_);
}

std::optional<qsizetype> OrcaSpeech::waitFor(const QRegularExpression& expected, qsizetype from,
                                             int milliseconds) {
    return waitForEntry(&OrcaSpeech::utterances_, expected, from, milliseconds);
}

std::optional<qsizetype> OrcaSpeech::waitForFocus(const QRegularExpression& expected,
                                                  qsizetype from, int milliseconds) {
    return waitForEntry(&OrcaSpeech::focused_, expected, from, milliseconds);
}

std::optional<qsizetype> OrcaSpeech::waitForEntry(QStringList OrcaSpeech::*list,
                                                  const QRegularExpression& expected,
                                                  qsizetype from, int milliseconds) {
    std::optional<qsizetype> found;
    testing::waitUntil(
        [&] {
            const QStringList all = entries(list);
            for (qsizetype i = from; i < all.size(); ++i) {
                if (expected.match(all[i]).hasMatch()) {
                    found = i;
                    return true;
                }
            }
            return orca_ && !orca_->running();
        },
        milliseconds);
    return found;
}

std::string OrcaSpeech::said(qsizetype from) const {
    std::ostringstream out;
    out << "Orca said:\n";
    const QStringList all = utterances();
    for (qsizetype i = from; i < all.size(); ++i) {
        out << "  " << all[i].toStdString() << "\n";
    }
    out << "(Orca's debug output: " << debugLog_.string() << ")";
    if (!failure_.empty()) {
        out << "\n" << failure_;
    }
    if (orca_ && !orca_->running()) {
        out << "\nOrca ended: " << orca_->log().toStdString();
    }
    return out.str();
}

void ScreenReaderDesktop::SetUp() {
    PointerDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    if (const QString lacking = OrcaSpeech::missing(); !lacking.isEmpty()) {
        GTEST_SKIP() << "Orca cannot run here, missing " << lacking.toStdString()
                     << " (scripts/install-deps --for-tests)";
    }
    // Qt 6.4's bridge keeps each key event it asked the screen reader about
    // until the answer comes, and leaks those still waiting when the app
    // quits (seen under load: a few bytes in libQt6Gui after "Did not
    // receive a reply"). A sanitizer build of the app these journeys start
    // leaves those out of its leak report, and only those: a leak of ours
    // still fails the journey when the app quits.
    setLeakOptions_ = true;
    leakOptions_ = qEnvironmentVariableIsSet("LSAN_OPTIONS")
                       ? std::optional<QByteArray>(qgetenv("LSAN_OPTIONS"))
                       : std::nullopt;
    const QByteArray suppressions =
        QByteArray("suppressions=") + QUILLMERE_LSAN_QT_ACCESSIBILITY_SUPPRESSIONS;
    qputenv("LSAN_OPTIONS", leakOptions_ && !leakOptions_->isEmpty()
                                ? *leakOptions_ + ':' + suppressions
                                : suppressions);
    QString log = screenshotFile(QStringLiteral("orca"));
    log.replace(QStringLiteral(".png"), QStringLiteral(".log"));
    orca = std::make_unique<OrcaSpeech>(sessionBus.connect(QStringLiteral("acceptance-orca")),
                                        environment(), home.path() / "orca", log.toStdString(),
                                        positions);
    ASSERT_TRUE(orca->listening()) << orca->said();
}

std::unique_ptr<AppProcess> ScreenReaderDesktop::launchRead(const std::string& section,
                                                            const QString& title,
                                                            const std::string& settings) {
    auto app = launchOnPage(section, title, settings);
    EXPECT_TRUE(orca->waitFor(QRegularExpression(
        QLatin1Char('^') + QRegularExpression::escape(title) + QStringLiteral(" frame"))))
        << orca->said();
    return app;
}

std::optional<qsizetype> ScreenReaderDesktop::tabTo(const QRegularExpression& reached) {
    const QRegularExpression anyStop(QStringLiteral("^"));
    const qsizetype said = orca->utterances().size();
    const qsizetype first = orca->focused().size();
    qsizetype next = first;
    int tabs = 0;
    // Why the walk ended short of `reached`, where the keyboard stopped, and
    // what Orca heard meanwhile.
    const auto stopShort = [&](const std::string& why) -> std::optional<qsizetype> {
        const QStringList focused = orca->focused();
        std::ostringstream message;
        message << "Tab did not take the keyboard to \"" << reached.pattern().toStdString()
                << "\": " << why << ". After " << tabs << " Tab" << (tabs == 1 ? "" : "s")
                << " the keyboard stopped at "
                << (focused.size() > first ? "\"" + focused.back().toStdString() + "\""
                                           : std::string("the control it was on"))
                << ". The stops Orca was told of, in turn:";
        for (qsizetype i = first; i < focused.size(); ++i) {
            message << "\n  " << focused[i].toStdString();
        }
        if (focused.size() == first) {
            message << " none";
        }
        message << "\n" << orca->said(said);
        ADD_FAILURE() << message.str();
        return std::nullopt;
    };
    const auto isSectionsList = [&](qsizetype at) {
        return orca->focused()[at] == QLatin1String("Sections") &&
               orca->focusedRoles()[at] == QLatin1String("list");
    };
    for (tabs = 1; tabs <= 40; ++tabs) {
        // Where the keyboard was: an entry of the sidebar, whose list the
        // Tab passes through on its way to the page.
        const bool fromTheSidebar =
            next > 0 && orca->focusedRoles()[next - 1] == QLatin1String("list item");
        key(QStringLiteral("Tab"));
        auto at = orca->waitForFocus(anyStop, next);
        if (at && isSectionsList(*at)) {
            if (!fromTheSidebar) {
                next = *at + 1;
                return stopShort("it came round to the sections without reaching it");
            }
            at = orca->waitForFocus(anyStop, *at + 1);
        }
        if (!at) {
            return stopShort("Orca was told of no stop after the last Tab");
        }
        next = *at + 1;
        const QString name = orca->focused()[*at];
        if (reached.match(name).hasMatch()) {
            if (const auto heard = orca->waitFor(reached, said)) {
                return heard;
            }
            return stopShort("the keyboard reached \"" + name.toStdString() +
                             "\", which Orca never said");
        }
    }
    --tabs;
    return stopShort("it was not among the stops");
}

void ScreenReaderDesktop::TearDown() {
    orca.reset();
    // The next journey in this process launches its app as it was told to.
    if (setLeakOptions_ && leakOptions_) {
        qputenv("LSAN_OPTIONS", *leakOptions_);
    } else if (setLeakOptions_) {
        qunsetenv("LSAN_OPTIONS");
    }
    PointerDesktop::TearDown();
}

}  // namespace quillmere::acceptance
