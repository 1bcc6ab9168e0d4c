// What the running app costs: the time from exec to "Quillmere launched", and
// its CPU time and resident memory while it idles with no window open (one
// minute by default; QUILLMERE_IDLE_SECONDS changes it). When htop is
// installed it runs beside the app for the same minute at its 1-second
// refresh, in a terminal made by script(1), as the yardstick.
//
// Each run has a session bus of its own and fresh settings and data folders,
// and uses Qt's offscreen platform, so nothing touches the user's session.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct Child {
    pid_t pid = -1;
    int output = -1;  // stdout and stderr, when captured
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            bool capture) {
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
    return {pid, pipe[0]};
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

// Reads the child's output until `text` appears; false on end or time-out.
bool waitFor(const Child& child, const std::string& text, std::chrono::seconds limit) {
    std::string seen;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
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
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A session bus and a home of one run's own.
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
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
    }
    ~Sandbox() {
        stop(bus_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::vector<std::string> environment() const {
        const auto at = [this](const char* sub) { return (root_ / sub).string(); };
        return {"HOME=" + at("home"),
                "XDG_CONFIG_HOME=" + at("config"),
                "XDG_DATA_HOME=" + at("data"),
                "XDG_CACHE_HOME=" + at("cache"),
                "XDG_RUNTIME_DIR=" + at("runtime"),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + at("bus"),
                "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent",
                "QT_QPA_PLATFORM=offscreen",
                "QUILLMERE_LOG_LEVEL=info"};
    }

private:
    fs::path root_;
    Child bus_;
};

Child launchApp(const Sandbox& sandbox) {
    Child app = spawn({QUILLMERE_APP_BINARY}, sandbox.environment(), true);
    if (!waitFor(app, "Quillmere launched", std::chrono::seconds(10))) {
        stop(app);
        throw std::runtime_error("the app did not launch");
    }
    return app;
}

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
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

void BM_StartUpToLaunched(benchmark::State& state) {
    Sandbox sandbox;
    for (auto _ : state) {
        const auto begin = Clock::now();
        Child app = launchApp(sandbox);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        stop(app);
    }
}
BENCHMARK(BM_StartUpToLaunched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleCost(benchmark::State& state) {
    const char* configured = std::getenv("QUILLMERE_IDLE_SECONDS");
    const int seconds = configured ? std::max(1, std::atoi(configured)) : 60;
    Sandbox sandbox;
    for (auto _ : state) {
        Child app = launchApp(sandbox);
        Child htop;
        const bool withHtop = hasProgram("htop") && hasProgram("script");
        if (withHtop) {
            htop = spawn({"script", "-qc", "htop -d 10", "/dev/null"}, {"TERM=xterm"}, false);
        }
        // Let start-up settle before counting.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double appBefore = cpuSeconds(app.pid);
        const double htopBefore = withHtop ? cpuSeconds(htop.pid) : 0;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double perMinute = 60.0 / seconds;
        state.counters["app_cpu_ms_per_min"] = (cpuSeconds(app.pid) - appBefore) * 1000 * perMinute;
        state.counters["app_rss_mb"] = residentMegabytes(app.pid);
        if (withHtop) {
            // script itself is not counted: htop is its child.
            std::string children;
            std::ifstream("/proc/" + std::to_string(htop.pid) + "/task/" +
                          std::to_string(htop.pid) + "/children") >>
                children;
            const pid_t htopPid = children.empty() ? htop.pid : std::stoi(children);
            state.counters["htop_cpu_ms_per_min"] =
                (cpuSeconds(htopPid) - (htopPid == htop.pid ? htopBefore : 0)) * 1000 * perMinute;
            stop(htop);
        }
        stop(app);
    }
}
BENCHMARK(BM_IdleCost)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
