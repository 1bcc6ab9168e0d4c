/*
 * Measures what it costs to hand a metrics snapshot to other programs: encoding it as JSON and as
 * Prometheus text, parsing and routing the HTTP requests that ask for it, and storing it in a
 * widget file. The encoders and the widget file share one hand-filled snapshot, so their figures
 * describe the same data. The two request benchmarks differ only in the bytes they pass to a
 * common loop. The file benchmarks use a fixture that makes a temporary directory before a run and
 * removes it afterwards.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Integration/LoopbackHTTP.h"
#include "Integration/PrometheusEncoder.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Integration/WireCoding.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;

// Every standard section filled as on a large machine (12 clusters' worth
// of data would be unusual; two clusters, three fans, a few insights).
MetricsSnapshot fullSnapshot() {
    // Arguments are positional, so a new field must go in at its exact place. The figures agree
    // with each other: CPU 0.375 + 0.125 = 0.5, and in the memory row 20,000,000,000 +
    // 8,000,000,000 + 6,359,738,368 gives the 32 GiB that opens it.
    return MetricsSnapshot(
        1700000000.25,
        S::CPU{0.5, 0.375, 0.125,
               std::vector<S::Cluster>{{"performance", "P0-Cluster", 0.75, 3228.0},
                                       {"performance", "P1-Cluster", 0.5, 3096.0},
                                       {"efficiency", "E-Cluster", 0.25, 2064.0}}},
        S::Memory{34359738368.0, 20000000000.0, 12000000000.0, 4000000000.0, 1500000000.0,
                  8000000000.0, 6359738368.0, 1073741824.0, "warning"},
        S::Network{1250000.5, 64000.0}, S::Battery{0.82, "discharging", 125},
        S::Power{4.5, 1.25, 0.0, 12.75}, S::Thermal{"fair", "moderate", false, 71.5},
        S::GPU{0.3, 1398.0}, std::vector<S::Fan>{{0, 2400.0}, {1, 2450.5}, {2, 1800.0}},
        std::vector<S::Insight>{{"throttling", "high", 1699999800.0, std::nullopt},
                                {"cpu-anomaly", "elevated", 1699999900.0, std::nullopt},
                                {"memory-pressure", "high", 1699999950.0, std::nullopt}},
        std::nullopt);
}

void BM_EncodeSnapshotJSON(benchmark::State& state) {
    const auto snapshot = fullSnapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(WireCoding::line(snapshot));
    }
}
BENCHMARK(BM_EncodeSnapshotJSON);

void BM_EncodeSnapshotPrometheus(benchmark::State& state) {
    const auto snapshot = fullSnapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PrometheusEncoder::encode(snapshot));
    }
}
BENCHMARK(BM_EncodeSnapshotPrometheus);

void parseAndRoute(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        auto parsed = LoopbackHTTP::parse(bytes);
        // get_if yields null when parse returned another alternative; badRequest then takes the
        // place of a route.
        auto* request = std::get_if<LoopbackHTTP::Request>(&parsed);
        benchmark::DoNotOptimize(request ? LoopbackHTTP::route(*request, 9273)
                                         : LoopbackHTTP::Route::badRequest);
    }
}

void BM_ParseAndRouteTypicalRequest(benchmark::State& state) {
    // The port in the Host header is the 9273 that parseAndRoute passes to route; keep the two
    // equal.
    parseAndRoute(state,
                  "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9273\r\n"
                  "User-Agent: Prometheus/2.45.0\r\nAccept: text/plain;version=0.0.4\r\n"
                  "Accept-Encoding: gzip\r\nX-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\n");
}
BENCHMARK(BM_ParseAndRouteTypicalRequest);

void BM_ParseAndRoute8KiBHead(benchmark::State& state) {
    std::string head = "GET /v1/status HTTP/1.1\r\nHost: localhost\r\n";
    // A filler line is at most 32 bytes here, so the loop ends at 8,183 bytes or less and the
    // subtraction below cannot wrap. The current size in the name makes each filler header
    // distinct.
    while (head.size() < 8192 - 40) {
        head += "X-Filler-" + std::to_string(head.size()) + ": some value here\r\n";
    }
    head.append(8192 - head.size(), 'x');
    // The first line break ends the padding and the second closes the head, which brings 8,192
    // bytes to 8,196.
    head += "\r\n\r\n";
    parseAndRoute(state, head);
}
BENCHMARK(BM_ParseAndRoute8KiBHead);

class WidgetFileBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string; directory
        // keeps its own copy of the result.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmere-bench-XXXXXX").string();
        directory = ::mkdtemp(pattern.data());
        WidgetTrends trends;
        std::vector<double> values(60);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // A sawtooth from 0 to 16/17 (about 0.94), so the values stay below 1.0.
            values[i] = static_cast<double>(i % 17) / 17.0;
        }
        trends.cpu = WidgetTrendSeries::make(values, 1.0);
        trends.memory = WidgetTrendSeries::make(values, 1.0);
        trends.network = WidgetTrendSeries::make(values, std::nullopt);
        trends.power = WidgetTrendSeries::make(values, std::nullopt);
        file = WidgetSnapshotFile(fullSnapshot(), 1700000001.0, trends, "standard");
    }
    void TearDown(const benchmark::State&) override {
        // With an error_code, a failed removal is reported there instead of thrown, so cleanup
        // cannot end the run.
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::filesystem::path directory;
    WidgetSnapshotFile file;
};

BENCHMARK_F(WidgetFileBench, Write)(benchmark::State& state) {
    WidgetSnapshotStore store(directory);
    for (auto _ : state) {
        store.write(file);
    }
}

BENCHMARK_F(WidgetFileBench, Read)(benchmark::State& state) {
    WidgetSnapshotStore store(directory);
    // SetUp builds the file in memory only, so it has to be stored once, untimed, before there is
    // anything to read.
    store.write(file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.read());
    }
}

}  // namespace
}  // namespace quillmere
