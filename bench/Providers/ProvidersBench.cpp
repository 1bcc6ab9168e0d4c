// One tick of each system sampler, measured on this machine, and the heap
// allocations a tick makes once its buffers are warm. The process tick runs
// with at least 1,000 live processes (sleeping children of this benchmark)
// and is compared with what `ps` costs over the same processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Core/MetricError.h"
#include "Providers/CPUProvider.h"
#include "Providers/DiskProvider.h"
#include "Providers/ImportantCapacityProvider.h"
#include "Providers/LinuxImportantCapacitySource.h"
#include "Providers/LinuxMountedVolumeSource.h"
#include "Providers/LinuxProcessSource.h"
#include "Providers/MemoryProvider.h"
#include "Providers/NetworkProvider.h"
#include "Providers/ProcessProvider.h"
#include "Providers/SelfUsageProvider.h"
#include "bench/Support/AllocationCounter.h"

extern char** environ;

namespace quillmere {
namespace {

double threadCPUSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Sleeping children that keep the process count above 1,000 while the
// benchmark runs; they die with it and are reaped at exit.
class SleepingChildren {
public:
    static SleepingChildren& atLeast(int total) {
        static SleepingChildren children;
        children.growTo(total);
        return children;
    }
    ~SleepingChildren() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
        }
        for (const pid_t pid : pids_) {
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    void growTo(int total) {
        ProcessTable table;
        LinuxProcessSource().read(table);
        int missing = total - static_cast<int>(table.count()) - table.unreadableCount;
        while (missing-- > 0) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;) {
                    ::pause();
                }
            }
            if (pid < 0) {
                break;
            }
            pids_.push_back(pid);
        }
    }
    std::vector<pid_t> pids_;
};

// Runs one tick, swallowing "not ready" (a counter that did not move yet).
template <class Provider>
void tick(Provider& provider) {
    try {
        benchmark::DoNotOptimize(provider.sample());
    } catch (const MetricError&) {
    }
}

// Steady-state heap allocations per tick: warm the buffers, then count.
template <class Provider>
double allocationsPerTick(Provider& provider, int ticks = 50) {
    for (int i = 0; i < 5; ++i) {
        tick(provider);
    }
    return bench::allocationsPerOperation([&] { tick(provider); }, ticks);
}

template <class Provider>
void measure(benchmark::State& state, Provider& provider) {
    for (auto _ : state) {
        tick(provider);
    }
    state.counters["allocs/tick"] = allocationsPerTick(provider);
}

void BM_CPULoadTick(benchmark::State& state) {
    CPUProvider provider = CPUProvider::live();
    measure(state, provider);
}

void BM_MemoryTick(benchmark::State& state) {
    MemoryProvider provider = MemoryProvider::live();
    measure(state, provider);
}

void BM_NetworkTick(benchmark::State& state) {
    NetworkProvider provider = NetworkProvider::live();
    measure(state, provider);
}

void BM_DiskTick(benchmark::State& state) {
    DiskProvider provider = DiskProvider::live();
    measure(state, provider);
}

void BM_SelfUsageTick(benchmark::State& state) {
    SelfUsageProvider provider = SelfUsageProvider::live();
    measure(state, provider);
}

// The once-a-minute measurement itself (the provider skips the ticks between).
void BM_ImportantCapacityMeasurement(benchmark::State& state) {
    LinuxImportantCapacitySource source(std::make_unique<LinuxMountedVolumeSource>());
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.read());
    }
}

// One process tick over at least 1,000 processes; with argument 1 the full
// listing is claimed as well.
void BM_ProcessTick(benchmark::State& state) {
    SleepingChildren::atLeast(1100);
    auto demand = ProcessListDemand::make();
    std::shared_ptr<ProcessListDemand::Claim> claim;
    if (state.range(0) == 1) {
        claim = demand->claim();
    }
    ProcessProvider provider(std::make_unique<LinuxProcessSource>(),
                             std::make_unique<LinuxProcessNameSource>(), demand);
    double cpu = 0;
    int processes = 0;
    for (auto _ : state) {
        const double start = threadCPUSeconds();
        try {
            const ProcessSample sample = provider.sample();
            processes = sample.top.processCount;
        } catch (const MetricError&) {
        }
        cpu += threadCPUSeconds() - start;
    }
    state.counters["processes"] = processes;
    state.counters["cpu_ms/tick"] = cpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["allocs/tick"] = allocationsPerTick(provider, 10);
}

// `ps -e -o pid,ppid,rss,vsz,time,comm` over the same processes; the time
// reported is the CPU time ps itself used (user + system).
void BM_PsSameProcesses(benchmark::State& state) {
    SleepingChildren::atLeast(1100);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                    const_cast<char*>("pid,ppid,rss,vsz,time,comm"), nullptr};
    double wall = 0;
    for (auto _ : state) {
        timespec t0{}, t1{};
        ::clock_gettime(CLOCK_MONOTONIC, &t0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("ps could not be started");
            break;
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        ::clock_gettime(CLOCK_MONOTONIC, &t1);
        const double cpu =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(cpu);
        wall += static_cast<double>(t1.tv_sec - t0.tv_sec) +
                static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e9;
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["wall_ms"] = wall * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_CPULoadTick);
BENCHMARK(BM_MemoryTick);
BENCHMARK(BM_NetworkTick);
BENCHMARK(BM_DiskTick);
BENCHMARK(BM_SelfUsageTick);
BENCHMARK(BM_ImportantCapacityMeasurement);
BENCHMARK(BM_ProcessTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsSameProcesses)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
