// The loopback endpoint under load, beside a reference server measured in the
// same run, and the snapshot build behind every answer.
//
// "/metrics" requests go over fresh loopback connections, one request each,
// from the benchmark thread, with a warm snapshot (the feeds hold fresh
// readings and the hold is in place). Server CPU per request is the process's
// CPU time less the client thread's own.
//
// The reference: Debian's prometheus-node-exporter when installed, started
// on a free loopback port; otherwise python3's http.server answering a
// static file with the same bytes as our "/metrics". Its CPU comes from
// /proc/<pid>/stat. The reference is ended by its own pid.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "App/Publishing/SnapshotBuilder.h"
#include "Integration/PrometheusEncoder.h"
#include "Platform/AsioLoopbackListener.h"
#include "Platform/ProcessStat.h"
#include "bench/Support/AllocationCounter.h"
#include "tests/Publishing/LoopbackClient.h"
#include "tests/Publishing/PublishingHarness.h"

// Four benchmarks cover a request at different depths. BM_MetricsRequest plays the client through
// scrape() while a Server runs the harness, service and endpoint on its own thread.
// BM_ReferenceScrape sends the same request to a child process that it spawns, polls and reaps.
// BM_SnapshotBuild calls the builder directly, and BM_WarmSnapshotRequest goes through the service
// with no socket. Wherever this process builds a snapshot, fill() must have delivered the readings
// first.
extern char** environ;

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using testing::PublishingHarness;

// Joins whole seconds and nanoseconds: tv_sec 2 with tv_nsec 500,000,000 gives 2.5.
double seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
// Counts the calling thread only, so it has to be called on the thread that runs scrape() for the
// client's share to be right.
double threadCPU() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return seconds(t);
}
// Adds user and system time over all threads of the process, the client's thread included; callers
// subtract threadCPU() to leave the server's part.
double processCPU() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto tv = [](const timeval& v) { return v.tv_sec + v.tv_usec / 1e6; };
    return tv(usage.ru_utime) + tv(usage.ru_stime);
}

// A busy machine in every model.
void fill(PublishingHarness& h) {
    auto& m = h.models;
    // One timestamp serves every delivery, so all the readings have the same age.
    const auto now = h.now();
    PublishingHarness::deliver(m.cpu->feed(), CPULoad{0.42f, 0.3f, 0.12f, {}}, now);
    std::vector<CPUCluster> clusters;
    // The index goes into both name and frequency, giving PCPU0 at 3000, PCPU1 at 3001 and PCPU2
    // at 3002.
    for (int i = 0; i < 3; ++i) {
        clusters.push_back({"PCPU" + std::to_string(i), CoreKind::performance, 3000.0 + i,
                            3504.0, 0.4});
    }
    clusters.push_back({"ECPU", CoreKind::efficiency, 1200.0, 2064.0, 0.2});
    PublishingHarness::deliver(m.silicon.clusters->feed(), CPUClusterSample{clusters}, now);
    MemoryUsage memory{};
    // The ull suffix makes the shift 64 bits wide; 32 << 30 does not fit an int. The figures agree
    // with each other: total less used is 12 GiB, which is cached (8) plus free (4).
    memory.total = 32ull << 30;
    memory.used = 20ull << 30;
    memory.app = 12ull << 30;
    memory.wired = 4ull << 30;
    memory.compressed = 1ull << 30;
    memory.cached = 8ull << 30;
    memory.free = 4ull << 30;
    memory.pressure = MemoryPressure::normal;
    PublishingHarness::deliver(m.memory->feed(), memory, now);
    PublishingHarness::deliver(m.network->feed(), NetworkRates{123456.5, 7890.25, {}}, now);
    PublishingHarness::deliver(m.battery->feed(),
                               BatteryStatus{.charge = 0.81f,
                                             .state = BatteryState::discharging,
                                             .minutesRemaining = 200},
                               now);
    PowerSample power;
    power.cpu = 4.5;
    power.gpu = 1.25;
    power.neuralEngine = 0;
    power.system = 18.5;
    PublishingHarness::deliver(m.silicon.power->feed(), power, now);
    PublishingHarness::deliver(m.silicon.thermal->feed(),
                               ThermalStatus{ThermalLevel::nominal, ThermalPressure::nominal,
                                             false, std::nullopt},
                               now);
    PublishingHarness::deliver(m.silicon.gpu->feed(),
                               GPUSample{.frequencyMHz = 1398, .activeResidency = 0.3}, now);
    SensorsSample sensors;
    sensors.temperatures = {{TemperatureGroup::cpuPerformance, 55, 67.5, 8},
                            {TemperatureGroup::gpu, 48, 52, 4}};
    sensors.fans = {{0, 2100, 1200, 5800}, {1, 2150, 1200, 5800}};
    PublishingHarness::deliver(m.silicon.sensors->feed(), sensors, now);
}

