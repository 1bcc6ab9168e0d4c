#include "tests/Acceptance/TrayHostDesktop.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "App/Models/MenuBarModule.h"
#include "tests/Acceptance/OrcaSpeech.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;
using testing::callWithin;
using testing::settle;
using testing::waitUntil;

namespace {

QString path(const fs::path& p) {
    return QString::fromStdString(p.string());
}

QVariant unwrap(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

bool nameOwned(QDBusConnection bus, const QString& name) {
    return bus.interface()->isServiceRegistered(name).value();
}

// The middle of the first line of text in a menu drawn at `menu`.
std::optional<QPoint> firstTextLine(const QImage& screen, QRect menu) {
    menu &= screen.rect();
    if (menu.width() < 40 || menu.height() < 20) {
        return std::nullopt;
    }
    // Its background is its most common colour; a row of its body is mostly
    // that colour (a border or a rounded corner of the host's menu is not),
    // and text is what stands out there.
    std::map<QRgb, int> histogram;
    for (int y = menu.top(); y <= menu.bottom(); ++y) {
        for (int x = menu.left(); x <= menu.right(); ++x) {
            ++histogram[screen.pixel(x, y) & 0xFFFFFF];
        }
    }
    const QRgb background =
        std::max_element(histogram.begin(), histogram.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const auto lightness = [](QRgb c) {
        return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
    };
    const int paper = lightness(background);
    const QRect inner = menu.adjusted(6, 0, -6, 0);
    int textTop = -1;
    int textBottom = -1;
    int textLeft = inner.right();
    int textRight = inner.left();
    for (int y = menu.top(); y <= menu.bottom(); ++y) {
        int plain = 0;
        int left = inner.right() + 1;
        int right = inner.left() - 1;
        for (int x = menu.left(); x <= menu.right(); ++x) {
            const QRgb c = screen.pixel(x, y) & 0xFFFFFF;
            plain += c == background ? 1 : 0;
            if (inner.contains(x, y) && std::abs(lightness(c) - paper) > 80) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        const bool body = plain * 10 >= menu.width() * 7;
        const bool text = body && left <= right;
        if (text) {
            textTop = textTop < 0 ? y : textTop;
            textBottom = y;
            textLeft = std::min(textLeft, left);
            textRight = std::max(textRight, right);
        } else if (textTop >= 0) {
            break;
        }
    }
    if (textTop < 0) {
        return std::nullopt;
    }
    return QPoint((textLeft + textRight) / 2, (textTop + textBottom) / 2);
}

}  // namespace

// --- HostProcess ---

HostProcess::HostProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment, const fs::path& output) {
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(path(output), QIODevice::Append);
    process_.setStandardErrorFile(path(output), QIODevice::Append);
    process_.setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process_.setChildProcessModifier([parent] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
    });
    process_.start(program, arguments);
    if (process_.waitForStarted(5000)) {
        pid_ = static_cast<pid_t>(process_.processId());
    }
}

HostProcess::~HostProcess() {
    if (pid_ <= 0) {
        return;
    }
    // The process leads its own group: the group goes, with what it started.
    ::kill(-pid_, SIGTERM);
    if (!process_.waitForFinished(5000)) {
        ::kill(-pid_, SIGKILL);
        process_.waitForFinished(5000);
    }
}

bool HostProcess::running() const {
    return process_.state() != QProcess::NotRunning;
}

// --- TrayCalls ---

namespace {

// The calls of the tray's protocol: on an item, and on its menu.
const QString itemMatch =
    QStringLiteral("type='method_call',interface='org.kde.StatusNotifierItem'");
const QString menuMatch = QStringLiteral("type='method_call',interface='com.canonical.dbusmenu'");
// An item's registration with the watcher, naming the item's service.
const QString registerMatch = QStringLiteral(
    "type='method_call',interface='org.kde.StatusNotifierWatcher',"
    "member='RegisterStatusNotifierItem'");
// A host's reads of an item's properties, by which it learns what to draw.
const QString readMatch = QStringLiteral(
    "type='method_call',interface='org.freedesktop.DBus.Properties',"
    "arg0='org.kde.StatusNotifierItem'");

}  // namespace

TrayCalls::TrayCalls(const QString& busAddress, const fs::path& output)
    : output_(output),
      monitor_(
          QStringLiteral("dbus-monitor"),
          {QStringLiteral("--address"), busAddress, itemMatch, menuMatch, readMatch, registerMatch},
          QProcessEnvironment::systemEnvironment(), output) {}

bool TrayCalls::watching() {
    // A monitor loses its unique name as it becomes one; it prints that.
    return waitUntil(
        [&] {
            QFile file(path(output_));
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("member=NameLost");
        },
        hostStartsWithin);
}

std::vector<TrayCalls::Call> TrayCalls::calls() const {
    // Each message is a line that begins "method call", then its arguments,
    // one an indented line. The file may end inside a message: it is read
    // whole again on the next look.
    static const QRegularExpression header(QStringLiteral(
        R"(^method call time=\S+ sender=(\S+) -> destination=(\S+) serial=\d+ path=[^;]*; )"
        R"(interface=[^;]*; member=(\S+))"));
    static const QRegularExpression text(QStringLiteral(R"re(^\s+string "(.*)"$)re"));
    std::vector<Call> calls;
    QFile file(path(output_));
    if (!file.open(QIODevice::ReadOnly)) {
        return calls;
    }
    bool inCall = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString readable = QString::fromUtf8(line);
        if (const auto call = header.match(readable); call.hasMatch()) {
            calls.push_back({call.captured(1), call.captured(2), call.captured(3), {}});
            inCall = true;
        } else if (!line.startsWith(' ')) {
            inCall = false;  // a signal, or the monitor's own lines
        } else if (const auto argument = text.match(readable);
                   inCall && argument.hasMatch() && calls.back().firstText.isNull()) {
            calls.back().firstText = argument.captured(1);
        }
    }
    return calls;
}

// --- TrayHostDesktop ---

TrayHostDesktop::TrayHostDesktop() = default;

TrayHostDesktop::~TrayHostDesktop() {
    hostProcesses.clear();
    trayCalls.reset();
}

void TrayHostDesktop::SetUp() {
    if (QStandardPaths::findExecutable(hostProgram()).isEmpty()) {
        GTEST_SKIP() << hostProgram().toStdString()
                     << " is not installed (scripts/install-deps --for-tests installs it)";
    }
    testing::PrivateSessionBus::Options options;
    options.otherUsers = hostRunsAsAnotherUser();
    options.output = home.path() / "session-bus.log";
    sessionBus = std::make_unique<testing::PrivateSessionBus>(options);
    options.output = home.path() / "system-bus.log";
    systemBus = std::make_unique<testing::PrivateSessionBus>(options);
    reader =
        std::make_unique<testing::TestHost>(sessionBus->connect(QStringLiteral("host-reader")));
    // The session bus has answered a connection: what it said as it started
    // is in its output. The system bus started a moment after it.
    if (const std::string why = whyNoDesktop(*sessionBus); !why.empty()) {
        FAIL() << why;
    }
    // Watched from the start: a host reads the app's menus as the items come.
    trayCalls = std::make_unique<TrayCalls>(sessionBus->address(), home.path() / "tray-calls.log");
    ASSERT_TRUE(trayCalls->watching())
        << "dbus-monitor did not watch the session bus (package dbus-bin)";
    if (readsHostControls) {
        accessibilityBus_.emplace(sessionBus->connect(QStringLiteral("host-a11y-bus")),
                                  sessionBus->address());
        ASSERT_TRUE(accessibilityBus_->served());
        hostControls.emplace(sessionBus->connect(QStringLiteral("host-a11y")),
                             AccessibleTree::Reach::shownObjects);
    }
    for (const char* folder : {"config", "data", "cache", "state"}) {
        fs::create_directories(home.path() / folder);
    }
    fs::create_directories(home.path() / "runtime");
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    writeSettings("");
    ASSERT_TRUE(startHost()) << "the host did not come up (its output follows)";
}

void TrayHostDesktop::TearDown() {
    hostProcesses.clear();
    trayCalls.reset();
    // The journey's folder goes with it: what the host said is kept here.
    if (HasFailure()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(home.path())) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("host-") || !name.ends_with(".log")) {
                continue;
            }
            QFile file(path(entry.path()));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            constexpr qint64 tail = 8192;
            const qint64 from = std::max<qint64>(0, file.size() - tail);
            file.seek(from);
            std::cout << "--- " << name << (from > 0 ? " (its end)" : "") << "\n"
                      << file.readAll().toStdString() << "\n--- end of " << name << "\n";
        }
    }
}

QString TrayHostDesktop::hostOutput(const char* name) const {
    return path(home.path() / (std::string("host-") + name + ".log"));
}

QProcessEnvironment TrayHostDesktop::sessionEnvironment() const {
    QProcessEnvironment e;
    const auto at = [this](const char* sub) { return path(home.path() / sub); };
    e.insert("PATH", qEnvironmentVariable("PATH"));
    e.insert("HOME", at(""));
    e.insert("XDG_CONFIG_HOME", at("config"));
    e.insert("XDG_DATA_HOME", at("data"));
    e.insert("XDG_CACHE_HOME", at("cache"));
    e.insert("XDG_STATE_HOME", at("state"));
    e.insert("XDG_RUNTIME_DIR", at("runtime"));
    e.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus->address());
    e.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus->address());
    e.insert("LANG", "C.UTF-8");
    if (!readsHostControls) {
        e.insert("NO_AT_BRIDGE", "1");  // GTK's accessibility
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name)) {
            e.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
    }
    return e;
}

void TrayHostDesktop::writeSettings(const std::string& lines) {
    const fs::path file = home.path() / "config/Quillmere/Quillmere.ini";
    fs::create_directories(file.parent_path());
    // Not a first launch: a welcome would cover the panel's menus.
    std::ofstream(file) << "[General]\napp.welcomeShown=true\nhistory.enabled=false\n" << lines;
}

std::unique_ptr<AppProcess> TrayHostDesktop::launch(const QStringList& arguments) {
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    if (!appXAuthority().isEmpty()) {
        e.insert("XAUTHORITY", appXAuthority());
    }
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("QUILLMERE_LOG_LEVEL", "info");
    return std::make_unique<AppProcess>(QStringLiteral(QUILLMERE_APP_BINARY), arguments, e);
}

