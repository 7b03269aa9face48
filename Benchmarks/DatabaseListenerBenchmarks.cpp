// The database listeners' two costs: a poll whose files did not change
// (two status calls, no SQL) and a first read that attaches to many sessions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "Listeners/OpenCodeListener.h"
#include "Listeners/WarpAgentListener.h"
#include "Platform/Clock.h"

namespace {
namespace databaseListenerBenchmarks {

using namespace vessamire;

// Fills SQLite files in a temporary directory with made-up sessions and times how the OpenCode and
// Warp listeners poll them. Scratch owns that directory for one benchmark: it creates it under a
// random name and removes it when it goes out of scope, ignoring errors because a destructor must
// not throw. It is declared before the listener, so the listener is destroyed first and the files
// go last. The first-read benchmark makes a new listener every round, while the unchanged-poll
// ones keep a single listener and do its first poll before timing starts.
struct Scratch {
  std::filesystem::path directory;
  Scratch() {
    directory = std::filesystem::temp_directory_path() /
                ("vessamire-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

// Runs the whole script in one call, since sqlite3_exec accepts many statements separated by
// semicolons, then sets the file's modification time back.
void build(const std::string& path, const std::string& sql) {
  sqlite3* handle = nullptr;
  sqlite3_open(path.c_str(), &handle);
  sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
  // The file is finished and closed before its time is changed; a later write would bring the
  // modification time up to the present again.
  sqlite3_close(handle);
  // Old enough that the listener trusts an unchanged status.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
}

// Writes one database with the given number of sessions, each with five messages and one tool part
// per message: 200 sessions give 1000 messages and 1000 parts. Returns the path for the listener
// to open.
std::string openCodeDatabase(const std::filesystem::path& directory, int sessions) {
  // The tables take whole milliseconds since the Unix epoch, hence the factor of 1000 and the
  // integer cast.
  const auto now = static_cast<long long>(TimeBase::toUnixSeconds(platform::wallClockNow()) * 1000);
  std::string sql =
      "CREATE TABLE session (id TEXT PRIMARY KEY, parent_id TEXT, directory TEXT, title TEXT, time_created INTEGER,"
      " time_updated INTEGER);"
      "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT, time_updated INTEGER, data TEXT);"
      "CREATE TABLE part (id TEXT PRIMARY KEY, message_id TEXT, session_id TEXT, time_created INTEGER, data TEXT);"
      "BEGIN;";
  for (int s = 0; s < sessions; ++s) {
    std::string id = "ses_";
    // Starting at 100000 keeps the number six digits wide, so ids sort as text in the order they
    // were made: ses_100009 comes before ses_100010.
    id += std::to_string(100000 + s);
    // Each session is one millisecond older than the one before, so no two share an update time.
    // Its messages and parts reuse the same value.
    const std::string time = std::to_string(now - s);
    sql += "INSERT INTO session VALUES ('" + id + "', NULL, '/w', 'Title', " + time + ", " + time + ");";
    for (int m = 0; m < 5; ++m) {
      std::string message = "msg_";
      message += std::to_string(100000 + s);
      message += '_';
      message += std::to_string(m);
      sql += "INSERT INTO message VALUES ('" + message + "', '" + id + "', " + time +
             ", '{\"role\":\"assistant\",\"finish\":\"stop\",\"time\":{\"completed\":" + time + "}}');";
      sql += "INSERT INTO part VALUES ('prt_" + message + "', '" + message + "', '" + id + "', " + time +
             ", '{\"type\":\"tool\",\"tool\":\"bash\",\"state\":{\"status\":\"completed\",\"input\":{\"command\":"
             "\"git status && git push\"},\"time\":{\"start\":" + time + ",\"end\":" + time + "}}}');";
    }
  }
  // Closes the transaction opened at the end of the schema text. Without the pair, SQLite would
  // commit every insert on its own, which makes the setup far slower.
  sql += "COMMIT;";
  const auto path = (directory / "opencode.db").string();
  build(path, sql);
  return path;
}

void OpenCodeFirstRead(benchmark::State& state) {
  Scratch scratch;
  const auto path = openCodeDatabase(scratch.directory, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Built inside the loop because a listener that has polled already would not be doing a first
    // read; its construction is therefore timed too.
    OpenCodeListener listener(path, 86400, ToolCatalog::standard());
    benchmark::DoNotOptimize(listener.poll(platform::wallClockNow()));
  }
}
BENCHMARK(OpenCodeFirstRead)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

void OpenCodeUnchangedPoll(benchmark::State& state) {
  Scratch scratch;
  const auto path = openCodeDatabase(scratch.directory, 200);
  // One listener lives through the run. Its first poll, before the loop, takes in the sessions, so
  // the timed polls meet a file that hasn't changed since.
  OpenCodeListener listener(path, 86400, ToolCatalog::standard());
  (void)listener.poll(platform::wallClockNow());
  for (auto _ : state) benchmark::DoNotOptimize(listener.poll(platform::wallClockNow()));
}
BENCHMARK(OpenCodeUnchangedPoll);

void WarpUnchangedPoll(benchmark::State& state) {
  Scratch scratch;
  const auto path = (scratch.directory / "warp.sqlite").string();
  std::string sql =
      "CREATE TABLE agent_conversations (conversation_id TEXT, conversation_data TEXT, last_modified_at TEXT, summary TEXT);"
      "CREATE TABLE ai_queries (id INTEGER PRIMARY KEY, exchange_id TEXT, conversation_id TEXT, start_ts TEXT,"
      " input TEXT, working_directory TEXT, output_status TEXT); BEGIN;";
  // The listener's own formatter writes the stamp, so the text in the tables keeps the format that
  // class uses. All 200 conversations share it.
  const auto stamp = WarpAgentListener::text(platform::wallClockNow() - 30);
  for (int c = 0; c < 200; ++c) {
    std::string id = "c";
    id += std::to_string(c);
    sql += "INSERT INTO agent_conversations VALUES ('" + id + "', '{}', '" + stamp + "', '{\"title\":\"T\"}');";
    // The id column is left out, and SQLite numbers the rows itself because it is an INTEGER
    // PRIMARY KEY.
    sql += "INSERT INTO ai_queries (exchange_id, conversation_id, start_ts, input, output_status) VALUES ('e" + id +
           "', '" + id + "', '" + stamp + "', '[{\"Query\":{\"text\":\"go\"}}]', 'Success');";
  }
  sql += "COMMIT;";
  build(path, sql);
  WarpAgentListener listener(path, 86400);
  (void)listener.poll(platform::wallClockNow());
  for (auto _ : state) benchmark::DoNotOptimize(listener.poll(platform::wallClockNow()));
}
BENCHMARK(WarpUnchangedPoll);

}  // namespace databaseListenerBenchmarks
}  // namespace
