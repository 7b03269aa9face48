/*
 * Builds the files and database rows that the listeners read, at the places their default
 * configuration names. Builders and configuration both start from `home_`, so a listener looks
 * where a builder has written. Fixture times are seconds added to `baseUnixSeconds_`, which the
 * constructor fixes once, so ISO text and millisecond stamps of different agents can be compared.
 * The transcript builders append one JSON line per call, so a test makes its calls in the order
 * the transcript should have.
 */
#include "AgentHome.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "FileSystemFixtures.h"
#include "Foundation/JsonCoding.h"
#include "Listeners/OpenCodeListener.h"
#include "Listeners/WarpAgentListener.h"
#include "Platform/Clock.h"
#include "WritableDatabase.h"

namespace vessamire::testing {

namespace fs = std::filesystem;

// `home_` is built from `tree_`, so `tree_` must stay declared before it in the class. The base is
// a whole second: made at 1000000.7, the home gets base 999400, and `at(10)` is 999410.
AgentHome::AgentHome()
    : home_(tree_ / "home"),
      baseUnixSeconds_(std::floor(TimeBase::toUnixSeconds(platform::wallClockNow())) - 600) {
  fs::create_directories(home_);
  // The directory that the Cursor project folder `work-app` in `cursorPrompt` stands for.
  fs::create_directories(filesystemRoot() + "/work/app");
}

// The environment passed is empty, so variables such as CODEX_HOME on the machine running the
// tests cannot move a place out of this home.
AgentListeners::Configuration AgentHome::configuration(double pollInterval) const {
  // The macOS places: every agent, Grok Bot too, has one there.
  auto configuration = AgentListeners::defaults({}, home_, platform::HostSystem::macOS);
  configuration.pollInterval = pollInterval;
  return configuration;
}

// An empty `wallClock` tests as false, and the platform's clock takes its place.
AgentListeners::Surroundings AgentHome::surroundings(std::function<Time()> wallClock) const {
  return AgentListeners::Surroundings{home_, filesystemRoot(),
                                      wallClock ? std::move(wallClock) : std::function<Time()>(platform::wallClockNow)};
}

Time AgentHome::at(double seconds) const { return TimeBase::fromUnixSeconds(baseUnixSeconds_ + seconds); }

// Splits the time into a whole second and milliseconds, then the second into date and time of day
// in UTC. With a whole base, `iso(10.25)` is ten seconds after the base and ends in ".250Z".
std::string AgentHome::iso(double seconds) const {
  using namespace std::chrono;
  const double unix = baseUnixSeconds_ + seconds;
  const auto whole = static_cast<long long>(std::floor(unix));
  const auto milliseconds = static_cast<int>(std::lround((unix - static_cast<double>(whole)) * 1000));
  const sys_seconds instant{std::chrono::seconds(whole)};
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  // The text takes 24 characters and its terminator for a four-digit year.
  char text[40];
  // The casts are needed: the chrono calendar types cannot go through a variadic call, and each
  // argument must match its format specifier.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), milliseconds);
  return text;
}

// Session S is written to `S.jsonl`, and its sub-agent x to `S/subagents/agent-x.jsonl`. The
// session and agent inside `line` are not compared with the arguments, so pass the same ones to
// `claudeCodeLine`.
std::string AgentHome::claudeCode(const std::string& session, const Json& line,
                                  const std::optional<std::string>& agent) const {
  const std::string file = agent ? ".claude/projects/p/" + session + "/subagents/agent-" + *agent + ".jsonl"
                                 : ".claude/projects/p/" + session + ".jsonl";
  return tree_.append("home/" + file, json::write(line) + "\n");
}

Json AgentHome::claudeCodeLine(const std::string& type, const std::string& session, double seconds,
                               const std::string& uuid, const Json& message,
                               const std::optional<std::string>& agent) const {
  Json line = {{"type", type},          {"sessionId", session}, {"isSidechain", agent.has_value()},
               {"timestamp", iso(seconds)}, {"uuid", uuid},       {"cwd", "/work/claude"},
               {"message", message}};
  // The key is left out of main-transcript lines rather than written as null.
  if (agent) line["agentId"] = *agent;
  return line;
}

// The date folder is fixed and does not follow the line's timestamp, which comes from `codexLine`.
std::string AgentHome::codex(const std::string& name, const Json& line) const {
  return tree_.append("home/.codex/sessions/2026/12/12/rollout-" + name + ".jsonl", json::write(line) + "\n");
}

Json AgentHome::codexLine(const std::string& type, double seconds, const Json& payload) const {
  return {{"type", type}, {"timestamp", iso(seconds)}, {"payload", payload}};
}

std::string AgentHome::pi(const std::string& name, const Json& line) const {
  return tree_.append("home/.pi/agent/sessions/--work-pi--/" + name + ".jsonl", json::write(line) + "\n");
}

// The line has no time field of its own. The query stands between the user_query tags after a
// fixed preamble, and the conversation's id names both the folder and the file.
std::string AgentHome::cursorPrompt(const std::string& conversation, const std::string& query) const {
  // The project folder spells the working directory's path below the file-system root.
  const Json line = {{"role", "user"},
                     {"message",
                      {{"content",
                        {{{"type", "text"},
                          {"text", "<user_info>\nToday is <timestamp>Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)</timestamp>\n"
                                   "</user_info>\n<user_query>\n" + query + "\n</user_query>"}}}}}}};
  return tree_.append("home/.cursor/projects/work-app/agent-transcripts/" + conversation + "/" + conversation + ".jsonl",
                      json::write(line) + "\n");
}

// The account in the file name is the same at each call, so a second call addresses the same
// roster file.
std::string AgentHome::grokBotRoster(const std::string& agent, const std::string& name, double seconds) const {
  const auto milliseconds = static_cast<int64_t>(std::llround((baseUnixSeconds_ + seconds) * 1000));
  return tree_.write("home/Library/Application Support/Grok Bot/sand-client-persistence/" +
                         grokbot::rosterFileName("acct"),
                     grokbot::rosterJSON({{agent, name, milliseconds}}));
}

// Can be called for several sessions in one home, since the tables are created only if absent. The
// message and part ids derive from `session`, so a repeated session would violate the primary
// keys.
void AgentHome::openCodeSession(const std::string& session, const std::string& directory, double seconds,
                                const std::string& prompt) {
  const std::string path = OpenCodeListener::defaultDatabase({}, home_);
  // SQLite creates a missing database file but not the folder around it.
  fs::create_directories(fs::path(path).parent_path());
  const std::string ms = std::to_string(std::llround((baseUnixSeconds_ + seconds) * 1000));
  WritableDatabase database(path, JournalMode::rollback);
  database.exec(
      "CREATE TABLE IF NOT EXISTS session (id TEXT PRIMARY KEY, project_id TEXT, parent_id TEXT,"
      " directory TEXT NOT NULL, title TEXT NOT NULL, version TEXT, time_created INTEGER NOT NULL,"
      " time_updated INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS message (id TEXT PRIMARY KEY, session_id TEXT NOT NULL, time_created INTEGER,"
      " time_updated INTEGER, data TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS part (id TEXT PRIMARY KEY, message_id TEXT NOT NULL, session_id TEXT NOT NULL,"
      " time_created INTEGER, time_updated INTEGER, data TEXT NOT NULL)");
  // The prompt is encoded as JSON first and quoted for SQL afterwards, because the `data` column
  // holds JSON text.
  const Json text = {{"type", "text"}, {"text", prompt}};
  // The message and part inserts name no columns, so their values must keep the order of the
  // CREATE TABLE statements above. The session's project, parent and version stay NULL.
  database.exec("INSERT INTO session (id, directory, title, time_created, time_updated) VALUES (" + quoted(session) +
                ", " + quoted(directory) + ", " + quoted("New session - x") + ", " + ms + ", " + ms + ");" +
                "INSERT INTO message VALUES (" + quoted("msg_" + session) + ", " + quoted(session) + ", " + ms + ", " +
                ms + ", " + quoted(R"({"role":"user"})") + ");" + "INSERT INTO part VALUES (" +
                quoted("prt_" + session) + ", " + quoted("msg_" + session) + ", " + quoted(session) + ", " + ms +
                ", " + ms + ", " + quoted(text.dump()) + ")");
}

std::string AgentHome::warpDatabase() const { return WarpAgentListener::defaultDatabase(home_); }

void AgentHome::warpConversation(const std::string& conversation, double seconds, const std::string& prompt,
                                 const std::string& relative) {
  // `this->` is needed because the local variable hides the method `path`.
  const std::string path = relative.empty() ? warpDatabase() : this->path(relative);
  writeWarpConversation(path, conversation, WarpAgentListener::text(at(seconds)) + ".250000", "Warp " + conversation,
                        prompt, "'Success'");
}

// The age counts back from the platform's clock, not from the fixtures' base or a clock given to
// `surroundings`.
void AgentHome::settle(const std::string& file, double age) const {
  setModificationTime(file, std::floor(TimeBase::toUnixSeconds(platform::wallClockNow())) - age);
}

// Claude Code, Claude Code, Codex, Claude Code gives three runs. An activity whose session id
// yields no agent is skipped and does not end the current run.
std::vector<AgentKind> agentRuns(const std::vector<AgentActivity>& activities) {
  std::vector<AgentKind> runs;
  for (const auto& activity : activities) {
    const auto agent = agentOfID(activity.sessionID);
    if (agent && (runs.empty() || runs.back() != *agent)) runs.push_back(*agent);
  }
  return runs;
}

std::vector<std::string> names(const std::vector<AgentActivity>& activities) {
  std::vector<std::string> out;
  for (const auto& activity : activities) out.push_back(activity.id + " " + std::string(eventName(activity.event)));
  return out;
}

}  // namespace vessamire::testing