QImage TrayHostDesktop::screenshot(const QString& name) {
    const QString folder = QStringLiteral(QUILLMERE_ACCEPTANCE_SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    // Both hosts run the same journeys: the host's name comes first.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised journey's names hold a '/', which is no folder here.
    QString journey = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('-') +
                      QString::fromLatin1(test->name());
    journey.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString file =
        folder + QLatin1Char('/') + journey + QLatin1Char('-') + name + QStringLiteral(".png");
    QFile::remove(file);
    if (!grabScreen(file)) {
        return {};
    }
    return QImage(file);
}

QDBusMessage TrayHostDesktop::registeredItemsQuery() {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierWatcher")
         << QStringLiteral("RegisteredStatusNotifierItems");
    return call;
}

std::optional<QStringList> TrayHostDesktop::registeredServices() {
    const QDBusMessage reply = callWithin(
        sessionBus->connect(QStringLiteral("host-watcher-reader")), registeredItemsQuery(), 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    QStringList services;
    for (const QString& entry : unwrap(reply.arguments().constFirst()).toStringList()) {
        // "<bus name>/<object path>" (Xfce), "<bus name>@/<object path>"
        // (GNOME) or a bus name alone.
        QString service = entry.section(QLatin1Char('/'), 0, 0);
        if (service.endsWith(QLatin1Char('@'))) {
            service.chop(1);
        }
        services << service;
    }
    return services;
}

QHash<QString, QString> TrayHostDesktop::registeredItems(int count) {
    QHash<QString, QString> byTitle;
    waitUntil(
        [&] {
            byTitle.clear();
            const std::optional<QStringList> services = registeredServices();
            if (!services) {
                return false;
            }
            for (const QString& service : *services) {
                // By the Id ("quillmere-cpu"): the Title may say more (the
                // reading, on GNOME).
                const QVariant id = reader->itemProperty(service, QStringLiteral("Id"));
                const QString raw = id.toString().section(QLatin1Char('-'), 1);
                if (const auto module = menuBarModuleFromRawValue(raw.toStdString())) {
                    byTitle.insert(QString::fromUtf8(title(*module).data(),
                                                     static_cast<int>(title(*module).size())),
                                   service);
                } else if (id.isValid()) {
                    byTitle.insert(raw, service);
                }
            }
            return byTitle.size() >= count;
        },
        20000);
    return byTitle;
}

bool TrayHostDesktop::journeysOwn(const QString& name) {
    if (!journeysOwn_.contains(name)) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        call << name;
        const QDBusMessage reply = callWithin(reader->connection(), call, 3000);
        journeysOwn_.insert(
            name, reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                      reply.arguments().constFirst().toUInt() == static_cast<uint>(::getpid()));
    }
    return journeysOwn_.value(name);
}

std::size_t TrayHostDesktop::callsSeen() const {
    return trayCalls->calls().size();
}

std::vector<TrayCalls::Call> TrayHostDesktop::hostCallsSince(std::size_t from,
                                                             const QString& member) {
    const std::vector<TrayCalls::Call> calls = trayCalls->calls();
    std::vector<TrayCalls::Call> host;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].member == member && !journeysOwn(calls[i].sender)) {
            host.push_back(calls[i]);
        }
    }
    return host;
}

int TrayHostDesktop::hostCalls(const QString& member, const QString& text, std::size_t from) {
    const std::vector<TrayCalls::Call> calls = hostCallsSince(from, member);
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
        return text.isEmpty() || call.firstText == text;
    }));
}

std::vector<QRect> TrayHostDesktop::drawnItems(const QImage& screen) const {
    const QRect strip = trayStrip() & screen.rect();
    std::map<QRgb, int> histogram;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            ++histogram[screen.pixel(x, y) & 0xFFFFFF];
        }
    }
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : histogram) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    // Ink is what stands out from the panel: the items' text and drawings,
    // not a focus ring or the soft edges around them.
    const auto lightness = [](QRgb c) {
        return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
    };
    const int panel = lightness(background);
    const auto differs = [&](QRgb c) { return std::abs(lightness(c) - panel) > inkContrast(); };
    // The pixels of ink in each column of the strip.
    std::vector<int> columnInk(static_cast<std::size_t>(std::max(strip.width(), 0)), 0);
    for (int x = strip.left(); x <= strip.right(); ++x) {
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            columnInk[static_cast<std::size_t>(x - strip.left())] +=
                differs(screen.pixel(x, y)) ? 1 : 0;
        }
    }
    const auto inkAt = [&](int x) {
        return x >= strip.left() && x <= strip.right()
                   ? columnInk[static_cast<std::size_t>(x - strip.left())]
                   : 0;
    };
    const int pitch = itemPitch();
    // Ink as wide as several cells is as many items, parted at the column
    // with the least ink near each cell's edge, whatever the items read.
    const auto addItem = [&](std::vector<QRect>& items, const QRect& run) {
        const int cells = pitch > 0 ? std::max(1, (run.width() + pitch / 2) / pitch) : 1;
        int from = run.left();
        for (int cell = 1; cell <= cells; ++cell) {
            int to = run.right();
            if (cell < cells) {
                const int edge = run.left() + run.width() * cell / cells;
                int cut = edge;
                for (int x = edge - pitch / 4; x <= edge + pitch / 4; ++x) {
                    if (x > from && x <= run.right() &&
                        (inkAt(x) < inkAt(cut) ||
                         (inkAt(x) == inkAt(cut) && std::abs(x - edge) < std::abs(cut - edge)))) {
                        cut = x;
                    }
                }
                to = cut - 1;
            }
            // Each part keeps only its own ink, not the bare columns at
            // its ends.
            int left = from;
            int right = to;
            while (left < right && inkAt(left) == 0) {
                ++left;
            }
            while (right > left && inkAt(right) == 0) {
                --right;
            }
            items.emplace_back(left, run.top(), right - left + 1, run.height());
            from = to + 1;
        }
    };
    std::vector<QRect> items;
    int start = -1;
    int lastInk = -100;
    for (int x = strip.left(); x <= strip.right() + itemGap() + 1; ++x) {
        const int ink = inkAt(x);
        if (ink >= 1) {
            if (start < 0) {
                start = x;
            }
            lastInk = x;
        } else if (start >= 0 && x - lastInk > itemGap()) {
            // A wider gap than the host leaves inside an item parts two
            // items; an item split this way (its icon and its figure) is
            // clicked twice and opens the same popover twice, which counts
            // once.
            const QRect item(start, strip.top(), lastInk - start + 1, strip.height());
            int filled = 0;
            for (int ix = item.left(); ix <= item.right(); ++ix) {
                for (int iy = item.top(); iy <= item.bottom(); ++iy) {
                    filled += differs(screen.pixel(ix, iy)) ? 1 : 0;
                }
            }
            // An item is ink on the panel; a filled shape is the host's own
            // (GNOME's screen-sharing indicator).
            if (item.width() >= narrowestItem() && filled < item.width() * item.height() * 6 / 10) {
                addItem(items, item);
            }
            start = -1;
        }
    }
    return items;
}

bool TrayHostDesktop::waitForPopoverPlaced(AppProcess& app, qsizetype logFrom) {
    const QRegularExpression placedAt(popoverPlacedLine());
    const QRegularExpression notPlaced(popoverNotPlacedLine());
    // The place of the app's latest move (the popover may grow as it fills,
    // and move again); X shows it there a moment later.
    std::optional<QPoint> place;
    QString failure;
    const bool placed = waitUntil(
        [&] {
            const QString log = QString::fromUtf8(app.log().mid(logFrom));
            if (const QRegularExpressionMatch refused = notPlaced.match(log);
                !notPlaced.pattern().isEmpty() && refused.hasMatch()) {
                failure = refused.captured(0);
                return true;
            }
            for (const QRegularExpressionMatch& move : placedAt.globalMatch(log)) {
                place = QPoint(move.captured(1).toInt(), move.captured(2).toInt());
            }
            if (!place) {
                return false;
            }
            const std::vector<QRect> windows = shownWindows(app);
            return std::any_of(windows.begin(), windows.end(),
                               [&](const QRect& w) { return w.topLeft() == *place; });
        },
        10000);
    if (!failure.isEmpty() || !placed) {
        ADD_FAILURE() << "the popover was not placed: "
                      << (!failure.isEmpty() ? failure.toStdString()
                          : place ? "X never showed it at " + std::to_string(place->x()) + "," +
                                        std::to_string(place->y())
                                  : std::string("the app never placed it"));
        return false;
    }
    return true;
}

std::vector<QRect> TrayHostDesktop::waitForItemsDrawn(int count, std::size_t callsFrom,
                                                      std::optional<int> read) {
    // The pointer off the panel, so that no item is drawn hovered.
    hover(QPoint(640, 500));
    // Each item the app registered since the mark, by the service it
    // registered (a host calls it by that name), is read once its latest
    // registration has been made: the app registers an item again to mend
    // its place, and the host then takes it anew.
    const auto itemsRead = [&] {
        const std::vector<TrayCalls::Call> calls = trayCalls->calls();
        std::map<QString, std::size_t> registered;
        for (std::size_t i = callsFrom; i < calls.size(); ++i) {
            if (calls[i].member == QLatin1String("RegisterStatusNotifierItem")) {
                registered[calls[i].firstText.section(QLatin1Char('/'), 0, 0)] = i;
            }
        }
        std::map<QString, std::pair<bool, bool>> taken;  // read, and the taking call made
        for (std::size_t i = callsFrom; i < calls.size(); ++i) {
            const auto item = registered.find(calls[i].destination);
            if (item == registered.end() || i < item->second || journeysOwn(calls[i].sender)) {
                continue;
            }
            if (calls[i].member == QLatin1String("GetAll") ||
                calls[i].member == QLatin1String("Get")) {
                taken[item->first].first = true;
            }
            if (itemTakenCall().isEmpty() || calls[i].member == itemTakenCall()) {
                taken[item->first].second = true;
            }
        }
        const auto full = std::count_if(taken.begin(), taken.end(), [](const auto& item) {
            return item.second.first && item.second.second;
        });
        return full >= read.value_or(count);
    };
    // An item draws its first reading in place of "–": in its label, where
    // the host shows one (and makes room for it: the items beside it move),
    // else in its picture, and its tool tip then tells the value, not only
    // its name.
    const auto itemsReading = [&] {
        const QHash<QString, QString> items = registeredItems(0);
        const auto reading = std::count_if(items.begin(), items.end(), [&](const QString& item) {
            const DBusToolTip tip = reader->toolTip(item);
            const QString label =
                reader->itemProperty(item, QStringLiteral("XAyatanaLabel")).toString();
            return label.isEmpty() ? !tip.title.isEmpty() && tip.title != tip.text
                                   : !label.contains(QChar(0x2013));
        });
        return reading >= count;
    };
    std::vector<QRect> last;
    std::vector<QRect> drawn;
    const bool shown = waitUntil(
        [&] {
            if (!itemsRead() || !itemsReading()) {
                return false;
            }
            drawn = drawnItems(screenshot(QStringLiteral("items")));
            const bool agree = drawn.size() >= static_cast<std::size_t>(count) && drawn == last;
            last = drawn;
            return agree;
        },
        15000);
    EXPECT_TRUE(shown) << (itemsRead()
                               ? "the host draws " + std::to_string(drawn.size()) + " items, not " +
                                     std::to_string(count) + " that stand still"
                               : "the host did not read the items");
    return drawn;
}

