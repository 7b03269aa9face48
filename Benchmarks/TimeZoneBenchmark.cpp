// What the user's calendar costs per question: the counters and the ledger
// ask for the local day of every activity, so an offset lookup, the local
// fields of an instant and the instant of a local time should stay well under
// a microsecond; formatting is rarer (texts shown to the user).
#include <benchmark/benchmark.h>

#include "Foundation/Calendar.h"
#include "Foundation/LocalDateFormat.h"
#include "Foundation/TimeZone.h"

namespace {
namespace timeZoneBenchmark {

using namespace vessamire;

TimeZone newYork() { return *TimeZone::named("America/New_York"); }

// Instants spread over 2024, one every 37 minutes.
Time instantAt(int64_t index) { return 725846400.0 + static_cast<double>(index % 14200) * 2220.0; }

void BM_ResolveZone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TimeZone::named("America/New_York"));
}
BENCHMARK(BM_ResolveZone);

void BM_Offset(benchmark::State& state) {
  const auto zone = newYork();
  int64_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(zone.offset(instantAt(index++)));
}
BENCHMARK(BM_Offset);

void BM_OffsetAfter2037(benchmark::State& state) {
  const auto zone = newYork();
  int64_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(zone.offset(instantAt(index++) + 2.0e9));
}
BENCHMARK(BM_OffsetAfter2037);

void BM_LocalDateTime(benchmark::State& state) {
  const auto zone = newYork();
  int64_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(zone.localDateTime(instantAt(index++)));
}
BENCHMARK(BM_LocalDateTime);

void BM_InstantOfLocalNoon(benchmark::State& state) {
  const auto zone = newYork();
  int day = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zone.instant({2024, 1, 1 + day, 12, 0, 0}));
    day = (day + 1) % 366;
  }
}
BENCHMARK(BM_InstantOfLocalNoon);

void BM_IsWeekend(benchmark::State& state) {
  const auto calendar = Calendar::forLocale(newYork(), "en_US");
  int64_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(calendar.isWeekend(instantAt(index++)));
}
BENCHMARK(BM_IsWeekend);

void BM_FormatLocalDateTime(benchmark::State& state) {
  const LocalDateTime local{2024, 3, 5, 15, 5, 0};
  for (auto _ : state) benchmark::DoNotOptimize(formatLocalDateTime(local, "en_US", "EEEhmma"));
}
BENCHMARK(BM_FormatLocalDateTime);

}  // namespace timeZoneBenchmark
}  // namespace
