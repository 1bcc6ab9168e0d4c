// What a time or date text costs: the history chart labels its axis and
// every event row with a time of day, so one paint asks for dozens.

#include <benchmark/benchmark.h>

#include <QLocale>

#include "DesignSystem/Qt/DateTimeText.h"

namespace quillmere {
namespace {

// 2026-12-15 15:04:09 UTC.
constexpr double afternoon = 1'797'347'049;

void useLocale(benchmark::State& state) {
    QLocale::setDefault(state.range(0) == 0 ? QLocale(QLocale::English, QLocale::UnitedStates)
                                            : QLocale(QLocale::German, QLocale::Germany));
}

void BM_TimeOfDay(benchmark::State& state) {
    useLocale(state);
    double t = afternoon;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DateTimeText::timeOfDay(t));
        t += 60;
    }
}
BENCHMARK(BM_TimeOfDay)->Arg(0)->Arg(1);

void BM_DateAndTimeWithSeconds(benchmark::State& state) {
    useLocale(state);
    double t = afternoon;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DateTimeText::dateAndTime(t, true));
        t += 61;
    }
}
BENCHMARK(BM_DateAndTimeWithSeconds)->Arg(0)->Arg(1);

}  // namespace
}  // namespace quillmere