std::vector<QRect> TrayHostDesktop::shownWindows(AppProcess& app) {
    QProcess run;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", appDisplay());
    if (!appXAuthority().isEmpty()) {
        e.insert("XAUTHORITY", appXAuthority());
    }
    run.setProcessEnvironment(e);
    run.start(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--all"),
               QStringLiteral("--pid"), QString::number(app.pid()), QStringLiteral("--class"),
               QStringLiteral("quillmere"), QStringLiteral("getwindowgeometry"),
               QStringLiteral("--shell"), QStringLiteral("%@")});
    std::vector<QRect> windows;
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished(1000);
        return windows;
    }
    windows = windowGeometries(QString::fromUtf8(run.readAllStandardOutput()));
    // Not the cover a popover on GNOME's Wayland lays over the desktop while
    // it shows: it is no window anybody sees, and lies over the panel too.
    const QRect bar = panel();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [&](const QRect& w) { return w.contains(bar); }),
                  windows.end());
    return windows;
}

QString TrayHostDesktop::firstInstalled(std::initializer_list<const char*> paths) {
    for (const char* candidate : paths) {
        if (fs::exists(candidate)) {
            return QString::fromLatin1(candidate);
        }
    }
    return {};
}

int TrayHostDesktop::countOf(AppProcess& app, const QByteArray& what) {
    return static_cast<int>(app.log().count(what));
}

std::vector<QRect> TrayHostDesktop::settledItems(const QString& step) {
    // The pointer off the panel, so that no item is drawn hovered.
    hover(QPoint(640, 500));
    std::vector<QRect> last;
    for (int look = 0; look < 10; ++look) {
        settle(300);
        std::vector<QRect> now = drawnItems(screenshot(step));
        if (!now.empty() && now == last) {
            break;
        }
        last = std::move(now);
    }
    return last;
}

QStringList TrayHostDesktop::itemsLeftToRight(AppProcess& app, const QString& step) {
    // The pointer off the panel, so that no item is drawn hovered.
    hover(QPoint(640, 500));
    settle(300);
    // A host under load draws a new item a moment after it took it.
    std::vector<QRect> drawn;
    waitUntil(
        [&] {
            drawn = drawnItems(screenshot(step));
            return drawn.size() >= 3;
        },
        10000);
    QStringList names;
    itemPlaces.clear();
    for (const QRect& item : drawn) {
        const QString name = openPopover(app, item.center()).value_or(QString());
        // Closed again before the next, with Escape or, where Escape may not
        // reach it, by activating the item once more. Where Escape reaches
        // it, its close is waited for: taken for lost under load, a late
        // close let the click open the popover again, and the next item's
        // click found that one's open line.
        const int closed = countOf(app, " popover closed");
        const auto closedAgain = [&] { return countOf(app, " popover closed") > closed; };
        if (!name.isEmpty() && escapeReachesThePopover()) {
            // A person presses Escape on a popover they see: it has the
            // keyboard once shown, a moment after it says it opened.
            EXPECT_TRUE(waitUntil(
                [&] {
                    const std::vector<QRect> windows = shownWindows(app);
                    return std::any_of(windows.begin(), windows.end(), [](const QRect& w) {
                        return w.width() > 100 && w.height() > 100;
                    });
                },
                5000))
                << name.toStdString() << "'s popover did not show";
        }
        key(QStringLiteral("Escape"));
        if (!name.isEmpty() && escapeReachesThePopover()) {
            EXPECT_TRUE(waitUntil(closedAgain, 5000))
                << "Escape did not close " << name.toStdString() << "'s popover";
        } else if (!name.isEmpty() && !waitUntil(closedAgain, 1000)) {
            click(item.center(), clicksToOpen());
            waitUntil(closedAgain, 2000);
        }
        if (!name.isEmpty() && (names.isEmpty() || names.constLast() != name)) {
            names << name;
            itemPlaces.insert(name, item);
        }
    }
    std::cout << step.toStdString() << ": " << drawn.size() << " drawn, left to right "
              << names.join(' ').toStdString() << "\n";
    return names;
}

namespace {

// The module of the first "<name> popover open" line of `log`, if any:
// "<date> <time> info cpu popover open: subscribing".
std::optional<QString> popoverOpenedIn(const QByteArray& log) {
    const qsizetype found = log.indexOf(" popover open");
    if (found < 0) {
        return std::nullopt;
    }
    const qsizetype lineStart = log.lastIndexOf('\n', found) + 1;
    const QByteArray head = log.mid(lineStart, found - lineStart);
    return QString::fromUtf8(head.mid(head.lastIndexOf(' ') + 1));
}

}  // namespace

void TrayHostDesktop::popoverIsHeardAsItOpensAndAsTheKeyboardMoves(bool namedAsItOpens) {
    if (const QString lacking = OrcaSpeech::missing(); !lacking.isEmpty()) {
        GTEST_SKIP() << "Orca cannot run here, missing " << lacking.toStdString();
    }
    QProcessEnvironment environment = sessionEnvironment();
    addDesktopVariables(environment);
    environment.insert(QStringLiteral("DISPLAY"), appDisplay());
    environment.insert(QStringLiteral("XAUTHORITY"), appXAuthority());
    OrcaSpeech orca(
        sessionBus->connect(QStringLiteral("acceptance-orca")), environment, home.path() / "orca",
        std::filesystem::path(QUILLMERE_ACCEPTANCE_SCREENSHOTS_DIR) /
            (std::string(
                 ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
             "-orca.log"));
    ASSERT_TRUE(orca.listening()) << orca.said();
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const std::vector<QRect> drawn = waitForItemsDrawn(3);
    ASSERT_FALSE(drawn.empty()) << "no item drawn in the panel";
    const qsizetype saidBefore = orca.utterances().size();
    const std::optional<QString> module = openPopover(*app, drawn.front().center());
    ASSERT_EQ(module, QStringLiteral("cpu")) << app->log().toStdString();
    const std::optional<QRect> popover = popoverBesideThePanel(*app);
    ASSERT_TRUE(popover) << "no popover window shown";
    std::optional<qsizetype> named;
    if (namedAsItOpens) {
        named = orca.waitFor(QRegularExpression(QStringLiteral("^CPU\\b")), saidBefore);
        EXPECT_TRUE(named) << "Orca did not say the popover's name\n" << orca.said(saidBefore);
    }
    EXPECT_TRUE(orca.waitFor(QRegularExpression(QStringLiteral("^Open in Window push button")),
                             named.value_or(saidBefore)))
        << orca.said(saidBefore);
    screenshot(QStringLiteral("opened"));
    // Until the first listing the list is no stop, and Tab has nowhere else
    // to go.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<AccessibleTree::Node> nodes = hostControls->nodes();
            return std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleTree::Node& node) {
                return node.role == QLatin1String("list item") && popover->intersects(node.extents);
            });
        },
        20000))
        << "the popover's list has no rows";
    const qsizetype saidAtTab = orca.utterances().size();
    const qsizetype focusedBefore = orca.focused().size();
    key(QStringLiteral("Tab"));
    const std::optional<qsizetype> stop =
        orca.waitForFocus(QRegularExpression(QStringLiteral(".")), focusedBefore);
    ASSERT_TRUE(stop) << "Tab moved the keyboard nowhere Orca was told of\n"
                      << orca.said(saidAtTab);
    const QString row = orca.focused()[*stop];
    EXPECT_EQ(orca.focusedRoles()[*stop], QStringLiteral("list item"))
        << "Tab reached \"" << row.toStdString() << "\", not a row of the list";
    EXPECT_TRUE(orca.waitFor(QRegularExpression(QRegularExpression::escape(row)), saidAtTab))
        << "Tab reached \"" << row.toStdString() << "\", which Orca did not say\n"
        << orca.said(saidAtTab);
    // Down walks the list: the next row, as Orca is told and says it.
    const qsizetype saidAtDown = orca.utterances().size();
    key(QStringLiteral("Down"));
    const std::optional<qsizetype> below =
        orca.waitForFocus(QRegularExpression(QStringLiteral(".")), *stop + 1);
    ASSERT_TRUE(below) << "Down moved the keyboard nowhere Orca was told of\n"
                       << orca.said(saidAtDown);
    const QString next = orca.focused()[*below];
    EXPECT_EQ(orca.focusedRoles()[*below], QStringLiteral("list item")) << next.toStdString();
    EXPECT_TRUE(orca.waitFor(QRegularExpression(QRegularExpression::escape(next)), saidAtDown))
        << "Down reached \"" << next.toStdString() << "\", which Orca did not say\n"
        << orca.said(saidAtDown);
    std::cout << orca.said(saidBefore) << "\n";
    const QByteArray closed = (*module + QStringLiteral(" popover closed")).toUtf8();
    const int closedBefore = countOf(*app, closed);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, closed) > closedBefore; }, 3000))
        << "Escape left the popover open";
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

std::optional<QString> TrayHostDesktop::openPopover(AppProcess& app, QPoint at) {
    const std::string where = std::to_string(at.x()) + "," + std::to_string(at.y());
    constexpr int tries = 3;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        const qsizetype logFrom = app.log().size();
        const std::size_t callsFrom = callsSeen();
        click(at, clicksToOpen());
        std::optional<QString> opened;
        const auto popoverOpened = [&] {
            opened = popoverOpenedIn(app.log().mid(logFrom));
            return opened.has_value();
        };
        const auto activated = [&] {
            return hostCalls(QStringLiteral("Activate"), {}, callsFrom) > 0;
        };
        // The host's answer: it activates an item, or it does something else
        // with the clicks, which it has done by the end of this wait.
        waitUntil([&] { return popoverOpened() || activated(); }, 8000);
        if (activated()) {
            // The app's answer. A first popover builds its views: slow while
            // the machine is busy.
            if (waitUntil(popoverOpened, 8000)) {
                return opened;
            }
            ADD_FAILURE() << "the host activated the item clicked at " << where
                          << ", and the app opened no popover";
            return std::nullopt;
        }
        if (popoverOpened()) {
            return opened;
        }
        const int menusOpened =
            hostCalls(QStringLiteral("Event"), QStringLiteral("opened"), callsFrom);
        if (menusOpened == 0) {
            std::cout << "the click at " << where
                      << " reached none of the app's items: the host neither activated one "
                         "nor opened its menu\n";
            return std::nullopt;
        }
        if (!mayTakeADoubleClickAsSingleClicks()) {
            std::cout << "the host opened its own menu of the item clicked at " << where
                      << " and did not activate it\n";
            return std::nullopt;
        }
        std::cout << "the host took the double click at " << where
                  << " as single clicks and opened its own menu of the item"
                  << (attempt < tries ? ": it is closed, and the item double-clicked again\n"
                                      : ", each time\n");
        key(QStringLiteral("Escape"));
        waitUntil(
            [&] {
                return hostCalls(QStringLiteral("Event"), QStringLiteral("closed"), callsFrom) >=
                       menusOpened;
            },
            3000);
    }
    return std::nullopt;
}

