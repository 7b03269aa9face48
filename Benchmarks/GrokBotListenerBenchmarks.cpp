// Costs of following Grok Bot: decoding a large replica, and one idle pass
// of the listener over a persistence directory with many agents.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Foundation/Time.h"
#include "Listeners/GrokBotListener.h"
#include "Listeners/GrokBotReplica.h"

// Header-only: the file names Grok Bot gives its keys, as the tests build them.
#include "GrokBotFiles.h"

namespace {
namespace grokBotListenerBenchmarks {

using namespace vessamire;
namespace grokbot = vessamire::testing::grokbot;

// Generates Grok Bot persistence files as JSON text and times two things: decoding one replica in
// memory, and a listener pass over a directory where nothing has changed. Both use the same
// replica generator, with timestamps counted from this moment in Unix milliseconds. The listener
// benchmark writes one replica per agent and a roster naming the same ids, polls once untimed to
// take them in, and then repeats the poll with the same time.
constexpr long long firstMs = 1'800'000'000'000;

// Entries are one second apart and alternate user and assistant, starting with user: entry 1 is
// from the assistant at 1800000001000. With zero entries the result is still valid JSON with an
// empty list.
std::string replica(long entries) {
  std::string out = R"({"value":{"entries":[)";
  for (long i = 0; i < entries; ++i) {
    if (i > 0) out += ',';
    out += R"({"id":"entry-)" + std::to_string(i) + R"(","seq":)" + std::to_string(i) + R"(,"timestampMs":)" +
           std::to_string(firstMs + i * 1000) +
           (i % 2 ? R"(,"kind":"message","role":"assistant")" : R"(,"kind":"message","role":"user")") +
           R"(,"message":{"type":"text","text":"Some words of the transcript that make the entry realistic."}})";
  }
  return out + "]}}";
}

void DecodeReplica(benchmark::State& state) {
  const std::string bytes = replica(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GrokBotReplica::entries(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(DecodeReplica)->Arg(100)->Arg(40'000)->Unit(benchmark::kMicrosecond);

void IdleListenerPass(benchmark::State& state) {
  const long agents = state.range(0);
  // mkdtemp overwrites the six X's in place, so this must be a writable string; afterwards it
  // holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "grok-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::filesystem::path directory = pattern;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the listener can read it.
    std::ofstream(directory / name, std::ios::binary) << bytes;
  };
  std::string roster = R"({"value":{"rows":[)";
  for (long i = 0; i < agents; ++i) {
    const std::string id = "agent" + std::to_string(i);
    if (i > 0) roster += ',';
    roster += R"({"id":")" + id + R"(","name":"Agent","lastActivityAt":)" + std::to_string(firstMs) + "}";
    // The file name is derived from the id in the roster row, which ties each replica to its
    // agent.
    write(grokbot::replicaFileName("acct", id), replica(20));
  }
  write(grokbot::rosterFileName("acct"), roster + "]}}");

  // The callback returns a constant and the poll time below is fixed, so the timed passes don't
  // depend on the clock.
  GrokBotListener listener(directory.string(), 21600, 45, [] { return std::int64_t{1'900'000'000}; });
  const Time now = TimeBase::fromUnixMilliseconds(static_cast<double>(firstMs) + 1000);
  // The first pass has to read the files; left inside the loop, it would be counted as an idle
  // one.
  benchmark::DoNotOptimize(listener.poll(now));
  for (auto _ : state) benchmark::DoNotOptimize(listener.poll(now));
  // Runs after the last poll, since the listener needs the directory until then.
  std::filesystem::remove_all(directory);
}
BENCHMARK(IdleListenerPass)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace grokBotListenerBenchmarks
}  // namespace
