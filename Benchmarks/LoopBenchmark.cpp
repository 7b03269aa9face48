// What the listening loop costs while the agents are quiet, and how soon it
// reports a write to a transcript whose session waits for the user:
//  - IdleCPU: the process's CPU time (user + system, getrusage) per second
//    of a running ActivityStream with the default 1 s poll interval, as a
//    fraction of one core, over a home holding 10,000 quiet transcripts
//    spread over Claude Code, Codex, Cursor and pi, plus an OpenCode and a
//    Warp database and Grok Bot's persistence files;
//  - WakeLatency: from an append to an awaited Claude Code transcript to
//    the batch that carries it, median and worst over several appends, in
//    the same home with the same poll interval;
//  - IdlePass: one pass of the loop over that home, passes back to back.
// The home is generated under $TMPDIR (or /tmp) and removed at exit.
// VESSAMIRE_BENCH_IDLE_SECONDS sets the measured idle time (default 10).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Time.h"
#include "Listeners/ListeningLoop.h"
#include "Listeners/OpenCodeListener.h"
#include "Listeners/WarpAgentListener.h"
#include "Platform/Clock.h"

namespace {
namespace loopBenchmark {

namespace fs = std::filesystem;
using namespace vessamire;
using SteadyClock = std::chrono::steady_clock;

constexpr int transcriptCount = 10'000;

double processCPUSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void setAge(const std::string& path, double ageSeconds) {
  const double when = std::floor(TimeBase::toUnixSeconds(platform::wallClockNow()) - ageSeconds);
  timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

void execute(const std::string& database, const std::string& sql) {
  fs::create_directories(fs::path(database).parent_path());
  sqlite3* handle = nullptr;
  if (sqlite3_open(database.c_str(), &handle) != SQLITE_OK) std::abort();
  if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  sqlite3_close(handle);
}

// Whole seconds, as the generated lines have always been stamped.
std::string iso(double unixSeconds) {
  return internetDateTimeText(TimeBase::fromUnixSeconds(std::floor(unixSeconds)));
}

// A Claude Code line of session `session`.
std::string claudeLine(const std::string& session, const std::string& type, double unixSeconds,
                       const std::string& uuid, const std::string& message) {
  return R"({"type":")" + type + R"(","sessionId":")" + session + R"(","isSidechain":false,"timestamp":")" +
         iso(unixSeconds) + R"(","uuid":")" + uuid + R"(","cwd":"/work/app","message":)" + message + "}\n";
}

// The generated home: every agent at its default place.
struct QuietHome {
  std::string root;
  std::string home;
  std::string awaited;  // a Claude Code transcript waiting for the user
  int appended = 0;

  QuietHome() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vessamire-bench-loop-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    home = root + "/home";
    fs::create_directories(root + "/fs");
    const double now = std::floor(TimeBase::toUnixSeconds(platform::wallClockNow()));
    const double dayAgo = now - 86400;
    const std::string oldTurn =
        claudeLine("s", "user", dayAgo, "u1", R"({"role":"user","content":"Refactor the parser and add tests"})") +
        claudeLine("s", "assistant", dayAgo + 5, "a1",
                   R"({"role":"assistant","content":[{"type":"text","text":"Done."}],"stop_reason":"end_turn"})");
    std::vector<std::string> written;
    for (int index = 0; index < transcriptCount; ++index) {
      const std::string n = std::to_string(index);
      const std::string group = std::to_string(index % 50);
      std::string path;
      switch (index % 4) {
        case 0:
          path = home + "/.claude/projects/-work-project" + group + "/" + n + ".jsonl";
          break;
        case 1:
          path = home + "/.codex/sessions/2026/11/" + std::to_string(10 + index % 20) + "/rollout-2026-11-10T10-00-00-" +
                 n + ".jsonl";
          break;
        case 2:
          path = home + "/.cursor/projects/work-project" + group + "/agent-transcripts/" + n + "/" + n + ".jsonl";
          break;
        default:
          path = home + "/.pi/agent/sessions/--work-project" + group + "--/" + n + ".jsonl";
          break;
      }
      writeFile(path, oldTurn);
      written.push_back(path);
    }
    // The databases and persistence files, quiet too.
    const std::string openCode = OpenCodeListener::defaultDatabase({}, home);
    execute(openCode,
            "CREATE TABLE session (id TEXT PRIMARY KEY, project_id TEXT, parent_id TEXT, directory TEXT NOT NULL,"
            " title TEXT NOT NULL, version TEXT, time_created INTEGER NOT NULL, time_updated INTEGER NOT NULL);"
            "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT NOT NULL, time_created INTEGER,"
            " time_updated INTEGER, data TEXT NOT NULL);"
            "CREATE TABLE part (id TEXT PRIMARY KEY, message_id TEXT NOT NULL, session_id TEXT NOT NULL,"
            " time_created INTEGER, time_updated INTEGER, data TEXT NOT NULL);"
            "INSERT INTO session VALUES ('ses_1', NULL, NULL, '/work/app', 'Old', NULL, " +
                std::to_string(static_cast<long long>(dayAgo * 1000)) + ", " +
                std::to_string(static_cast<long long>(dayAgo * 1000)) + ")");
    const std::string warp = WarpAgentListener::defaultDatabase(home);
    execute(warp,
            "CREATE TABLE agent_conversations (id INTEGER PRIMARY KEY AUTOINCREMENT, conversation_id TEXT NOT NULL"
            " UNIQUE, conversation_data TEXT NOT NULL, last_modified_at TEXT NOT NULL, summary TEXT);"
            "CREATE TABLE ai_queries (id INTEGER PRIMARY KEY AUTOINCREMENT, exchange_id TEXT NOT NULL,"
            " conversation_id TEXT NOT NULL, start_ts TEXT NOT NULL, input TEXT NOT NULL, working_directory TEXT,"
            " output_status TEXT NOT NULL, model_id TEXT)");
    const std::string grok = home + "/Library/Application Support/Grok Bot/sand-client-persistence";
    // "sand.client.slice.account.acct.roster.last-roster" in Base32.
    writeFile(grok + "/ONQW4ZBOMNWGSZLOOQXHG3DJMNSS4YLDMNXXK3TUFZQWGY3UFZZG643UMVZC43DBON2C24TPON2GK4Q.blob",
              R"({"key":"roster","value":{"rows":[]}})");
    for (const auto& file : {openCode, warp}) written.push_back(file);