std::optional<DBusMenuLayoutItem> TrayHostDesktop::menuEntry(const QString& item,
                                                             const QString& label) {
    const std::function<std::optional<DBusMenuLayoutItem>(const DBusMenuLayoutItem&)> search =
        [&](const DBusMenuLayoutItem& entry) -> std::optional<DBusMenuLayoutItem> {
        if (entry.properties.value(QStringLiteral("label")).toString() == label) {
            return entry;
        }
        for (const DBusMenuLayoutItem& child : entry.children) {
            if (auto hit = search(child)) {
                return hit;
            }
        }
        return std::nullopt;
    };
    return search(reader->layout(item));
}

bool TrayHostDesktop::choose(const QString& item, const QString& label) {
    const auto entry = menuEntry(item, label);
    if (!entry) {
        return false;
    }
    const QDBusVariant none(QVariant(0));
    return reader
               ->callMenu(item, QStringLiteral("Event"),
                          {entry->id, QStringLiteral("clicked"), QVariant::fromValue(none), 0u})
               .type() == QDBusMessage::ReplyMessage;
}

// --- The journeys ---

namespace {

// The items' order from left to right, of those the machine has, by the
// names their popovers go by in the log.
const QStringList canonicalOrder = {QStringLiteral("cpu"), QStringLiteral("memory"),
                                    QStringLiteral("network"), QStringLiteral("battery"),
                                    QStringLiteral("sensors")};

// Where the host's copy of the menu differs from the menu the app serves,
// once every signal and call in flight has arrived.
QStringList staleLines(testing::HostMenuClient& menu, testing::TestHost& reader,
                       const QString& service) {
    settle(300);
    waitUntil([&] { return menu.idle(); }, 5000);
    return testing::menuDifferences(menu.copy(), reader.layout(service));
}

// The label the host shows for the entry the app now labels `label`.
QString shownFor(testing::HostMenuClient& menu, testing::TestHost& reader, const QString& service,
                 const QString& label) {
    settle(300);
    waitUntil([&] { return menu.idle(); }, 5000);
    std::optional<int> id;
    std::function<void(const DBusMenuLayoutItem&)> find = [&](const DBusMenuLayoutItem& e) {
        if (e.properties.value(QStringLiteral("label")).toString() == label) {
            id = e.id;
        }
        for (const DBusMenuLayoutItem& child : e.children) {
            find(child);
        }
    };
    find(reader.layout(service));
    QString shown;
    std::function<void(const DBusMenuLayoutItem&)> read = [&](const DBusMenuLayoutItem& e) {
        if (id && e.id == *id) {
            shown = e.properties.value(QStringLiteral("label")).toString();
        }
        for (const DBusMenuLayoutItem& child : e.children) {
            read(child);
        }
    };
    read(menu.copy());
    return shown;
}

// The app's lines about the tray and its saved list: why an item stands
// where it does, for a journey that finds it elsewhere.
std::string trayLines(const QByteArray& log) {
    std::string lines;
    for (const QByteArray& line : log.split('\n')) {
        if (line.contains("tray") || line.contains("saved list") || line.contains("xfconfd")) {
            lines += line.toStdString() + '\n';
        }
    }
    return lines;
}

QStringList inCanonicalOrder(QStringList names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const auto rank = [](const QString& n) {
            const qsizetype i = canonicalOrder.indexOf(n);
            return i < 0 ? canonicalOrder.size() : i;
        };
        return rank(a) < rank(b);
    });
    return names;
}

}  // namespace

void TrayHostDesktop::itemsKeepTheirOrder() {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    auto items = registeredItems(3);
    ASSERT_TRUE(items.contains(QStringLiteral("CPU")) && items.contains(QStringLiteral("Memory")) &&
                items.contains(QStringLiteral("Network")))
        << QStringList(items.keys()).join(' ').toStdString();
    const std::size_t drawnAtLaunch = waitForItemsDrawn(3).size();

    const QStringList atLaunch = itemsLeftToRight(*app, QStringLiteral("at-launch"));
    for (const char* module : {"cpu", "memory", "network"}) {
        EXPECT_TRUE(atLaunch.contains(QLatin1String(module)))
            << module << " not found in the tray: " << atLaunch.join(' ').toStdString();
    }
    EXPECT_EQ(atLaunch.join(' ').toStdString(), inCanonicalOrder(atLaunch).join(' ').toStdString())
        << "at launch, left to right; the app said:\n"
        << trayLines(app->log());

    // Memory off and on again from the quick menu.
    ASSERT_TRUE(choose(items.value(QStringLiteral("CPU")), QStringLiteral("Memory")));
    EXPECT_TRUE(
        waitUntil([&] { return !registeredItems(0).contains(QStringLiteral("Memory")); }, 10000));
    // The host no longer draws it.
    hover(QPoint(640, 500));
    EXPECT_TRUE(waitUntil(
        [&] { return drawnItems(screenshot(QStringLiteral("memory-off"))).size() < drawnAtLaunch; },
        10000));
    const std::size_t callsFrom = callsSeen();
    ASSERT_TRUE(choose(items.value(QStringLiteral("CPU")), QStringLiteral("Memory")));
    EXPECT_TRUE(registeredItems(3).contains(QStringLiteral("Memory")));
    waitForItemsDrawn(3, callsFrom, 1);
    const QStringList afterwards = itemsLeftToRight(*app, QStringLiteral("memory-off-and-on"));
    for (const char* module : {"cpu", "memory", "network"}) {
        EXPECT_TRUE(afterwards.contains(QLatin1String(module)))
            << module << " not found in the tray: " << afterwards.join(' ').toStdString();
    }
    EXPECT_EQ(afterwards.join(' ').toStdString(),
              inCanonicalOrder(afterwards).join(' ').toStdString())
        << "after Memory off and on; the app said:\n"
        << trayLines(app->log());

    // The quit comes the moment an item has announced a change (its pause),
    // before a tray that reads a little later has read it.
    const QString cpu = registeredItems(3).value(QStringLiteral("CPU"));
    reader->listen(cpu);
    const auto heard = reader->signalsHeard().size();
    ASSERT_TRUE(choose(cpu, QStringLiteral("Pause Sampling")));
    EXPECT_TRUE(waitUntil([&] { return reader->signalsHeard().size() > heard; }, 5000))
        << "the CPU item announced no change";
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

void TrayHostDesktop::quickMenuStaysInStep() {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const auto items = registeredItems(3);
    const QString cpu = items.value(QStringLiteral("CPU"));
    ASSERT_FALSE(cpu.isEmpty()) << QStringList(items.keys()).join(' ').toStdString();
    waitForItemsDrawn(3);
    testing::HostMenuClient menu(sessionBus->connect(QStringLiteral("host-menu")), cpu,
                                 menuRules());
    ASSERT_TRUE(menu.load()) << "the host could not read the menu";
    {
        const QStringList stale = staleLines(menu, *reader, cpu);
        EXPECT_TRUE(stale.isEmpty()) << "at launch"
                                     << ":\n"
                                     << stale.join('\n').toStdString();
    }

    // Paused: the entry now says Resume Sampling, and so does the host.
    ASSERT_TRUE(choose(cpu, QStringLiteral("Pause Sampling")));
    ASSERT_TRUE(waitUntil(
        [&] { return menuEntry(cpu, QStringLiteral("Resume Sampling")).has_value(); }, 5000));
    EXPECT_EQ(shownFor(menu, *reader, cpu, QStringLiteral("Resume Sampling")).toStdString(),
              "Resume Sampling");
    {
        const QStringList stale = staleLines(menu, *reader, cpu);
        EXPECT_TRUE(stale.isEmpty()) << "after Pause Sampling"
                                     << ":\n"
                                     << stale.join('\n').toStdString();
    }
    // The host's own menu, for the eye.
    const QImage strip = screenshot(QStringLiteral("items"));
    const std::vector<QRect> drawn = drawnItems(strip);
    if (!drawn.empty()) {
        openHostMenu(drawn.front().center());
        settle(800);
        screenshot(QStringLiteral("host-menu-after-pause"));
        key(QStringLiteral("Escape"));
    }

    // Another style for CPU: the host ticks the new one only.
    const auto styles = menuEntry(cpu, QStringLiteral("CPU Style"));
    ASSERT_TRUE(styles && styles->children.size() >= 2);
    QString unchosen;
    for (const auto& style : styles->children) {
        if (style.properties.value(QStringLiteral("toggle-state")).toInt() != 1 &&
            !style.properties.value(QStringLiteral("label")).toString().isEmpty()) {
            unchosen = style.properties.value(QStringLiteral("label")).toString();
        }
    }
    ASSERT_FALSE(unchosen.isEmpty());
    ASSERT_TRUE(choose(cpu, unchosen));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto entry = menuEntry(cpu, unchosen);
            return entry && entry->properties.value(QStringLiteral("toggle-state")).toInt() == 1;
        },
        5000));
    {
        const QStringList stale = staleLines(menu, *reader, cpu);
        EXPECT_TRUE(stale.isEmpty()) << "after choosing " << unchosen.toStdString() << ":\n"
                                     << stale.join('\n').toStdString();
    }

    // Memory off: its entry loses its check on the host too.
    ASSERT_TRUE(choose(cpu, QStringLiteral("Memory")));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto entry = menuEntry(cpu, QStringLiteral("Memory"));
            return entry && entry->properties.value(QStringLiteral("toggle-state")).toInt() == 0;
        },
        5000));
    {
        const QStringList stale = staleLines(menu, *reader, cpu);
        EXPECT_TRUE(stale.isEmpty()) << "after turning Memory off"
                                     << ":\n"
                                     << stale.join('\n').toStdString();
    }

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

std::optional<QRect> TrayHostDesktop::popoverBesideThePanel(AppProcess& app) {
    const QRect bar = panel();
    std::optional<QRect> popover;
    waitUntil(
        [&] {
            const std::vector<QRect> windows = shownWindows(app);
            const auto found = std::find_if(windows.begin(), windows.end(), [](const QRect& w) {
                return w.width() > 100 && w.height() > 100;
            });
            const std::optional<QRect> last = popover;
            popover = found != windows.end() ? std::optional<QRect>(*found) : std::nullopt;
            if (!hostMovesThePopover()) {
                return popover.has_value();
            }
            if (!popover || popover != last) {
                return false;
            }
            const int away =
                bar.top() == 0 ? popover->top() - bar.bottom() : bar.top() - popover->bottom();
            return !popover->intersects(bar) && away <= 12;
        },
        5000);
    return popover;
}

