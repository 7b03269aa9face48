// What the transcript listeners cost:
//  - the first pass of a Claude Code listener over a tree of recent
//    transcripts (tailer plus parser producing activities), in CPU seconds
//    per GB, next to a lean loop over the same files that reads each one
//    and parses every line in place with simdjson's DOM parser; on two
//    trees of the same total size: 500 transcripts, and 10,000 (the shape
//    of a long-used machine), of long plain-text lines (prompts, tool uses
//    and tool results of 0.5-20 KB, few escapes);
//  - one idle poll over 10,000 quiet old transcripts, with the lstat calls
//    it makes;
//  - the peak resident memory of the first pass, and the page faults it
//    takes (the memory its activities need, first touched).
// The trees are generated under $TMPDIR (or /tmp) and removed at exit.
// VESSAMIRE_BENCH_MB sets each recent tree's size (default 1100).
// VESSAMIRE_BENCH_DIR names a folder where the recent trees are kept and
// found again by later runs (for profiling only the passes).
//
// Run the first pass alone for a clean peak-memory figure:
//   ListenersBenchmark --benchmark_filter=FirstPass/500
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Listeners/ClaudeCodeTranscriptParser.h"
#include "Listeners/FileTailer.h"
#include "Listeners/TranscriptListener.h"
#include "Platform/Clock.h"
#include "Sessions/ToolCatalog.h"
#include "TranscriptText.h"

namespace {

std::atomic<long> lstatCalls{0};
std::atomic<long> statCalls{0};

}  // namespace

// Counting interposers: the library's calls resolve to these in this program.
// A look at a node not following links counts as an lstat, whether by path
// or relative to a directory handle.
extern "C" int fstatat(int directory, const char* __restrict path, struct stat* __restrict buffer, int flags) noexcept {
  ((flags & AT_SYMLINK_NOFOLLOW) != 0 ? lstatCalls : statCalls).fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>(::syscall(SYS_newfstatat, directory, path, buffer, flags));
}
extern "C" int lstat(const char* __restrict path, struct stat* __restrict buffer) noexcept {
  return fstatat(AT_FDCWD, path, buffer, AT_SYMLINK_NOFOLLOW);
}
extern "C" int stat(const char* __restrict path, struct stat* __restrict buffer) noexcept {
  return fstatat(AT_FDCWD, path, buffer, 0);
}

