// What the transcript listeners cost:
//  - the first pass of a Claude Code listener over a tree of recent
//    transcripts (tailer plus parser producing activities), per GB, next to
//    simdjson's DOM parse of every line of the same files;
//  - one idle poll over 10,000 quiet old transcripts, with the lstat calls
//    it makes;
//  - the peak resident memory of the first pass.
// The trees are generated under $TMPDIR (or /tmp) and removed at exit.
// VESSAMIRE_BENCH_MB sets the size of the recent tree (default 1024).
//
// Run the first pass alone for a clean peak-memory figure:
//   ListenersBenchmark --benchmark_filter=FirstPass
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/FileTailer.h"
#include "Listeners/TranscriptListener.h"
#include "Platform/Clock.h"
#include "Sessions/ToolCatalog.h"

namespace {

std::atomic<long> lstatCalls{0};
std::atomic<long> statCalls{0};

}  // namespace

// Counting interposers: the library's calls resolve to these in this program.
extern "C" int lstat(const char* __restrict path, struct stat* __restrict buffer) noexcept {
  lstatCalls.fetch_add(1, std::memory_order_relaxed);
  return ::fstatat(AT_FDCWD, path, buffer, AT_SYMLINK_NOFOLLOW);
}
extern "C" int stat(const char* __restrict path, struct stat* __restrict buffer) noexcept {
  statCalls.fetch_add(1, std::memory_order_relaxed);
  return ::fstatat(AT_FDCWD, path, buffer, 0);
}