bool TrayHostDesktop::popoverStaysAt(AppProcess& app, const QRect& first) {
    if (hostMovesThePopover()) {
        return true;
    }
    const std::vector<QRect> windows = shownWindows(app);
    return std::find(windows.begin(), windows.end(), first) != windows.end();
}

void TrayHostDesktop::escapeClosesThePopover() {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const std::vector<QRect> drawn = waitForItemsDrawn(3);
    ASSERT_FALSE(drawn.empty()) << "no item drawn in the tray";

    // The first item's popover, opened as a person does on this host.
    const qsizetype logFrom = app->log().size();
    ASSERT_TRUE(openPopover(*app, drawn.front().center())) << app->log().toStdString();
    // Beside the panel as it first shows: below a top one, above a bottom
    // one, within a few pixels of its edge; and there it stays.
    const std::optional<QRect> popover = popoverBesideThePanel(*app);
    EXPECT_TRUE(waitForPopoverPlaced(*app, logFrom)) << app->log().toStdString();
    screenshot(QStringLiteral("popover-open"));
    ASSERT_TRUE(popover) << "no popover window shown";
    EXPECT_TRUE(popoverStaysAt(*app, *popover)) << "the popover moved or grew once shown";
    const QRect bar = panel();
    std::cout << "popover at " << popover->x() << "," << popover->y() << " " << popover->width()
              << "x" << popover->height() << "\n";
    EXPECT_FALSE(popover->intersects(bar))
        << "the popover (top " << popover->top() << ", bottom " << popover->bottom()
        << ") covers the panel (" << bar.top() << " to " << bar.bottom() << ")";
    const int away = bar.top() == 0 ? popover->top() - bar.bottom() : bar.top() - popover->bottom();
    EXPECT_LE(away, 12) << "the popover opens away from the panel";
    const int closed = countOf(*app, " popover closed");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, " popover closed") > closed; }, 3000))
        << "Escape did not close the popover";
    screenshot(QStringLiteral("after-escape"));

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

std::vector<QRect> TrayHostDesktop::appItems(const QImage& bare, const QImage& items,
                                             int count) const {
    // Mostly the same pixels: a clock whose minute turned is still the
    // clock, an item drawn where a plugin stood before is not the plugin.
    const auto samePixels = [&](const QRect& run) {
        int differing = 0;
        for (int y = run.top(); y <= run.bottom(); ++y) {
            for (int x = run.left(); x <= run.right(); ++x) {
                differing += std::abs(qGray(bare.pixel(x, y)) - qGray(items.pixel(x, y))) > 40;
            }
        }
        return differing * 4 < run.width() * run.height();
    };
    const std::vector<QRect> hosts = drawnItems(bare);
    std::vector<QRect> found;
    for (const QRect& run : drawnItems(items)) {
        const bool hostsOwn = std::any_of(hosts.begin(), hosts.end(), [&](const QRect& own) {
            return std::abs(own.center().x() - run.center().x()) <= 3 &&
                   std::abs(own.width() - run.width()) <= 6 && samePixels(run);
        });
        if (!hostsOwn) {
            found.push_back(run);
        }
    }
    if (found.size() > static_cast<std::size_t>(count)) {
        found.erase(found.begin(), found.end() - count);
    }
    return found;
}

std::vector<QRect> TrayHostDesktop::launchAmongThePanelsOwn(std::unique_ptr<AppProcess>& app) {
    // The panel as it stands before the app comes, once it has painted all
    // of itself and two looks a moment apart agree.
    hover(QPoint(640, 400));
    QImage bare;
    const QRect bar = panel();
    // What each look found, for a journey that waits in vain.
    int looks = 0;
    int unread = 0;
    int unpainted = 0;
    const bool painted = waitUntil(
        [&] {
            settle(300);
            ++looks;
            const QImage before = bare;
            bare = screenshot(QStringLiteral("bare"));
            if (bare.isNull()) {
                ++unread;
                return false;
            }
            // A stretch the panel has not painted yet is black.
            int black = 0;
            for (int x = bar.left(); x <= bar.right(); ++x) {
                black = (bare.pixel(x, bar.center().y()) & 0xffffff) == 0 ? black + 1 : 0;
                if (black >= 40) {
                    ++unpainted;
                    return false;
                }
            }
            return !before.isNull() && before.copy(bar) == bare.copy(bar);
        },
        // A busy machine's Plasma paints its panel's applets one by one for
        // tens of seconds: the panel is part of the desktop coming up.
        hostStartsWithin);
    EXPECT_TRUE(painted) << "the desktop did not come up: its panel was still being painted "
                         << hostStartsWithin / 1000 << " s after it took its tray (" << looks
                         << " looks: " << unread << " screenshots failed, " << unpainted
                         << " with a stretch unpainted, the others unlike the look before)";
    if (!painted) {
        return {};
    }
    app = launch();
    EXPECT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const auto registered = registeredItems(3);
    EXPECT_TRUE(registered.contains(QStringLiteral("CPU")));
    // A host under load draws a new item a moment after it took it.
    const auto count = static_cast<std::size_t>(registered.size());
    std::vector<QRect> drawn;
    waitUntil(
        [&] {
            settle(300);
            drawn = appItems(bare, screenshot(QStringLiteral("items")), static_cast<int>(count));
            return drawn.size() == count;
        },
        10000);
    EXPECT_EQ(drawn.size(), count) << "the items are not drawn";
    return drawn.size() == count && count > 0 ? drawn : std::vector<QRect>{};
}

void TrayHostDesktop::popoversOpenAtTheClickedItem() {
    std::unique_ptr<AppProcess> app;
    const std::vector<QRect> drawn = launchAmongThePanelsOwn(app);
    ASSERT_FALSE(drawn.empty());
    const QRect bar = panel();
    const bool topPanel = bar.top() == 0;
    QStringList opened;
    for (const QRect& item : drawn) {
        const qsizetype logFrom = app->log().size();
        watchWindowPlaces();
        const std::optional<QString> module = openPopover(*app, item.center());
        ASSERT_TRUE(module) << app->log().toStdString();
        const std::optional<QRect> popover = popoverBesideThePanel(*app);
        EXPECT_TRUE(waitForPopoverPlaced(*app, logFrom)) << app->log().toStdString();
        // Where the host moves it, it is seen nowhere but at its place: not
        // where the host put it first, nor anywhere on its way.
        if (popover) {
            for (const QRect& seen : windowPlacesSinceMapped()) {
                std::cout << module->toStdString() << "'s popover seen at " << seen.x() << ","
                          << seen.y() << "\n";
                EXPECT_EQ(seen.topLeft(), popover->topLeft())
                    << module->toStdString() << "'s popover was seen at " << seen.x() << ","
                    << seen.y() << " before it stood at " << popover->x() << "," << popover->y();
            }
        }
        screenshot(*module + QStringLiteral("-open"));
        ASSERT_TRUE(popover) << "no popover window shown for " << module->toStdString() << "\n"
                             << app->log().toStdString();
        EXPECT_TRUE(popoverStaysAt(*app, *popover))
            << module->toStdString() << "'s popover moved or grew once shown";
        std::cout << module->toStdString() << " at " << item.x() << "," << item.y() << " "
                  << item.width() << "x" << item.height() << ", popover at " << popover->x() << ","
                  << popover->y() << " " << popover->width() << "x" << popover->height() << "\n";
        // Beside the panel's edge, below a top panel and above a bottom one.
        EXPECT_FALSE(popover->intersects(bar))
            << module->toStdString() << "'s popover (top " << popover->top() << ", bottom "
            << popover->bottom() << ") covers the panel (" << bar.top() << " to " << bar.bottom()
            << ")";
        const int away = topPanel ? popover->top() - bar.bottom() : bar.top() - popover->bottom();
        EXPECT_LE(away, 12) << module->toStdString() << "'s popover opens away from the panel";
        // Over the item clicked.
        EXPECT_TRUE(popover->left() <= item.center().x() && item.center().x() <= popover->right())
            << module->toStdString() << "'s popover (" << popover->left() << " to "
            << popover->right() << ") opens away from the item at " << item.center().x();

        const int closed = countOf(*app, " popover closed");
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return countOf(*app, " popover closed") > closed; }, 3000))
            << "Escape did not close " << module->toStdString() << "'s popover";
        opened << *module;
        if (opened.contains(QStringLiteral("cpu")) && opened.contains(QStringLiteral("memory"))) {
            break;
        }
    }
    EXPECT_TRUE(opened.contains(QStringLiteral("cpu")) && opened.contains(QStringLiteral("memory")))
        << opened.join(' ').toStdString();

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

void TrayHostDesktop::hostMenuPausesSampling() {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const auto items = registeredItems(3);
    const QString cpu = items.value(QStringLiteral("CPU"));
    ASSERT_FALSE(cpu.isEmpty()) << QStringList(items.keys()).join(' ').toStdString();
    const std::vector<QRect> drawn = waitForItemsDrawn(3);
    ASSERT_FALSE(drawn.empty()) << "no item drawn in the tray";

    // Every item's menu starts with Pause Sampling: the first item's will do.
    openHostMenu(drawn.front().center());
    const std::optional<QPoint> entry = firstHostMenuEntry(QStringLiteral("Pause Sampling"));
    screenshot(QStringLiteral("host-menu"));
    ASSERT_TRUE(entry) << "the host opened no menu with Pause Sampling";
    std::cout << "Pause Sampling in the host's menu at " << entry->x() << "," << entry->y() << "\n";
    click(*entry);
    EXPECT_TRUE(app->waitForLog("Menu bar sampling paused", 5000)) << app->log().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return menuEntry(cpu, QStringLiteral("Resume Sampling")).has_value(); }, 5000))
        << "the app's menu does not offer Resume Sampling";

    // The host's menu, opened again, offers Resume Sampling. The items have
    // moved: paused, they show no figures.
    const std::vector<QRect> paused = settledItems(QStringLiteral("after-pause"));
    ASSERT_FALSE(paused.empty()) << "no item drawn in the tray once paused";
    openHostMenu(paused.front().center());
    EXPECT_TRUE(firstHostMenuEntry(QStringLiteral("Resume Sampling")))
        << "the host's menu does not offer Resume Sampling";
    screenshot(QStringLiteral("host-menu-after-pause"));
    key(QStringLiteral("Escape"));

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// --- Xfce ---

QString XfceDesktop::hostProgram() const {
    return QStringLiteral("xfce4-panel");
}

int XfceDesktop::itemPitch() const {
    // Another host run in this desktop (MATE's, LXQt's...) lays its items
    // out its own way; the panels as Xfce ships them hold the clock and
    // the pager in the strip too, and leave room between the items.
    if (hostProgram() != XfceDesktop::hostProgram() || defaultLayout) {
        return 0;
    }
    return iconSize > 0 ? iconSize : 22;
}

bool XfceDesktop::escapeReachesThePopover() const {
    // Plasma's and Sway's desktops, run on this one's tools, keep their
    // popovers their own way.
    const QString program = hostProgram();
    return program == XfceDesktop::hostProgram() || program == QLatin1String("mate-panel") ||
           program == QLatin1String("lxqt-panel");
}