namespace {

namespace fs = std::filesystem;
using vessamire::ClaudeCodeTranscriptParser;
using vessamire::FileTailer;
using vessamire::Time;
using vessamire::ToolCatalog;
using vessamire::TranscriptListener;
using Json = nlohmann::json;
using vessamire::testing::plainText;
using vessamire::testing::randomToken;

double processCPUSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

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
  bool kept = false;
  explicit GeneratedTree(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vessamire-bench-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  // A tree kept in `folder`: `path` is the folder's `name`, and its totals
  // sit beside it in `name.totals`.
  GeneratedTree(const std::string& folder, const std::string& name) : path(folder + "/" + name), kept(true) {}
  std::string totalsPath() const { return path + ".totals"; }
  bool loadTotals() {
    std::ifstream totals(totalsPath());
    return static_cast<bool>(totals >> bytes >> files >> lines) && fs::is_directory(path);
  }
  void saveTotals() const { std::ofstream(totalsPath()) << bytes << ' ' << files << ' ' << lines << '\n'; }
  ~GeneratedTree() {
    if (kept) return;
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

  std::string token() { return randomToken(random_); }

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

// Lines in the shape Claude Code 2.1 writes them, keys in its order.
class ShapedWriter {
 public:
  ShapedWriter(std::mt19937_64& random, std::string sessionID, std::string cwd)
      : random_(random), sessionID_(std::move(sessionID)), cwd_(std::move(cwd)) {}

  std::string prompt(std::size_t size) {
    return head("user") + R"("message":{"role":"user","content":")" + plainText(random_, size) + R"("},)" + tail();
  }
  std::string toolUse(const std::string& id, std::size_t size) {
    const bool push = random_() % 25 == 0;
    return head("assistant") + R"("message":{"model":"claude-sonnet-4-5","id":"msg_)" + token() +
           R"(","type":"message","role":"assistant","content":[{"type":"text","text":")" + plainText(random_, size) +
           R"("},{"type":"tool_use","id":")" + id + R"(","name":"Bash","input":{"command":")" +
           (push ? "git push origin main" : "make test 2>&1 | tail -50") +
           R"(","description":"Run the tests"}}],"stop_reason":"tool_use","stop_sequence":null,"usage":{"input_tokens":1234,"cache_read_input_tokens":40000,"output_tokens":56}},"requestId":"req_)" +
           token() + R"(",)" + tail();
  }
  std::string toolResult(const std::string& id, std::size_t size) {
    const std::string output = plainText(random_, size / 2);
    return head("user") + R"("message":{"role":"user","content":[{"tool_use_id":")" + id +
           R"(","type":"tool_result","content":")" + output + R"(","is_error":false}]},)" +
           R"("toolUseResult":{"stdout":")" + output + R"(","stderr":"","interrupted":false,"isImage":false},)" + tail();
  }
  std::string reply(std::size_t size) {
    return head("assistant") + R"("message":{"role":"assistant","content":[{"type":"text","text":")" +
           plainText(random_, size) + R"("}],"stop_reason":"end_turn"},)" + tail();
  }
  std::string token() { return randomToken(random_); }

 private:
  std::string head(const char* type) {
    return R"({"parentUuid":")" + previous_ + R"(","isSidechain":false,"userType":"external","cwd":")" + cwd_ +
           R"(","sessionId":")" + sessionID_ + R"(","version":"2.1.3","gitBranch":"main","type":")" + type + R"(",)";
  }
  std::string tail() {
    previous_ = token();
    second_ += 1 + static_cast<long>(random_() % 20);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2025-03-01T%02d:%02d:%02d.%03dZ", static_cast<int>(second_ / 3600 % 24),
                  static_cast<int>(second_ / 60 % 60), static_cast<int>(second_ % 60), static_cast<int>(random_() % 1000));
    return R"("uuid":")" + previous_ + R"(","timestamp":")" + stamp + "\"}\n";
  }

  std::mt19937_64& random_;
  std::string sessionID_;
  std::string cwd_;
  std::string previous_ = "none";
  long second_ = 0;
};

// A tree of `files` recent Claude Code transcripts of VESSAMIRE_BENCH_MB MB
// in all (default 1100), in 12 project folders.
const GeneratedTree& shapedTree(std::size_t files) {
  static std::map<std::size_t, std::unique_ptr<GeneratedTree>> trees;
  auto& slot = trees[files];
  if (slot) return *slot;
  const char* keptIn = std::getenv("VESSAMIRE_BENCH_DIR");
  if (keptIn && *keptIn) {
    fs::create_directories(keptIn);
    slot = std::make_unique<GeneratedTree>(keptIn, "shaped" + std::to_string(files));
    if (slot->loadTotals()) return *slot;
    std::error_code ignored;
    fs::remove_all(slot->path, ignored);
  } else {
    slot = std::make_unique<GeneratedTree>("shaped" + std::to_string(files));
  }
  GeneratedTree& generated = *slot;
  const char* configured = std::getenv("VESSAMIRE_BENCH_MB");
  const std::uint64_t target = static_cast<std::uint64_t>((configured ? std::atof(configured) : 1100) * 1e6);
  const std::uint64_t perFile = target / files;
  std::mt19937_64 random(20250301 + files);
  std::uniform_real_distribution<double> logSize(std::log(500.0), std::log(20000.0));
  const auto size = [&] { return static_cast<std::size_t>(std::exp(logSize(random))); };
  for (std::size_t session = 0; session < files; ++session) {
    const std::string project = generated.path + "/-home-user-project" + std::to_string(session % 12);
    fs::create_directories(project);
    ShapedWriter writer(random, "session-" + std::to_string(session), "/home/user/project" + std::to_string(session % 12));
    std::string bytes;
    bytes.reserve(perFile + 100000);
    const auto put = [&](const std::string& line) {
      bytes += line;
      ++generated.lines;
    };
    while (bytes.size() < perFile) {
      put(writer.prompt(size()));
      const int steps = 1 + static_cast<int>(random() % 6);
      for (int step = 0; step < steps && bytes.size() < perFile; ++step) {
        const std::string id = "toolu_" + writer.token();
        put(writer.toolUse(id, size() / 8));
        put(writer.toolResult(id, size()));
      }
      put(writer.reply(size()));
    }
    vessamire::testing::writeThrough(project + "/" + writer.token() + ".jsonl", bytes);
    generated.bytes += bytes.size();
    ++generated.files;
  }
  if (generated.kept) generated.saveTotals();
  return generated;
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

void reportTree(benchmark::State& state, const GeneratedTree& tree, double cpu) {
  const double gigabytes = static_cast<double>(tree.bytes) / 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tree.bytes));
  state.counters["GB"] = gigabytes;
  state.counters["files"] = static_cast<double>(tree.files);
  state.counters["lines"] = static_cast<double>(tree.lines);
  state.counters["cpu_s_per_GB"] = cpu / static_cast<double>(state.iterations()) / gigabytes;
}