namespace {

namespace fs = std::filesystem;
using vessamire::ClaudeCodeTranscriptParser;
using vessamire::FileTailer;
using vessamire::Time;
using vessamire::ToolCatalog;
using vessamire::TranscriptListener;
using Json = nlohmann::json;

double processCPUSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double peakResidentMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// A directory removed with its contents at exit.
struct GeneratedTree {
  std::string path;
  std::uint64_t bytes = 0;
  std::size_t files = 0;
  std::size_t lines = 0;
  explicit GeneratedTree(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vessamire-bench-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~GeneratedTree() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Realistic transcript lines: the keys Claude Code writes, in its order.
class TranscriptWriter {
 public:
  TranscriptWriter(std::mt19937_64& random, std::string sessionID, std::string cwd)
      : random_(random), sessionID_(std::move(sessionID)), cwd_(std::move(cwd)) {}

  std::string prompt(const std::string& text) { return finish(base("user", {{"role", "user"}, {"content", text}})); }

  std::string toolUse(const std::string& id, const std::string& name, const Json& input) {
    Json message = {{"model", "claude-sonnet-4-5"},
                    {"id", "msg_" + token()},
                    {"type", "message"},
                    {"role", "assistant"},
                    {"content",
                     Json::array({Json{{"type", "text"}, {"text", "Let me check that with " + name + "."}},
                                  Json{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", input}}})},
                    {"stop_reason", "tool_use"},
                    {"usage", {{"input_tokens", 1234}, {"output_tokens", 56}, {"cache_read_input_tokens", 40000}}}};
    return finish(base("assistant", message));
  }

  std::string toolResult(const std::string& id, const std::string& output) {
    Json line = base("user", {{"role", "user"},
                              {"content", Json::array({Json{{"tool_use_id", id}, {"type", "tool_result"},
                                                            {"content", output}, {"is_error", false}}})}});
    line["toolUseResult"] = {{"stdout", output}, {"stderr", ""}, {"interrupted", false}, {"isImage", false}};
    return finish(std::move(line));
  }

  std::string reply(const std::string& text) {
    Json message = {{"role", "assistant"},
                    {"content", Json::array({Json{{"type", "text"}, {"text", text}}})},
                    {"stop_reason", "end_turn"}};
    return finish(base("assistant", message));
  }

  std::string turnDuration() {
    Json line = base("system", nullptr);
    line.erase("message");
    line["subtype"] = "turn_duration";
    line["durationMs"] = 81234;
    return finish(std::move(line));
  }

  std::string token() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(24, 'x');
    for (auto& c : out) c = letters[random_() % (sizeof letters - 1)];
    return out;
  }

 private:
  Json base(const std::string& type, Json message) {
    Json line = Json::object();
    line["parentUuid"] = previous_;
    line["isSidechain"] = false;
    line["userType"] = "external";
    line["cwd"] = cwd_;
    line["sessionId"] = sessionID_;
    line["version"] = "2.0.14";
    line["gitBranch"] = "main";
    line["type"] = type;
    line["message"] = std::move(message);
    previous_ = token();
    line["uuid"] = previous_;
    second_ += 1 + random_() % 20;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2025-03-01T%02d:%02d:%02d.%03dZ", static_cast<int>(second_ / 3600 % 24),
                  static_cast<int>(second_ / 60 % 60), static_cast<int>(second_ % 60), static_cast<int>(random_() % 1000));
    line["timestamp"] = stamp;
    return line;
  }
  std::string finish(Json line) { return line.dump() + "\n"; }

  std::mt19937_64& random_;
  std::string sessionID_;
  std::string cwd_;
  std::string previous_ = "";
  long second_ = 0;
};

// Tool output: source lines, log lines, quotes, tabs and non-ASCII text.
std::string toolOutput(std::mt19937_64& random, std::size_t size) {
  static const char* const pool[] = {
      "    return std::string(\"value\") + suffix;\n",
      "2025-03-01T12:34:56Z INFO request served in 12ms path=/api/items?id=42\n",
      "\tat com.example.Service.handle(Service.java:128)\n",
      "  ✓ renders the café menu (3 ms)\n",
      "diff --git a/src/main.rs b/src/main.rs\n",
      "{\"name\": \"vessamire\", \"version\": \"1.0.0\", \"private\": true}\n",
      "warning: unused variable: `count` → consider prefixing with an underscore\n",
      "        if (error) { return error; }\n",
  };
  std::string out;
  out.reserve(size + 128);
  while (out.size() < size) out += pool[random() % std::size(pool)];
  return out;
}

// A tree of recent Claude Code transcripts of about `megabytes` MB.
const GeneratedTree& recentTree() {
  static GeneratedTree tree = [] {
    GeneratedTree generated("recent");
    const char* configured = std::getenv("VESSAMIRE_BENCH_MB");
    const std::uint64_t target = static_cast<std::uint64_t>(configured ? std::atof(configured) : 1024) * 1000000;
    std::mt19937_64 random(20250301);
    std::uniform_real_distribution<double> logSize(std::log(1000.0), std::log(500000.0));
    static const char* const tools[] = {"Bash", "Read", "Grep", "Edit", "Glob", "WebFetch"};
    std::size_t session = 0;
    while (generated.bytes < target) {
      const std::string project = generated.path + "/-home-user-project" + std::to_string(session % 12);
      fs::create_directories(project);
      TranscriptWriter writer(random, "session-" + std::to_string(session), "/home/user/project" + std::to_string(session % 12));
      std::ofstream out(project + "/" + writer.token() + ".jsonl", std::ios::binary);
      ++generated.files;
      const std::uint64_t sessionTarget = 4000000 + random() % 28000000;
      std::uint64_t written = 0;
      auto put = [&](const std::string& line) {
        out << line;
        written += line.size();
        generated.bytes += line.size();
        ++generated.lines;
      };
      while (written < sessionTarget && generated.bytes < target) {
        put(writer.prompt("Please look at the failing test in src/cache.cpp and fix it; keep the API the same."));
        const int steps = 3 + static_cast<int>(random() % 12);
        for (int step = 0; step < steps; ++step) {
          const std::string id = "toolu_" + writer.token();
          const char* tool = tools[random() % std::size(tools)];
          const Json input = std::string(tool) == "Bash"
                                 ? Json{{"command", random() % 20 == 0 ? "git push origin main" : "make test 2>&1 | tail -50"},
                                        {"description", "Run the tests"}}
                                 : Json{{"file_path", "/home/user/project/src/cache.cpp"}, {"limit", 400}};
          put(writer.toolUse(id, tool, input));
          put(writer.toolResult(id, toolOutput(random, static_cast<std::size_t>(std::exp(logSize(random))))));
        }
        put(writer.reply("I fixed the off-by-one in the eviction loop; all 214 tests pass now."));
        put(writer.turnDuration());
      }
      ++session;
    }
    return generated;
  }();
  return tree;
}

// 10,000 small transcripts last changed 30 days ago, in 100 project folders.
const GeneratedTree& quietTree() {
  static GeneratedTree tree = [] {
    GeneratedTree generated("quiet");
    std::mt19937_64 random(7);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (int project = 0; project < 100; ++project) {
      const std::string folder = generated.path + "/-home-user-p" + std::to_string(project);
      fs::create_directories(folder);
      for (int file = 0; file < 100; ++file) {
        TranscriptWriter writer(random, "old-" + std::to_string(project * 100 + file), "/home/user/p");
        const std::string path = folder + "/" + writer.token() + ".jsonl";
        std::ofstream(path, std::ios::binary) << writer.prompt("Old question") << writer.reply("Old answer");
        fs::last_write_time(path, old);
        ++generated.files;
      }
      fs::last_write_time(folder, old);
    }
    fs::last_write_time(generated.path, old);
    return generated;
  }();
  return tree;
}

void FirstPass(benchmark::State& state) {
  const auto& tree = recentTree();
  std::size_t activities = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double before = processCPUSeconds();
    TranscriptListener listener(tree.path, std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()),
                                6 * 3600);
    auto result = listener.poll(vessamire::platform::wallClockNow());
    activities = result.size();
    benchmark::DoNotOptimize(result);
    cpu += processCPUSeconds() - before;
  }
  const double gigabytes = static_cast<double>(tree.bytes) / 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tree.bytes));
  state.counters["GB"] = gigabytes;
  state.counters["files"] = static_cast<double>(tree.files);
  state.counters["lines"] = static_cast<double>(tree.lines);
  state.counters["activities"] = static_cast<double>(activities);
  state.counters["cpu_s_per_GB"] = cpu / static_cast<double>(state.iterations()) / gigabytes;
  state.counters["peak_rss_MB"] = peakResidentMB();
}
BENCHMARK(FirstPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tailer's share: finding, reading and splitting the same files.
void FirstPassTailerOnly(benchmark::State& state) {
  const auto& tree = recentTree();
  double cpu = 0;
  for (auto _ : state) {
    const double before = processCPUSeconds();
    FileTailer tailer(tree.path, 6 * 3600, FileTailer::defaultRescanInterval, FileTailer::Cadence::standard,
                      [](const std::string&) { return true; });
    std::size_t lines = 0;
    tailer.poll(vessamire::platform::wallClockNow(), {}, [&](const FileTailer::BatchView& batch) { lines += batch.lines.size(); });
    benchmark::DoNotOptimize(lines);
    cpu += processCPUSeconds() - before;
  }
  const double gigabytes = static_cast<double>(tree.bytes) / 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tree.bytes));
  state.counters["cpu_s_per_GB"] = cpu / static_cast<double>(state.iterations()) / gigabytes;
}
BENCHMARK(FirstPassTailerOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// simdjson's DOM parse of every line of the same files (lines already in
// memory, with padding: the parse alone is timed).
void DomParseEveryLine(benchmark::State& state) {
  const auto& tree = recentTree();
  std::vector<std::string> lines;
  lines.reserve(tree.lines);
  for (const auto& entry : fs::recursive_directory_iterator(tree.path)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    for (std::string text; std::getline(in, text);) {
      std::string padded;
      padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
      padded.append(text);
      lines.push_back(std::move(padded));
    }
  }
  simdjson::dom::parser parser;
  double cpu = 0;
  std::size_t failures = 0;
  for (auto _ : state) {
    const double before = processCPUSeconds();
    for (const auto& text : lines) {
      auto document = parser.parse(text.data(), text.size(), false);
      failures += document.error() ? 1 : 0;
      benchmark::DoNotOptimize(document);
    }
    cpu += processCPUSeconds() - before;
  }
  const double gigabytes = static_cast<double>(tree.bytes) / 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tree.bytes));
  state.counters["cpu_s_per_GB"] = cpu / static_cast<double>(state.iterations()) / gigabytes;
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(DomParseEveryLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// One poll of a listener over 10,000 quiet old transcripts, after its first
// pass. `gap` is the time since the previous poll, in tenths of a second:
// 0 (nothing is due), 10 (a one-second loop: the quiet directories are due
// every second poll, the dormant files every fifth) or 50 (everything due).
void IdlePoll(benchmark::State& state) {
  const auto& tree = quietTree();
  const double gap = static_cast<double>(state.range(0)) / 10.0;
  FileTailer::Clocks clocks{[] { return 1000.0; }, vessamire::platform::realTimeSeconds};  // no rescan while measured
  TranscriptListener listener(tree.path, std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()),
                              6 * 3600, clocks);
  Time now = vessamire::platform::wallClockNow();
  listener.poll(now);  // the first pass: lists every folder, reads nothing old
  long lstats = 0;
  long stats = 0;
  std::size_t activities = 0;
  for (auto _ : state) {
    now += gap;
    const long lstatBefore = lstatCalls.load();
    const long statBefore = statCalls.load();
    activities += listener.poll(now).size();
    lstats += lstatCalls.load() - lstatBefore;
    stats += statCalls.load() - statBefore;
  }
  state.counters["files"] = static_cast<double>(tree.files);
  state.counters["lstat_per_poll"] = static_cast<double>(lstats) / static_cast<double>(state.iterations());
  state.counters["stat_per_poll"] = static_cast<double>(stats) / static_cast<double>(state.iterations());
  state.counters["activities"] = static_cast<double>(activities);
}
BENCHMARK(IdlePoll)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