QString XfceDesktop::onDisplay(const QString& program, const QStringList& arguments, int withinMs) {
    QProcess run;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", screenDisplay());
    run.setProcessEnvironment(e);
    run.start(program, arguments);
    if (!run.waitForFinished(withinMs)) {
        run.kill();
        run.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

bool XfceDesktop::startLxqtPanel() {
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("lxqt-panel"), QStringList{}, e, home.path() / "host-panel.log"));
    QDBusConnection bus = sessionBus->connect(QStringLiteral("lxqt-names"));
    if (!testing::waitUntil(
            [&] {
                return bus.interface()
                    ->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))
                    .value();
            },
            hostStartsWithin)) {
        ADD_FAILURE() << "lxqt-panel took no StatusNotifier watcher";
        return false;
    }
    return true;
}

QString XfceDesktop::xdotool(const QStringList& arguments) {
    return onDisplay(QStringLiteral("xdotool"), arguments);
}

QString XfceDesktop::shownWindowNamed(const QString& name) {
    // xdotool's --sync waits for the window itself: a busy machine maps a
    // new program's window many seconds after it started.
    return onDisplay(
               QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"), QLatin1Char('^') + name + QLatin1Char('$')},
               hostStartsWithin)
        .section(QLatin1Char('\n'), 0, 0);
}

bool XfceDesktop::startHost() {
    if (display.display().empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    // One panel along the top with the notification area, which also
    // watches StatusNotifier items; xfconfd serves it this configuration.
    const fs::path channels = home.path() / "config/xfce4/xfconf/xfce-perchannel-xml";
    fs::create_directories(channels);
    if (defaultLayout) {
        // Xfce's own default: a top panel with the applications menu, the
        // task list, the pager, the tray, the clock and the actions, and a
        // dock along the bottom.
        const fs::path shipped = "/etc/xdg/xfce4/panel/default.xml";
        std::ifstream in(shipped);
        if (!in) {
            ADD_FAILURE() << shipped << " is missing (package xfce4-panel)";
            return false;
        }
        // Its clock reads a word in place of the time: a minute turning
        // between two looks at the panel would pass for a new item.
        std::stringstream read;
        read << in.rdbuf();
        std::string layout = read.str();
        const std::string clock = R"(value="clock"/>)";
        const std::size_t at = layout.find(clock);
        if (at == std::string::npos) {
            ADD_FAILURE() << shipped << " has no clock plugin";
            return false;
        }
        layout.replace(at, clock.size(), R"(value="clock">
      <property name="mode" type="uint" value="2"/>
      <property name="digital-layout" type="uint" value="3"/>
      <property name="digital-time-format" type="string" value="Clock"/>
    </property>)");
        std::ofstream(channels / "xfce4-panel.xml") << layout;
    }
    std::string configuration = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="@POSITION@"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>@STRUTS@
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">@KNOWN@</property>
  </property>
</channel>
)";
    // At the middle of the screen's top edge (p=6) or of its bottom edge (p=8).
    configuration.replace(configuration.find("@POSITION@"), 10,
                          bottomPanel ? "p=8;x=640;y=784" : "p=6;x=640;y=16");
    configuration.replace(
        configuration.find("@STRUTS@"), 8,
        reservesNoSpace ? "\n      <property name=\"disable-struts\" type=\"bool\" value=\"true\"/>"
                        : "");
    std::string known;
    if (!savedKnownItems.isEmpty()) {
        known = "\n      <property name=\"known-items\" type=\"array\">\n";
        for (const QString& id : savedKnownItems) {
            known += "        <value type=\"string\" value=\"" + id.toStdString() + "\"/>\n";
        }
        known += "      </property>\n    ";
    }
    if (iconSize > 0) {
        known += "\n      <property name=\"icon-size\" type=\"int\" value=\"" +
                 std::to_string(iconSize) + "\"/>\n    ";
    }
    configuration.replace(configuration.find("@KNOWN@"), 7, known);
    if (!defaultLayout) {
        std::ofstream(channels / "xfce4-panel.xml") << configuration;
    }
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    QString xfconfd;
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd",
          "/usr/lib/aarch64-linux-gnu/xfce4/xfconf/xfconfd", "/usr/lib/xfce4/xfconf/xfconfd"}) {
        if (fs::exists(candidate)) {
            xfconfd = QString::fromLatin1(candidate);
        }
    }
    if (xfconfd.isEmpty()) {
        ADD_FAILURE() << "xfconfd is not installed (package xfconf)";
        return false;
    }
    QDBusConnection bus = sessionBus->connect(QStringLiteral("xfce-names"));
    hostProcesses.push_back(
        std::make_unique<HostProcess>(xfconfd, QStringList{}, e, home.path() / "host-xfconfd.log"));
    if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.xfce.Xfconf")); },
                   hostStartsWithin)) {
        ADD_FAILURE() << "xfconfd did not take its name";
        return false;
    }
    // Xfce's window manager: it keeps the panel's strut out of the work area
    // (_NET_WORKAREA), which is what tells the app where the panel ends.
    if (QStandardPaths::findExecutable(QStringLiteral("xfwm4")).isEmpty()) {
        ADD_FAILURE() << "xfwm4 is not installed (package xfwm4)";
        return false;
    }
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("xfwm4"), QStringList{QStringLiteral("--compositor=off")}, e,
        home.path() / "host-xfwm4.log"));
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("xfce4-panel"), QStringList{QStringLiteral("--disable-wm-check")}, e,
        home.path() / "host-panel.log"));
    if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.kde.StatusNotifierWatcher")); },
                   hostStartsWithin)) {
        ADD_FAILURE() << "xfce4-panel took no StatusNotifier watcher";
        return false;
    }
    return true;
}

QStringList XfceDesktop::knownItems() {
    QProcess run;
    QProcessEnvironment e = sessionEnvironment();
    run.setProcessEnvironment(e);
    run.start(QStringLiteral("xfconf-query"),
              {QStringLiteral("-c"), QStringLiteral("xfce4-panel"), QStringLiteral("-p"),
               QStringLiteral("/plugins/plugin-1/known-items")});
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished(1000);
        return {};
    }
    // "Value is an array with N items:", a blank line, then one per line.
    QStringList items;
    const QStringList lines =
        QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].trimmed().isEmpty()) {
            items << lines[i].trimmed();
        }
    }
    return items;
}

void XfceDesktop::aClickOutsideReachesWhatItAimedAt(QPoint menuButton) {
    std::unique_ptr<AppProcess> app;
    const std::vector<QRect> drawn = launchAmongThePanelsOwn(app);
    ASSERT_GE(drawn.size(), 2U);
    const auto closedLines = [&](const QString& module) {
        return countOf(*app, (module + QStringLiteral(" popover closed")).toUtf8());
    };
    const auto openLines = [&](const QString& module) {
        return countOf(*app, (module + QStringLiteral(" popover open")).toUtf8());
    };
    const auto popoversShown = [&] {
        const std::vector<QRect> windows = shownWindows(*app);
        return std::count_if(windows.begin(), windows.end(),
                             [](const QRect& w) { return w.width() > 100 && w.height() > 100; });
    };

    // The next item: one click, and its popover opens in place of the first.
    const std::optional<QString> first = openPopover(*app, drawn[0].center());
    ASSERT_TRUE(first) << app->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return popoversShown() == 1; }, 5000));
    const std::optional<QString> next = openPopover(*app, drawn[1].center());
    ASSERT_TRUE(next) << "one click on the next item did not open its popover\n"
                      << app->log().toStdString();
    ASSERT_NE(*next, *first);
    EXPECT_TRUE(waitUntil([&] { return closedLines(*first) == 1; }, 3000))
        << first->toStdString() << "'s popover stayed open beside " << next->toStdString() << "'s";
    // And it stays open, alone.
    settle(1500);
    screenshot(QStringLiteral("next-item"));
    EXPECT_EQ(closedLines(*next), 0) << next->toStdString() << "'s popover closed by itself";
    EXPECT_EQ(popoversShown(), 1);

    // The desktop: the popover closes.
    hover(QPoint(640, 450));
    settle(300);
    click(QPoint(640, 450));
    EXPECT_TRUE(waitUntil([&] { return closedLines(*next) == 1; }, 3000))
        << "a click on the desktop left " << next->toStdString() << "'s popover open";

    // The item itself: the click that closes the popover does not open it
    // again.
    ASSERT_TRUE(openPopover(*app, drawn[1].center()));
    // A person clicks on a popover they see.
    ASSERT_TRUE(waitUntil([&] { return popoversShown() == 1; }, 5000));
    const int opened = openLines(*next);
    click(drawn[1].center());
    EXPECT_TRUE(waitUntil([&] { return closedLines(*next) == 2; }, 3000))
        << "a click on its item left " << next->toStdString() << "'s popover open";
    settle(1500);
    EXPECT_EQ(openLines(*next), opened) << "the click on its item opened the popover again";
    EXPECT_EQ(popoversShown(), 0);

    // The panel's menu button: its menu opens, and the popover closes.
    ASSERT_TRUE(openPopover(*app, drawn[0].center()));
    ASSERT_TRUE(waitUntil([&] { return popoversShown() == 1; }, 5000));
    ASSERT_FALSE(shownPopupMenu()) << "a menu was open before the click";
    click(menuButton);
    EXPECT_TRUE(waitUntil([&] { return shownPopupMenu().has_value(); }, 5000))
        << "one click on the panel's menu button did not open its menu";
    EXPECT_TRUE(waitUntil([&] { return closedLines(*first) == 2; }, 3000))
        << "the panel's menu opened beside " << first->toStdString() << "'s popover";
    screenshot(QStringLiteral("panel-menu"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !shownPopupMenu().has_value(); }, 5000));

    // Escape.
    ASSERT_TRUE(openPopover(*app, drawn[0].center()));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return closedLines(*first) == 3; }, 3000))
        << "Escape did not close the popover";

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

void XfceDesktop::startWindowManager(const QStringList& windowManager) {
    if (!windowManager.isEmpty()) {
        if (QStandardPaths::findExecutable(windowManager.first()).isEmpty()) {
            GTEST_SKIP() << windowManager.first().toStdString()
                         << " is not installed (scripts/install-deps --for-tests)";
        }
        QProcessEnvironment e = sessionEnvironment();
        addDesktopVariables(e);
        e.insert("DISPLAY", appDisplay());
        hostProcesses.push_back(std::make_unique<HostProcess>(
            windowManager.first(), windowManager.mid(1), e, home.path() / "host-wm.log"));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return onDisplay(QStringLiteral("xprop"),
                             {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"));
        },
        10000))
        << "no window manager runs";
}