// The main executor as the endpoint and the service see it, counting what
// they hand the main thread: tasks posted (from any thread) and timers.
class CountingExecutor final : public MainExecutor {
public:
    explicit CountingExecutor(std::shared_ptr<ManualExecutor> inner) : inner_(std::move(inner)) {}
    // Counts before forwarding, so a task is already in the total by the time it can run.
    void post(Task task) override {
        posts += 1;
        inner_->post(std::move(task));
    }
    // Counts timers asked for, not timers fired: one that is cancelled later stays in the total.
    DelayedTaskHandle postAfter(std::chrono::nanoseconds delay, Task task) override {
        timers += 1;
        return inner_->postAfter(delay, std::move(task));
    }
    // Forwards the question, so callers get the same answer as from the executor that really runs
    // their tasks.
    bool isCurrent() const override { return inner_->isCurrent(); }

    std::atomic<std::uint64_t> posts{0};
    std::atomic<std::uint64_t> timers{0};

private:
    std::shared_ptr<ManualExecutor> inner_;
};

// The app's side on a thread of its own, which plays the main thread.
class Server {
public:
    // The thread starts in the constructor's body, after the default initialisers of the members
    // declared below thread_ have run. It borrows the local promise by reference, which holds
    // because port.get() blocks until run() sets the value; run() must not use the promise after
    // that.
    Server() {
        std::promise<std::uint16_t> bound;
        auto port = bound.get_future();
        thread_ = std::thread([this, &bound] { run(bound); });
        port_ = port.get();
    }
    ~Server() {
        // The flag is set before the empty task is posted, so a loop that wakes for the task finds
        // quit_ already true. The join then waits for run() to stop the endpoint and the service
        // before the members go away.
        quit_ = true;
        if (auto executor = executor_.lock()) {
            executor->post([] {});
        }
        thread_.join();
    }
    // Is 0 when the endpoint had no bound port by the time run() reported.
    std::uint16_t port() const { return port_; }
    std::uint64_t posts() const { return counting_ ? counting_->posts.load() : 0; }
    std::uint64_t timers() const { return counting_ ? counting_->timers.load() : 0; }

private:
    void run(std::promise<std::uint16_t>& bound) {
        PublishingHarness h;
        executor_ = h.executor;
        fill(h);
        auto settings = std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>());
        // Only the service and the endpoint get the counting wrapper. The harness and the
        // runUntil() loops use the inner executor directly, so their own work stays out of the
        // totals.
        auto counting = std::make_shared<CountingExecutor>(h.executor);
        // Stored before set_value(), so the promise orders this plain pointer write ahead of the
        // reads in posts() and timers() on the benchmark thread.
        counting_ = counting;
        auto service = LiveSnapshotService::create(h.models, nullptr, true, counting, h.clocks());
        auto endpoint = MetricsEndpoint::create(service, settings, counting,
                                                [](LoopbackListener::Events events) {
                                                    AsioLoopbackListener::Options options;
                                                    // The port is not fixed in advance, which is why it
                                                    // is read back from boundPort() once the endpoint
                                                    // listens.
                                                    options.bindAnyPort = true;
                                                    return std::make_unique<AsioLoopbackListener>(
                                                        std::move(events), options);
                                                });
        endpoint->start();
        // Pumps the executor until the endpoint listens, for at most 10 seconds. A value is set
        // either way, so the constructor waiting on the promise is always released from here.
        h.executor->runUntil([&] { return endpoint->isListening().get(); }, 10s);
        bound.set_value(endpoint->boundPort().value_or(0));
        // This loop is the main thread during the measurement: tasks the endpoint and service post
        // run here until quit_ is set.
        h.executor->runUntil([&] { return quit_.load(); }, 24h);
        // Stops the endpoint before the service it draws on, while the harness is still alive; h
        // is declared first and so destroyed last.
        endpoint->stop();
        service->stop();
    }

    std::thread thread_;
    std::weak_ptr<ManualExecutor> executor_;
    std::shared_ptr<CountingExecutor> counting_;  // set before port() returns
    std::atomic<bool> quit_{false};
    std::uint16_t port_ = 0;
};

