#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/Publishing/WidgetSnapshotWriter.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;
using namespace std::chrono_literals;

// The widget sections as a laptop fills them, with a few insights.
MetricsSnapshot widgetSnapshot(double cpu) {
    return MetricsSnapshot(
        1700000000.25,
        S::CPU{cpu, cpu * 0.75, cpu * 0.25,
               std::vector<S::Cluster>{{"performance", "P-Cluster", 0.75, 3228.0},
                                       {"efficiency", "E-Cluster", 0.25, 2064.0}}},
        S::Memory{34359738368.0, 20000000000.0, 12000000000.0, 4000000000.0, 1500000000.0,
                  8000000000.0, 6359738368.0, 1073741824.0, "warning"},
        S::Network{1250000.5, 64000.0}, S::Battery{0.82, "discharging", 125},
        S::Power{4.5, 1.25, 0.0, 12.75}, S::Thermal{"fair", "moderate", false, 71.5},
        std::nullopt, std::nullopt,
        std::vector<S::Insight>{{"throttling", "high", 1699999800.0, "Throttled"},
                                {"cpu-anomaly", "elevated", 1699999900.0, "Busy"}},
        std::nullopt);
}

// Answers at once, alternating between two CPU loads far enough apart that
// every tick's digest differs and the file is written.
class AlternatingSource final : public SnapshotSource {
public:
    void snapshot(const Request&, std::function<void(MetricsSnapshot)> done,
                  WaitCancellation) override {
        flip_ = !flip_;
        done(flip_ ? high_ : low_);
    }
    void reading(Duration, Duration, std::function<void(ExplainText::Reading)> done,
                 WaitCancellation) override {
        done(ExplainText::Reading(0.5, 0.5));
    }

private:
    bool flip_ = false;
    MetricsSnapshot high_ = widgetSnapshot(0.9);
    MetricsSnapshot low_ = widgetSnapshot(0.1);
};

class AlwaysPresent final : public WidgetPresence {
public:
    void hasWidgets(std::function<void(std::optional<bool>)> done) override { done(true); }
    void reloadAllTimelines() override {}
};

// One tick of the write loop that writes the file: snapshot, trend, digest,
// budget, encoding and the atomic replacement on the temporary folder.
void BM_WidgetWriterTick(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    auto main = std::make_shared<ManualExecutor>();
    double now = 1.7e9;
    WidgetSnapshotWriter::Dependencies d;
    d.snapshots = std::make_shared<AlternatingSource>();
    d.store = WidgetSnapshotStore(folder);
    d.presence = std::make_shared<AlwaysPresent>();
    d.clock = [&now] { return now; };
    d.palette = [] { return std::optional<std::string>("vivid"); };
    d.main = main;
    auto writer = WidgetSnapshotWriter::make(std::move(d));
    writer->start();
    main->runUntilIdle();
    for (auto _ : state) {
        now += 60;
        main->advance(60s);
    }
    writer->stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WidgetWriterTick);

}  // namespace
}  // namespace quillmere