void XfceDesktop::aClickInAnotherWindowFocusesIt(const QStringList& windowManager) {
    startWindowManager(windowManager);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    // Two windows of another program, below the popovers' reach: xev, which
    // writes the keys it gets to a file of the journey's.
    struct Window {
        QString name;
        fs::path keys;
        QString id;
        QPoint middle;
    };
    std::vector<Window> windows;
    for (const char* side : {"left", "right"}) {
        const QString name = QStringLiteral("quillmere-journey-%1").arg(QLatin1String(side));
        const fs::path keys = home.path() / ("xev-" + std::string(side) + ".log");
        const QString geometry = QStringLiteral("300x150+%1+560").arg(windows.empty() ? 60 : 420);
        hostProcesses.push_back(std::make_unique<HostProcess>(
            QStringLiteral("xev"),
            QStringList{QStringLiteral("-name"), name, QStringLiteral("-geometry"), geometry}, e,
            keys));
        const QString id = shownWindowNamed(name);
        ASSERT_FALSE(id.isEmpty())
            << name.toStdString() << " did not show within " << hostStartsWithin / 1000 << " s";
        const std::vector<QRect> placed = windowGeometries(
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
        ASSERT_EQ(placed.size(), 1U);
        windows.push_back({name, keys, id, placed.front().center()});
    }
    const auto active = [&] { return xdotool({QStringLiteral("getactivewindow")}); };
    const auto typedInto = [](const Window& window) {
        std::ifstream in(window.keys);
        std::stringstream read;
        read << in.rdbuf();
        return read.str().find("keysym 0x71, q") != std::string::npos;
    };

    std::unique_ptr<AppProcess> app;
    const std::vector<QRect> drawn = launchAmongThePanelsOwn(app);
    ASSERT_FALSE(drawn.empty());
    // No popover open: a click gives the left window the keyboard.
    click(windows[0].middle);
    ASSERT_TRUE(waitUntil([&] { return active() == windows[0].id; }, 5000))
        << "the window manager did not focus the window clicked with no popover open";

    const std::optional<QString> module = openPopover(*app, drawn[0].center());
    ASSERT_TRUE(module) << app->log().toStdString();
    std::optional<QRect> popover = popoverBesideThePanel(*app);
    ASSERT_TRUE(popover);
    ASSERT_FALSE(popover->contains(windows[1].middle)) << "the popover covers the right window";
    const QByteArray closed = (*module + QStringLiteral(" popover closed")).toUtf8();
    const int closedBefore = countOf(*app, closed);
    // One click in the right window, then a key.
    click(windows[1].middle);
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, closed) > closedBefore; }, 3000))
        << "the click in another window left the popover open";
    EXPECT_TRUE(waitUntil([&] { return active() == windows[1].id; }, 5000))
        << "the window manager did not hear the click that closed the popover: the active "
           "window is "
        << active().toStdString() << ", not the one clicked (" << windows[1].id.toStdString()
        << ")";
    key(QStringLiteral("q"));
    EXPECT_TRUE(waitUntil([&] { return typedInto(windows[1]); }, 5000))
        << "the key typed after the click did not reach the window clicked";
    EXPECT_FALSE(typedInto(windows[0])) << "the key went to the window focused before";

    // The popover's own controls still have their clicks, also after a press
    // on one let go over another window: Open in Window, at the popover's
    // bottom right, opens the window.
    ASSERT_TRUE(openPopover(*app, drawn[0].center()));
    popover = popoverBesideThePanel(*app);
    ASSERT_TRUE(popover);
    const QPoint openInWindow(popover->right() - 50, popover->bottom() - 28);
    xdotool({QStringLiteral("mousemove"), QString::number(openInWindow.x()),
             QString::number(openInWindow.y()), QStringLiteral("mousedown"), QStringLiteral("1")});
    xdotool({QStringLiteral("mousemove"), QString::number(windows[1].middle.x()),
             QString::number(windows[1].middle.y()), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    hover(openInWindow);
    const int closedBeforeOpening = countOf(*app, closed);
    click(openInWindow);
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, "Window opened") == 1; }, 5000))
        << "one click on Open in Window did not open the window\n"
        << app->log().toStdString();
    // The popover closes as the window opens, and lets the window have the
    // keyboard: Ctrl+W typed next closes the window.
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, closed) > closedBeforeOpening; }, 3000))
        << "the popover stays open over the window it opened";
    const QString appPid = QString::number(app->pid());
    EXPECT_TRUE(waitUntil(
        [&] {
            return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")})
                       .trimmed() == appPid;
        },
        5000))
        << "the window opened is not the active window: "
        << xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
               .toStdString();
    key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, "Window closed") == 1; }, 5000))
        << "Ctrl+W typed after Open in Window did not reach the window\n"
        << app->log().toStdString();

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

void XfceDesktop::aWindowRaisedFromOutsideTakesTheKeyboard(const QStringList& windowManager) {
    startWindowManager(windowManager);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    // Another program's window, for Alt+Tab to move to.
    const QString otherName = QStringLiteral("quillmere-journey-other");
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("xev"),
        QStringList{QStringLiteral("-name"), otherName, QStringLiteral("-geometry"),
                    QStringLiteral("300x150+60+560")},
        e, home.path() / "xev-other.log"));
    const QString other = shownWindowNamed(otherName);
    ASSERT_FALSE(other.isEmpty()) << otherName.toStdString() << " did not show within "
                                  << hostStartsWithin / 1000 << " s";

    std::unique_ptr<AppProcess> app;
    const std::vector<QRect> drawn = launchAmongThePanelsOwn(app);
    ASSERT_FALSE(drawn.empty());
    const QString appPid = QString::number(app->pid());
    const auto activeIsTheApps = [&] {
        return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")})
                   .trimmed() == appPid;
    };
    struct Way {
        const char* name;
        QStringList arguments;
    };
    const Way ways[] = {
        {"a second launch", {}},
        {"the intent command",
         {QStringLiteral("intent"), QStringLiteral("page"), QStringLiteral("processes")}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::optional<QString> module = openPopover(*app, drawn[0].center());
        ASSERT_TRUE(module) << app->log().toStdString();
        ASSERT_TRUE(popoverBesideThePanel(*app));
        const QByteArray closed = (*module + QStringLiteral(" popover closed")).toUtf8();
        const int closedBefore = countOf(*app, closed);
        const int openedBefore = countOf(*app, "Window opened");
        const int windowClosedBefore = countOf(*app, "Window closed");

        auto raise = launch(way.arguments);
        EXPECT_TRUE(raise->waitForExit(20000));
        EXPECT_EQ(raise->exitCode(), 0) << raise->log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return countOf(*app, "Window opened") > openedBefore; }, 5000))
            << "the window did not open\n"
            << app->log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return countOf(*app, closed) > closedBefore; }, 3000))
            << "the popover stays open over the window raised";
        EXPECT_TRUE(waitUntil(activeIsTheApps, 5000))
            << "the window raised is not the active window: "
            << xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                   .toStdString();
        screenshot(QStringLiteral("raised-") + QString::fromLatin1(way.name).replace(' ', '-'));

        // The window manager has its keys: Alt+Tab moves to the other window,
        // and back.
        key(QStringLiteral("alt+Tab"));
        EXPECT_TRUE(waitUntil(
            [&] { return xdotool({QStringLiteral("getactivewindow")}).trimmed() == other; }, 5000))
            << "Alt+Tab did not reach the window manager";
        key(QStringLiteral("alt+Tab"));
        EXPECT_TRUE(waitUntil(activeIsTheApps, 5000))
            << "Alt+Tab did not come back: the active window is "
            << xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                   .toStdString();
        // The window has the keyboard: Ctrl+W closes it.
        key(QStringLiteral("ctrl+w"));
        EXPECT_TRUE(
            waitUntil([&] { return countOf(*app, "Window closed") > windowClosedBefore; }, 5000))
            << "Ctrl+W typed in the window raised did not reach it\n"
            << app->log().toStdString();
    }
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

void XfceDesktop::addDesktopVariables(QProcessEnvironment& e) const {
    e.insert("XDG_CURRENT_DESKTOP", "XFCE");
    e.insert("XDG_SESSION_TYPE", "x11");
}

bool XfceDesktop::grabScreen(const QString& file) {
    QProcess run;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", screenDisplay());
    run.setProcessEnvironment(e);
    run.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    // The X server of a busy desktop (Plasma's, drawing in software) hands
    // out the screen's image after many seconds; a grab cut short and
    // started again never gets it.
    if (!run.waitForFinished(hostStartsWithin)) {
        run.kill();
        run.waitForFinished(1000);
        std::cout << "import took more than " << hostStartsWithin / 1000 << " s for "
                  << file.toStdString() << "\n";
        return false;
    }
    if (run.exitCode() != 0) {
        std::cout << "import failed: " << run.readAllStandardError().toStdString() << "\n";
    }
    return run.exitCode() == 0;
}

void XfceDesktop::click(QPoint at, int count) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
             QStringLiteral("1")});
    settle(200);
}

void XfceDesktop::openHostMenu(QPoint at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("3")});
    settle(500);
}

std::optional<QRect> XfceDesktop::shownPopupMenu() {
    return shownWindowOfType(QStringLiteral("_NET_WM_WINDOW_TYPE_POPUP_MENU"));
}