// Opens a new connection per call and asks the server to close it after answering. The returned
// text holds the status line and headers as well as the body.
std::string scrape(std::uint16_t port) {
    LoopbackClient client(port);
    client.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nConnection: close\r\n\r\n");
    return client.readAll();
}

void BM_MetricsRequest(benchmark::State& state) {
    Server server;
    const std::uint16_t port = server.port();
    const std::string first = scrape(port);  // takes the hold
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // an empty answer fails it too.
    if (first.rfind("HTTP/1.1 200 OK", 0) != 0) {
        state.SkipWithError("no answer from the endpoint");
        return;
    }
    // The baselines are read after the first request, which keeps start-up and the taking of the
    // hold out of the results.
    const double process0 = processCPU();
    const double client0 = threadCPU();
    const std::uint64_t posts0 = server.posts();
    const std::uint64_t timers0 = server.timers();
    std::size_t bytes = 0;
    std::uint64_t allocations = 0;
    {
        // The inner scope ends the counting before the counters below are filled in, as those
        // allocate as well.
        bench::AllocationCounter counter;  // every thread, the client's reads included
        for (auto _ : state) {
            bytes += scrape(port).size();
        }
        allocations = counter.count();
    }
    // If the process used 0.30 s and this thread 0.10 s, the server's share is 0.20 s; over 1,000
    // requests that is reported as 200 microseconds each.
    const double serverCPU = (processCPU() - process0) - (threadCPU() - client0);
    const auto perRequest = [&](double total) {
        return total / static_cast<double>(state.iterations());
    };
    state.counters["main_posts_per_request"] =
        perRequest(static_cast<double>(server.posts() - posts0));
    state.counters["main_timers_per_request"] =
        perRequest(static_cast<double>(server.timers() - timers0));
    state.counters["allocations_per_request"] = perRequest(static_cast<double>(allocations));
    state.SetItemsProcessed(state.iterations());
    state.counters["server_cpu_us_per_request"] =
        serverCPU * 1e6 / static_cast<double>(state.iterations());
    state.counters["bytes_per_answer"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
// Wall time is used because the answer is produced on other threads, whose work the benchmark
// thread's CPU time would miss.
BENCHMARK(BM_MetricsRequest)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Binding to port 0 lets the system choose. The acceptor closes on return, which leaves the port
// free for the child process to bind.
std::uint16_t freePort() {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(
        io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
}

// Turns clock ticks into seconds: at 100 ticks per second, 150 user and 50 system ticks give 2.0.
// Text that does not parse gives 0.
double processCPU(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto stat = ProcessStat::parse(text);
    if (!stat) {
        return 0;
    }
    return static_cast<double>(stat->userTicks + stat->systemTicks) /
           static_cast<double>(ClockTicks::perSecond());
}

void BM_ReferenceScrape(benchmark::State& state) {
    const std::uint16_t port = freePort();
    std::vector<std::string> args;
    std::filesystem::path folder;
    const char* exporter = "/usr/bin/prometheus-node-exporter";
    if (std::filesystem::exists(exporter)) {
        state.SetLabel("prometheus-node-exporter");
        args = {exporter, "--web.listen-address=127.0.0.1:" + std::to_string(port)};
    } else {
        state.SetLabel("static file over python3 http.server");
        // The process id in the name keeps runs going on at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("quillmere-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        PublishingHarness h;
        fill(h);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the server starts. Its name matches the path that scrape() asks for.
        std::ofstream(folder / "metrics") << PrometheusEncoder::encode(buildMetricsSnapshot(
            standardSnapshotSections(), h.models, {}, true, 1.75e9));
        args = {"/usr/bin/python3", "-m",          "http.server", std::to_string(port),
                "--bind",           "127.0.0.1", "--directory", folder.string()};
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn. The
    // list ends with a null pointer, as posix_spawn requires.
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // No PATH search is made, so args[0] has to be a full path. Failure comes back as a nonzero
    // return value.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        state.SkipWithError("the reference could not start");
        return;
    }
    posix_spawn_file_actions_destroy(&actions);
    bool up = false;
    // Up to 200 tries with 25 ms between them allow about 5 seconds of sleep. The prefix stops
    // before the minor version, so an HTTP/1.0 answer counts as well.
    for (int i = 0; i < 200 && !up; ++i) {
        up = scrape(port).rfind("HTTP/1.", 0) == 0;
        if (!up) {
            std::this_thread::sleep_for(25ms);  // start-up of another program, not a test
        }
    }
    if (up) {
        // Read once the child answers, so the CPU time of its start-up is not charged to the
        // requests.
        const double cpu0 = processCPU(pid);
        for (auto _ : state) {
            benchmark::DoNotOptimize(scrape(port));
        }
        state.SetItemsProcessed(state.iterations());
        state.counters["server_cpu_us_per_request"] =
            (processCPU(pid) - cpu0) * 1e6 / static_cast<double>(state.iterations());
    } else {
        state.SkipWithError("the reference did not answer");
    }
    // Reached whether or not the child answered. Waiting reaps it and makes sure it has exited
    // before the folder it may be serving is removed.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // The path is set only in the http.server branch; with the exporter it stays empty and nothing
    // is removed.
    if (!folder.empty()) {
        std::filesystem::remove_all(folder);
    }
}
// The child's CPU time comes in whole ticks, and a longer run spreads that rounding over more
// requests.
BENCHMARK(BM_ReferenceScrape)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SnapshotBuild(benchmark::State& state) {
    PublishingHarness h;
    fill(h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            buildMetricsSnapshot(standardSnapshotSections(), h.models, {}, true, 1.75e9));
    }
}
BENCHMARK(BM_SnapshotBuild);

// A request to the service with fresh readings and its hold in place.
void BM_WarmSnapshotRequest(benchmark::State& state) {
    PublishingHarness h;
    fill(h);
    auto service = h.makeService();
    MetricsSnapshot last;
    // This untimed request puts the hold in place. The callback writes to last by reference, so
    // last has to outlive every request.
    service->snapshot(LiveSnapshotService::endpointRequest(),
                      [&](MetricsSnapshot s) { last = std::move(s); });
    h.executor->runUntilIdle();
    for (auto _ : state) {
        service->snapshot(LiveSnapshotService::endpointRequest(),
                          [&](MetricsSnapshot s) { last = std::move(s); });
        // The executor moves only when driven, so draining it here keeps the work a request posts
        // inside its own iteration.
        h.executor->runUntilIdle();
    }
    benchmark::DoNotOptimize(last);
    service->stop();
}
BENCHMARK(BM_WarmSnapshotRequest);

}  // namespace
}  // namespace quillmere
