// Reading subscription usage: one Codex token_count line; the last reading
// of a 3 MiB rollout file (its final mebibyte read and split, lines parsed
// from the end); a poll over 200 unchanged rollout files (only the folder
// walk and the dates); and the meters of a snapshot with locale reset texts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Foundation/TimeZone.h"
#include "Stats/SubscriptionUsage.h"
#include "Stats/SubscriptionUsageReader.h"
#include "Stats/UsageLimits.h"

namespace vessamire {
namespace {
namespace subscriptionUsageBenchmark {

const std::string tokenCount =
    R"({"timestamp":"2025-03-01T12:00:01.500Z","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":123456,"output_tokens":7890}},"rate_limits":{"primary":{"used_percent":12.5,"window_minutes":300,"resets_at":1740800000},"secondary":{"used_percent":40,"window_minutes":10080,"resets_at":1741000000},"plan_type":"pro"}}})";

// A rollout of 3 MiB: message lines with one token_count event early in
// the final mebibyte, so most of that mebibyte is parsed line by line.
std::string rolloutText() {
  const std::string message =
      R"({"timestamp":"2025-03-01T12:00:00.500Z","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":")" +
      std::string(600, 'x') + R"("}]}})" + "\n";
  std::string text;
  while (text.size() < 2 * 1024 * 1024 + 4096) text += message;
  text += tokenCount + "\n";
  while (text.size() < 3 * 1024 * 1024) text += message;
  return text;
}

struct Folder {
  std::filesystem::path path;
  Folder() {
    path = std::filesystem::temp_directory_path() / ("vessamire-usage-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

void BM_CodexLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SubscriptionUsage::codex(tokenCount));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tokenCount.size()));
}
BENCHMARK(BM_CodexLine);

void BM_LastCodexUsage(benchmark::State& state) {
  Folder folder;
  const auto file = (folder.path / "rollout-big.jsonl").string();
  std::ofstream(file, std::ios::binary) << rolloutText();
  for (auto _ : state) benchmark::DoNotOptimize(SubscriptionUsage::lastCodexUsage(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_LastCodexUsage)->Unit(benchmark::kMillisecond);

void BM_PollUnchanged(benchmark::State& state) {
  Folder folder;
  for (int day = 0; day < 20; ++day) {
    const auto dayFolder = folder.path / "2025" / "03" / std::to_string(day + 1);
    std::filesystem::create_directories(dayFolder);
    for (int session = 0; session < 10; ++session) {
      std::ofstream(dayFolder / ("rollout-" + std::to_string(session) + ".jsonl")) << tokenCount << "\n";
    }
  }
  SubscriptionUsageReader reader(folder.path.string(), (folder.path / "claude-rate-limits.json").string());
  benchmark::DoNotOptimize(reader.poll());
  for (auto _ : state) benchmark::DoNotOptimize(reader.poll());
}
BENCHMARK(BM_PollUnchanged)->Unit(benchmark::kMicrosecond);

void BM_Meters(benchmark::State& state) {
  const auto zone = TimeZone::named("Europe/Paris");
  const Time now = 760000000;
  SubscriptionUsageReader::Snapshot snapshot;
  snapshot.claude = SubscriptionUsage{{{300, 42, now + 7500}, {10080, 7, now + 200000}}, std::nullopt, now};
  snapshot.codex = SubscriptionUsage{{{10080, 81, now + 700000}, {300, 93, now + 60}}, "pro", now};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        UsageLimits(snapshot, {AgentKind::claudeCode, AgentKind::codex}, now, zone.value(), "en_US"));
  }
}
BENCHMARK(BM_Meters);

}  // namespace subscriptionUsageBenchmark
}  // namespace
}  // namespace vessamire