// The first pass of a listener over a shaped tree of `range(0)` files.
void FirstPass(benchmark::State& state) {
  const auto& tree = shapedTree(static_cast<std::size_t>(state.range(0)));
  std::size_t activities = 0;
  double cpu = 0;
  long faults = 0;
  for (auto _ : state) {
    const long faultsBefore = minorFaults();
    const double before = processCPUSeconds();
    TranscriptListener listener(tree.path, std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()),
                                6 * 3600);
    auto result = listener.poll(vessamire::platform::wallClockNow());
    activities = result.size();
    benchmark::DoNotOptimize(result);
    cpu += processCPUSeconds() - before;
    faults += minorFaults() - faultsBefore;
  }
  reportTree(state, tree, cpu);
  state.counters["activities"] = static_cast<double>(activities);
  state.counters["page_faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = peakResidentMB();
}
BENCHMARK(FirstPass)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lean loop the first pass is measured against: list the tree, read
// each file whole, parse every line in place with simdjson's DOM parser.
void LeanDomLoop(benchmark::State& state) {
  const auto& tree = shapedTree(static_cast<std::size_t>(state.range(0)));
  simdjson::dom::parser parser;
  std::string buffer;
  double cpu = 0;
  std::size_t failures = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    const double before = processCPUSeconds();
    for (const auto& entry : fs::recursive_directory_iterator(tree.path)) {
      if (!entry.is_regular_file()) continue;
      const int descriptor = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      if (descriptor < 0) continue;
      struct stat status {};
      ::fstat(descriptor, &status);
      const auto size = static_cast<std::size_t>(status.st_size);
      if (buffer.size() < size + simdjson::SIMDJSON_PADDING) buffer.resize(size + simdjson::SIMDJSON_PADDING);
      std::size_t got = 0;
      while (got < size) {
        const ssize_t n = ::read(descriptor, buffer.data() + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      ::close(descriptor);
      const char* data = buffer.data();
      for (std::size_t start = 0; start < got;) {
        const void* feed = std::memchr(data + start, '\n', got - start);
        const std::size_t end = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - data) : got;
        if (end > start) {
          auto document = parser.parse(data + start, end - start, false);
          failures += document.error() ? 1 : 0;
          ++lines;
          benchmark::DoNotOptimize(document);
        }
        start = end + 1;
      }
    }
    cpu += processCPUSeconds() - before;
  }
  reportTree(state, tree, cpu);
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(LeanDomLoop)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tailer's share: finding, reading and splitting the same files.
void FirstPassTailerOnly(benchmark::State& state) {
  const auto& tree = shapedTree(static_cast<std::size_t>(state.range(0)));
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
  reportTree(state, tree, cpu);
}
BENCHMARK(FirstPassTailerOnly)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