    // One session waiting for the user, its transcript recent.
    awaited = home + "/.claude/projects/-work-app/waiting.jsonl";
    writeFile(awaited,
              claudeLine("waiting", "user", now - 60, "u1", R"({"role":"user","content":"Plan the release"})") +
                  claudeLine("waiting", "assistant", now - 59, "a1",
                             R"({"role":"assistant","content":[{"type":"tool_use","id":"toolu_1",)"
                             R"("name":"AskUserQuestion","input":{}}],"stop_reason":"tool_use"})"));
    setAge(awaited, 30);

    for (const auto& file : written) setAge(file, 86400);
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      if (entry.is_directory()) setAge(entry.path().string(), 86400);
    }
  }
  ~QuietHome() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A line that keeps the session waiting and gives one activity (a new title).
  void appendTitle() {
    ++appended;
    writeFile(awaited, R"({"type":"custom-title","sessionId":"waiting","customTitle":"Release plan )" +
                           std::to_string(appended) + "\"}\n");
  }

  AgentListeners::Configuration configuration() const {
    // The macOS places, where Warp and Grok Bot are written above.
    return AgentListeners::defaults({}, home, platform::HostSystem::macOS);  // the default 1 s poll interval and 6 h window
  }
  AgentListeners::Surroundings surroundings() const {
    return AgentListeners::Surroundings{home, root + "/fs", platform::wallClockNow};
  }
};

QuietHome& quietHome() {
  static QuietHome home;
  return home;
}

double idleSeconds() {
  const char* configured = std::getenv("VESSAMIRE_BENCH_IDLE_SECONDS");
  const double seconds = configured ? std::atof(configured) : 0;
  return seconds > 0 ? seconds : 10;
}

void IdleCPU(benchmark::State& state) {
  auto& home = quietHome();
  for (auto _ : state) {
    AgentListeners::ActivityStream stream(home.configuration(), home.surroundings());
    const auto first = stream.next(30);  // the waiting session: the first pass is done
    if (!first) state.SkipWithError("no first batch");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past the first pass's settling
    const double cpuBefore = processCPUSeconds();
    const auto start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds()));
    const double cpu = processCPUSeconds() - cpuBefore;
    const double wall = secondsSince(start);
    state.counters["cpu_fraction_of_core"] = cpu / wall;
    state.counters["cpu_ms_per_second"] = cpu / wall * 1000;
    state.counters["measured_seconds"] = wall;
    stream.cancel();
  }
  state.counters["transcripts"] = transcriptCount;
}
BENCHMARK(IdleCPU)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void WakeLatency(benchmark::State& state) {
  auto& home = quietHome();
  std::vector<double> latencies;
  for (auto _ : state) {
    AgentListeners::ActivityStream stream(home.configuration(), home.surroundings());
    if (!stream.next(30)) state.SkipWithError("no first batch");
    for (int append = 0; append < 15; ++append) {
      // Between appends the loop goes back to sleep; the pauses fall at
      // different points of its one-second poll interval.
      std::this_thread::sleep_for(std::chrono::milliseconds(300 + 137 * append % 500));
      home.appendTitle();
      const auto start = SteadyClock::now();
      const auto batch = stream.next(30);
      if (!batch) {
        state.SkipWithError("no batch after an append");
        break;
      }
      latencies.push_back(secondsSince(start) * 1000);
    }
    stream.cancel();
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["fastest_ms"] = latencies.front();
    state.counters["slowest_ms"] = latencies.back();
    state.counters["appends"] = static_cast<double>(latencies.size());
  }
}
BENCHMARK(WakeLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void IdlePass(benchmark::State& state) {
  auto& home = quietHome();
  AgentListeners::ListeningLoop loop(home.configuration(), home.surroundings());
  loop.pass();  // the first pass lists every folder
  std::size_t activities = 0;
  for (auto _ : state) activities += loop.pass().size();
  state.counters["activities"] = static_cast<double>(activities);
}
BENCHMARK(IdlePass)->Unit(benchmark::kMillisecond);

}  // namespace loopBenchmark
}  // namespace