std::optional<QRect> XfceDesktop::shownToolTip() {
    return shownWindowOfType(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"));
}

std::optional<QRect> XfceDesktop::shownWindowOfType(const QString& type) {
    // The screen's top-level windows; GTK keeps a menu's or a tool tip's
    // window when it closes, so it counts only while it is viewable.
    static const QRegularExpression windowLine(QStringLiteral(R"(^\s+(0x[0-9a-f]+) )"));
    for (const QString& line : onDisplay(QStringLiteral("xwininfo"),
                                         {QStringLiteral("-root"), QStringLiteral("-children")})
                                   .split(QLatin1Char('\n'))) {
        const auto match = windowLine.match(line);
        if (!match.hasMatch()) {
            continue;
        }
        const QString window = match.captured(1);
        if (!onDisplay(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                 .contains(type)) {
            continue;
        }
        const QString info = onDisplay(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        if (!info.contains(QLatin1String("IsViewable"))) {
            continue;
        }
        const auto number = [&info](const char* label) {
            static const QString pattern = QStringLiteral(R"(%1:\s+(-?\d+))");
            return QRegularExpression(pattern.arg(QLatin1String(label)))
                .match(info)
                .captured(1)
                .toInt();
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"));
    }
    return std::nullopt;
}

std::optional<QPoint> XfceDesktop::firstHostMenuEntry(const QString&) {
    std::optional<QRect> menu;
    if (!waitUntil([&] { return (menu = shownPopupMenu()).has_value(); }, 10000)) {
        return std::nullopt;
    }
    // The item's tool tip may stand over the menu's first entry: it goes
    // once the pointer is in the menu, on its border below the last entry.
    hover(QPoint(menu->center().x(), menu->bottom() - 1));
    settle(600);
    return firstTextLine(screenshot(QStringLiteral("host-menu-open")), *menu);
}

void XfceDesktop::hover(QPoint at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

void XfceDesktop::key(const QString& name) {
    xdotool({QStringLiteral("key"), name});
    settle(150);
}

// --- GNOME ---

namespace {

// The shell's Wayland display, in the session's private runtime folder.
constexpr const char* waylandDisplay = "wayland-quillmere";

}  // namespace

bool StylePortal::publishOn(QDBusConnection connection) {
    return connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                     QDBusConnection::ExportAllSlots) &&
           connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusVariant StylePortal::Read(const QString& nameSpace, const QString& key) {
    if (nameSpace == QLatin1String("org.freedesktop.appearance") &&
        key == QLatin1String("color-scheme")) {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(dark ? 1u : 0u))));
    }
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
    return {};
}

QString GnomeDesktop::hostProgram() const {
    return QStringLiteral("gnome-shell");
}

bool GnomeDesktop::startHost() {
    if (!fs::exists("/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com")) {
        ADD_FAILURE() << "the AppIndicator extension is not installed "
                         "(gnome-shell-extension-appindicator)";
        return false;
    }
    // The extension on, the welcome tour and animations off, through a
    // settings file of the session's own.
    const fs::path settings = home.path() / "config/glib-2.0/settings";
    fs::create_directories(settings);
    std::ofstream(settings / "keyfile") << R"([org/gnome/shell]
enabled-extensions=['ubuntu-appindicators@ubuntu.com']
welcome-dialog-last-shown-version='999'
disable-user-extensions=false

[org/gnome/desktop/interface]
enable-animations=false
)" << (readsHostControls ? "toolkit-accessibility=true\n" : "");
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.remove("WAYLAND_DISPLAY");  // the shell's own, not yet there
    e.insert("GSETTINGS_BACKEND", "keyfile");
    e.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    QStringList arguments{QStringLiteral("--headless"),        QStringLiteral("--virtual-monitor"),
                          QStringLiteral("1280x800"),          QStringLiteral("--wayland"),
                          QStringLiteral("--wayland-display"), QString::fromLatin1(waylandDisplay)};
    if (onX11) {
        x11Server_ = std::make_unique<Xvfb>();
        if (x11Server_->display().empty()) {
            ADD_FAILURE() << "no Xvfb for GNOME Shell's X11 session";
            return false;
        }
        xwaylandDisplay_ = QString::fromStdString(x11Server_->display());
        e.insert("DISPLAY", xwaylandDisplay_);
        arguments = QStringList{QStringLiteral("--x11"), QStringLiteral("--replace")};
    }
    hostProcesses.push_back(std::make_unique<HostProcess>(QStringLiteral("gnome-shell"), arguments,
                                                          e, home.path() / "host-shell.log"));
    const pid_t shell = hostProcesses.back()->pid();
    shellPid_ = shell;
    shellConnection_ = sessionBus->connect(QStringLiteral("gnome-journey"));
    if (!waitUntil(
            [&] {
                return nameOwned(shellConnection_, QStringLiteral("org.kde.StatusNotifierWatcher"));
            },
            60000)) {
        ADD_FAILURE() << "GNOME Shell took no StatusNotifier watcher";
        return false;
    }
    // The shell's Xwayland, for the app: its display from its command line,
    // its authority from the file the shell wrote.
    waitUntil(
        [&] {
            if (onX11) {
                return true;  // the app's display is the shell's own
            }
            for (const auto& entry : fs::directory_iterator("/proc")) {
                std::ifstream stat(entry.path() / "stat");
                std::string pid, comm, state;
                long parent = 0;
                if (!(stat >> pid >> comm >> state >> parent) || parent != shell ||
                    comm != "(Xwayland)") {
                    continue;
                }
                std::ifstream cmdline(entry.path() / "cmdline");
                std::string program, display;
                std::getline(cmdline, program, '\0');
                std::getline(cmdline, display, '\0');
                xwaylandDisplay_ = QString::fromStdString(display);
            }
            for (const auto& entry : fs::directory_iterator(home.path() / "runtime")) {
                if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) {
                    xauthority_ = path(entry.path());
                }
            }
            return xwaylandDisplay_.startsWith(QLatin1Char(':')) && !xauthority_.isEmpty();
        },
        20000);
    if (xwaylandDisplay_.isEmpty()) {
        ADD_FAILURE() << "GNOME Shell started no Xwayland";
        return false;
    }
    if (!waitUntil(
            [&] {
                return nameOwned(shellConnection_,
                                 QStringLiteral("org.gnome.Mutter.RemoteDesktop")) &&
                       nameOwned(shellConnection_, QStringLiteral("org.gnome.Shell.Screenshot"));
            },
            30000)) {
        ADD_FAILURE() << "GNOME Shell offers no remote-desktop input or screenshots";
        return false;
    }
    // The portal's appearance settings, in the style the journey chose.
    if (!portal.publishOn(sessionBus->connect(QStringLiteral("gnome-portal")))) {
        ADD_FAILURE() << "the portal's settings could not be published";
        return false;
    }
    // The shell answers screenshot calls only from names it knows.
    shellConnection_.registerService(QStringLiteral("org.gnome.Screenshot"));
    // One input session for the whole journey: each one adds an indicator to
    // the top bar, which would move the items.
    const QDBusMessage created =
        callWithin(shellConnection_,
                   QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                                  QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                  QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                                  QStringLiteral("CreateSession")),
                   10000);
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        ADD_FAILURE() << "no remote-desktop session: " << created.errorMessage().toStdString();
        return false;
    }
    inputSession_ = created.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!remoteCall(QStringLiteral("Start"), {})) {
        ADD_FAILURE() << "the remote-desktop session did not start";
        return false;
    }
    // The session's virtual keyboard comes with its first key, which the
    // shell drops: a Shift, before any key that counts.
    key(QStringLiteral("Shift_L"));
    settle(1000);
    return true;
}

void GnomeDesktop::addDesktopVariables(QProcessEnvironment& e) const {
    e.insert("XDG_CURRENT_DESKTOP", "GNOME");
    if (onX11) {
        e.insert("XDG_SESSION_TYPE", "x11");
        return;
    }
    e.insert("XDG_SESSION_TYPE", "wayland");
    e.insert("WAYLAND_DISPLAY", QString::fromLatin1(waylandDisplay));
}

void GnomeDesktop::openHostMenu(QPoint at) {
    // The extension asks a menu's AboutToShow as soon as it has filled its
    // copy of it, before anything is shown.
    std::optional<QStringList> items;
    QStringList filled;
    const auto everyMenuFilled = [&] {
        items = registeredServices();
        filled.clear();
        for (const TrayCalls::Call& call : hostCallsSince(0, QStringLiteral("AboutToShow"))) {
            filled << call.destination;
        }
        return items && std::all_of(items->begin(), items->end(),
                                    [&](const QString& item) { return filled.contains(item); });
    };
    if (!waitUntil(everyMenuFilled, 20000)) {
        filled.removeDuplicates();
        std::cout << "the extension has filled its menu of " << filled.join(' ').toStdString()
                  << ", of the items "
                  << (items ? items->join(' ').toStdString() : "(the watcher did not answer)")
                  << "; the shell says:\n";
        QFile log(hostOutput("shell"));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.contains("AppIndicator") || line.contains("menu")) {
                    std::cout << "  " << line.toStdString() << "\n";
                }
            }
        }
    }
    hostMenuFrom_ = callsSeen();
    click(at, 1);
}

std::optional<QPoint> GnomeDesktop::firstHostMenuEntry(const QString& label) {
    if (!hostControls) {
        ADD_FAILURE() << "the journey reads the shell's menu: it needs readsHostControls";
        return std::nullopt;
    }
    // The extension tells the item's menu that it opened.
    if (!waitUntil(
            [&] {
                return hostCalls(QStringLiteral("Event"), QStringLiteral("opened"), hostMenuFrom_) >
                       0;
            },
            10000)) {
        std::cout << "the shell opened no menu of the app's items\n";
        return std::nullopt;
    }
    const auto entry = hostControls->find(label, {}, {}, 15000);
    if (!entry) {
        return std::nullopt;
    }
    return entry->extents.center();
}

bool GnomeDesktop::remoteCall(const QString& method, const QVariantList& arguments) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.RemoteDesktop"), inputSession_,
        QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
    call.setArguments(arguments);
    return callWithin(shellConnection_, call, 10000).type() == QDBusMessage::ReplyMessage;
}

bool GnomeDesktop::grabScreen(const QString& file) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    call << false << false << file;
    const QDBusMessage reply = callWithin(shellConnection_, call, 20000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

void GnomeDesktop::moveTo(QPoint at) {
    // Moves are relative: to the bottom-left corner first, then along and up.
    const auto move = [this](double dx, double dy) {
        remoteCall(QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
        settle(120);
    };
    move(-10000, 10000);
    move(at.x(), 0);
    move(0, at.y() - 799);
}

void GnomeDesktop::click(QPoint at, int count) {
    moveTo(at);
    constexpr int leftButton = 0x110;  // BTN_LEFT
    for (int i = 0; i < count; ++i) {
        remoteCall(QStringLiteral("NotifyPointerButton"), {leftButton, true});
        settle(50);
        remoteCall(QStringLiteral("NotifyPointerButton"), {leftButton, false});
        settle(80);
    }
    settle(300);
}

void GnomeDesktop::key(const QString& name) {
    // By the key's evdev code, as a keyboard sends it.
    static const QMap<QString, uint> keycodes = {{QStringLiteral("Escape"), 1u},    // KEY_ESC
                                                 {QStringLiteral("Tab"), 15u},      // KEY_TAB
                                                 {QStringLiteral("Return"), 28u},   // KEY_ENTER
                                                 {QStringLiteral("Shift_L"), 42u},  // KEY_LEFTSHIFT
                                                 {QStringLiteral("Up"), 103u},      // KEY_UP
                                                 {QStringLiteral("Left"), 105u},    // KEY_LEFT
                                                 {QStringLiteral("Right"), 106u},   // KEY_RIGHT
                                                 {QStringLiteral("Down"), 108u}};   // KEY_DOWN
    // A name left out here would press no key at all (the shell warns of
    // key 0 and does nothing), and the journey would go on as if it had.
    const auto found = keycodes.find(name);
    if (found == keycodes.end()) {
        ADD_FAILURE() << "no key code for \"" << name.toStdString() << "\"";
        return;
    }
    const uint keycode = *found;
    remoteCall(QStringLiteral("NotifyKeyboardKeycode"), {keycode, true});
    settle(50);
    remoteCall(QStringLiteral("NotifyKeyboardKeycode"), {keycode, false});
    settle(150);
}

}  // namespace quillmere::acceptance
