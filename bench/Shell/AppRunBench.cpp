// What the running app costs: the time from exec to "Quillmere launched", and
// its CPU time and resident memory while it idles with no window open (one
// minute by default; QUILLMERE_IDLE_SECONDS changes it). When htop is
// installed it runs beside the app for the same minute at its 1-second
// refresh, in a terminal made by script(1), as the yardstick.
//
// Each benchmark runs twice: on Qt's offscreen platform, and on X11 the way
// the app runs on a desktop: an Xvfb display of its own, with a panel's tray
// (bench_tray_panel) that takes the status items' registrations and re-reads
// an item whenever it changes. Each run has a session bus of its own and fresh
// settings and data folders, so nothing touches the user's session. The
// figures are medians: of five launches after a first one that is not
// counted, and of the idle minute's ten-second windows.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum Platform : int64_t { offscreen = 0, x11 = 1 };

struct Child {
    pid_t pid = -1;
    int output = -1;   // stdout and stderr, when captured
    std::string seen;  // what it has printed so far
};

// Starts `argv` with `environment` added to ours; `descriptor3` (when not -1)
// becomes its descriptor 3.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            bool capture, int descriptor3 = -1) {
    int pipe[2] = {-1, -1};
    if (capture && ::pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(capture ? pipe[1] : null, 1);
        ::dup2(capture ? pipe[1] : null, 2);
        if (descriptor3 >= 0) {
            ::dup2(descriptor3, 3);
        }
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        for (const auto& e : environment) {
            ::putenv(const_cast<char*>(e.c_str()));
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (capture) {
        ::close(pipe[1]);
    }
    return {pid, pipe[0], {}};
}

void stop(Child& child) {
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        ::waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
    if (child.output >= 0) {
        ::close(child.output);
        child.output = -1;
    }
}

// Reads the child's output until `text` appears `times` times in all it has
// printed; false on end or time-out.
bool waitFor(Child& child, const std::string& text, std::chrono::seconds limit, int times = 1) {
    const auto count = [&] {
        int found = 0;
        for (auto at = child.seen.find(text); at != std::string::npos;
             at = child.seen.find(text, at + text.size())) {
            ++found;
        }
        return found;
    };
    const auto deadline = Clock::now() + limit;
    while (count() < times) {
        if (Clock::now() >= deadline) {
            return false;
        }
        pollfd p{child.output, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(child.output, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        child.seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// An X server of its own; its display number comes back on descriptor 3.
Child startXvfb(std::string& display) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    Child server =
        spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"}, {},
              false, pipe[1]);
    ::close(pipe[1]);
    std::string number;
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipe[0]);
    if (number.empty()) {
        stop(server);
        throw std::runtime_error("no Xvfb");
    }
    display = ":" + number;
    return server;
}

// A session bus and a home of one run's own, on the given platform.
class Sandbox {
public:
    explicit Sandbox(Platform platform) : platform_(platform) {
        std::string pattern = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        // The welcome window shows once per installation; idling is measured
        // with no window open, as after that first launch.
        fs::create_directories(root_ / "config" / "Quillmere");
        std::ofstream(root_ / "config" / "Quillmere" / "Quillmere.ini")
            << "[General]\napp.welcomeShown=true\n";
        std::ofstream(root_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
               "<busconfig><type>session</type><listen>unix:path="
            << (root_ / "bus").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>";
        bus_ = spawn({"dbus-daemon", "--config-file=" + (root_ / "bus.conf").string(), "--nofork",
                      "--print-address=1"},
                     {}, true);
        if (!waitFor(bus_, "unix:", std::chrono::seconds(10))) {
            throw std::runtime_error("no dbus-daemon");
        }
        if (platform_ == x11) {
            display_ = startXvfb(displayName_);
            panel_ = spawn({QUILLMERE_TRAY_PANEL}, environment(), true);
            if (!waitFor(panel_, "ready", std::chrono::seconds(10))) {
                throw std::runtime_error("the tray panel did not start");
            }
        }
    }
    ~Sandbox() {
        stop(panel_);
        stop(display_);
        stop(bus_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::vector<std::string> environment() const {
        const auto at = [this](const char* sub) { return (root_ / sub).string(); };
        std::vector<std::string> variables = {"HOME=" + at("home"),
                                              "XDG_CONFIG_HOME=" + at("config"),
                                              "XDG_DATA_HOME=" + at("data"),
                                              "XDG_CACHE_HOME=" + at("cache"),
                                              "XDG_RUNTIME_DIR=" + at("runtime"),
                                              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + at("bus"),
                                              "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent",
                                              "QUILLMERE_LOG_LEVEL=info"};
        if (platform_ == x11) {
            variables.push_back("QT_QPA_PLATFORM=xcb");
            variables.push_back("DISPLAY=" + displayName_);
            variables.push_back("WAYLAND_DISPLAY=");
        } else {
            variables.push_back("QT_QPA_PLATFORM=offscreen");
        }
        return variables;
    }

    // Waits until the panel holds `items` registrations made since `before`
    // (none without a panel).
    bool waitForItems(int before, int items) {
        return platform_ != x11 ||
               waitFor(panel_, "registered", std::chrono::seconds(10), before + items);
    }
    int registrations() const {
        int found = 0;
        for (auto at = panel_.seen.find("registered"); at != std::string::npos;
             at = panel_.seen.find("registered", at + 1)) {
            ++found;
        }
        return found;
    }

private:
    Platform platform_;
    fs::path root_;
    Child bus_;
    Child display_;
    std::string displayName_;
    Child panel_;
};

Child launchApp(const Sandbox& sandbox) {
    Child app = spawn({QUILLMERE_APP_BINARY}, sandbox.environment(), true);
    if (!waitFor(app, "Quillmere launched", std::chrono::seconds(10))) {
        stop(app);
        throw std::runtime_error("the app did not launch");
    }
    return app;
}

// CPU time of every thread of a process, in seconds, at nanosecond
// resolution (the first field of each thread's schedstat), so a ten-second
// window of an idle process still counts.
double cpuSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr) {
        return 0;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double nanoseconds = 0;
        if (in >> nanoseconds) {
            total += nanoseconds / 1e9;
        }
    }
    ::closedir(folder);
    return total;
}

double residentMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

bool hasProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == x11 ? "xcb under Xvfb, with a tray panel" : "offscreen");
}

void BM_StartUpToLaunched(benchmark::State& state) {
    const auto platform = static_cast<Platform>(state.range(0));
    Sandbox sandbox(platform);
    // The first launch makes the data folders and warms the file cache.
    {
        Child first = launchApp(sandbox);
        stop(first);
    }
    std::vector<double> times;
    for (auto _ : state) {
        const int before = sandbox.registrations();
        const auto begin = Clock::now();
        Child app = launchApp(sandbox);
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        if (!sandbox.waitForItems(before, 3)) {
            state.SkipWithError("the status items did not register with the panel");
        }
        stop(app);
    }
    state.counters["startup_median_ms"] = median(times);
    label(state);
}
BENCHMARK(BM_StartUpToLaunched)
    ->ArgName("platform")
    ->Arg(offscreen)
    ->Arg(x11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_IdleCost(benchmark::State& state) {
    const auto platform = static_cast<Platform>(state.range(0));
    const char* configured = std::getenv("QUILLMERE_IDLE_SECONDS");
    const int seconds = configured ? std::max(10, std::atoi(configured)) : 60;
    constexpr int window = 10;
    Sandbox sandbox(platform);
    for (auto _ : state) {
        const int before = sandbox.registrations();
        Child app = launchApp(sandbox);
        if (!sandbox.waitForItems(before, 3)) {
            state.SkipWithError("the status items did not register with the panel");
        }
        Child htop;
        const bool withHtop = hasProgram("htop") && hasProgram("script");
        if (withHtop) {
            htop = spawn({"script", "-qc", "htop -d 10", "/dev/null"}, {"TERM=xterm"}, false);
        }
        // Let start-up settle before counting.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // script itself is not counted: htop is its child.
        pid_t htopPid = -1;
        if (withHtop) {
            std::string children;
            std::ifstream("/proc/" + std::to_string(htop.pid) + "/task/" +
                          std::to_string(htop.pid) + "/children") >>
                children;
            htopPid = children.empty() ? htop.pid : std::stoi(children);
        }
        std::vector<double> appRates;
        std::vector<double> htopRates;
        for (int elapsed = 0; elapsed + window <= seconds; elapsed += window) {
            const double appBefore = cpuSeconds(app.pid);
            const double htopBefore = withHtop ? cpuSeconds(htopPid) : 0;
            std::this_thread::sleep_for(std::chrono::seconds(window));
            const double perMinute = 60.0 / window;
            appRates.push_back((cpuSeconds(app.pid) - appBefore) * 1000 * perMinute);
            if (withHtop) {
                htopRates.push_back((cpuSeconds(htopPid) - htopBefore) * 1000 * perMinute);
            }
        }
        state.counters["app_cpu_ms_per_min"] = median(appRates);
        state.counters["app_rss_mb"] = residentMegabytes(app.pid);
        if (withHtop) {
            const double htopMedian = median(htopRates);
            state.counters["htop_cpu_ms_per_min"] = htopMedian;
            if (htopMedian > 0) {
                state.counters["htop_per_app"] = htopMedian / std::max(median(appRates), 1e-9);
            }
            stop(htop);
        }
        stop(app);
    }
    label(state);
}
BENCHMARK(BM_IdleCost)
    ->ArgName("platform")
    ->Arg(offscreen)
    ->Arg(x11)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
