// Stand-ins for the agents in the tests that run the built lumbra-watch
// beside agent processes: a shell under an agent's program name working in
// its project's folder (holding a file open, as `codex exec` holds its
// rollout, where asked), sessions' files written as the agents write them,
// and what the room and the JSON lines say of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Awareness/RoomSnapshotFile.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Platform/Clock.h"
#include "Platform/UUID.h"
#include "SpawnedProcess.h"
#include "WatchProgram.h"

namespace vessamire::testing {

// Writes a session's first lines as the agent does, working in `folder`.
using SessionWriter = std::function<void(const WatchHome&, const std::string& id, const std::string& folder)>;

struct AgentCase {
  const char* name;
  const char* program;      // the agent's own program name
  const char* displayName;  // as lumbra-mcp names it
  std::string sessionID;    // as the watch names the session
  SessionWriter write;
};

inline void PrintTo(const AgentCase& c, std::ostream* out) { *out << c.name; }

inline std::string today() { return testing::isoStampNow().substr(0, 10); }

inline const AgentCase codex{"Codex", "codex", "Codex", "codex:019b0c1d-2e3f-7a4b-8c5d-6e7f8a9b0c1d",
                      [](const WatchHome& home, const std::string& id, const std::string& folder) {
                        const std::string date = today();
                        const std::string day = date.substr(0, 4) + "/" + date.substr(5, 2) + "/" + date.substr(8, 2);
                        const Json meta = {{"timestamp", testing::isoStampNow()},
                                           {"type", "session_meta"},
                                           {"payload", {{"id", id}, {"cwd", folder}}}};
                        home.dir.append("home/.codex/sessions/" + day + "/rollout-" + date + "T00-00-00-" + id +
                                            ".jsonl",
                                        json::write(meta) + "\n");
                      }};

inline const AgentCase pi{"Pi", "pi", "Pi", "pi:7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d",
                   [](const WatchHome& home, const std::string& id, const std::string& folder) {
                     const Json header = {{"type", "session"},
                                          {"version", 3},
                                          {"id", id},
                                          {"timestamp", testing::isoStampNow()},
                                          {"cwd", folder}};
                     home.dir.append("home/.pi/agent/sessions/--shop--/" + id + ".jsonl", json::write(header) + "\n");
                   }};

// A project's folder in the test's home, made.
inline std::string projectIn(const WatchHome& home, const std::string& name) {
  const std::string folder = home.dir / name;
  std::filesystem::create_directories(folder);
  return folder;
}

// Waits `seconds` while the watch runs: what a test checks over a stretch
// of quiet (that a session is not ended meanwhile) needs the stretch.
inline void quietFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The agent's own session id: the watch's id without the agent's prefix.
inline std::string nativeID(const std::string& sessionID) { return sessionID.substr(sessionID.find(':') + 1); }

// A stand-in agent: a shell under the agent's name that goes to its
// project's folder, says "ready", and once its input ends runs `then`;
// `arguments` follow on its command line, as the agent's own would. With
// `HOLDS` among `environment`, it holds that file open for as long as it
// runs, as `codex exec` holds its rollout (and `HOLDS_TOO` a second one,
// as Codex's background server holds the rollouts of several windows).
struct StandInAgent {
  StandInAgent(const WatchHome& home, const AgentCase& c, const std::string& project, const std::string& then,
               const std::map<std::string, std::string>& environment = {},
               const std::vector<std::string>& arguments = {})
      : program(home.dir / ("agent/" + std::string(c.program))) {
    // One program a kind: a copy that runs cannot be written again.
    if (!std::filesystem::exists(program)) testing::copyExecutable("/bin/sh", program);
    auto values = environment;
    values["PROJECT"] = project;
    testing::SpawnedProcess::Options options;
    options.environment = home.environment(values);
    std::vector<std::string> argv = {
        c.program, "-c",
        R"(cd "$PROJECT"; if [ -n "$HOLDS" ]; then mkdir -p "${HOLDS%/*}"; exec 3>>"$HOLDS"; fi; )"
        R"(if [ -n "$HOLDS_TOO" ]; then mkdir -p "${HOLDS_TOO%/*}"; exec 4>>"$HOLDS_TOO"; fi; echo ready; read _; )" +
            then,
        c.program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process.emplace(program, argv, options);
  }

  std::string program;
  std::optional<testing::SpawnedProcess> process;
};

// Whether the room names `pid` as some guardian's process.
inline bool roomNames(const WatchHome& home, int pid) {
  const auto reading = RoomSnapshotFile::read(home.data, platform::wallClockNow());
  const RoomSnapshot* room = reading.snapshot();
  return room && std::any_of(room->guardians.begin(), room->guardians.end(), [&](const auto& guardian) {
           return guardian.process && guardian.process->pid == pid;
         });
}

// The notice lines about `id` written after its first line with `status`.
inline std::vector<Json> noticesAfter(const std::string& output, const std::string& id, const std::string& status) {
  std::vector<Json> notices;
  bool after = false;
  for (const Json& line : jsonLines(output)) {
    const std::string kind = line.value("kind", "");
    if (kind == "session" && line.at("session").value("id", "") == id &&
        line.at("session").value("status", "") == status) {
      after = true;
    }
    if (after && kind == "notice" && line.value("sessionID", "") == id) notices.push_back(line);
  }
  return notices;
}

// Codex 0.171's rollout of `codex exec` (lines 1-14, then the process
// exits) and `codex exec resume --last` (lines 15-31) appending to the same
// file, each line written as the agent would write it now in `project`,
// under a session id of this rollout's own: a run whose command line names
// one test's session is no other test's.
class ResumedRollout {
 public:
  static constexpr size_t firstRunEnds = 14;
  static constexpr size_t lineCount = 31;

  ResumedRollout(const WatchHome& home, std::string project)
      : thread(UUID::random().lowercasedText()), sessionID("codex:" + thread), home_(home), project_(std::move(project)) {
    const char* root = std::getenv("VESSAMIRE_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") + "/Tests/Host/Fixtures/codex-0.171-exec-resumed.jsonl");
    for (std::string line; std::getline(file, line);) lines_.push_back(line);
    EXPECT_EQ(lines_.size(), lineCount) << "the fixture is missing";
    lines_.resize(lineCount);
  }

  // Where Codex keeps it.
  std::string path() const {
    const std::string date = today();
    return home_.dir / ("home/.codex/sessions/" + date.substr(0, 4) + "/" + date.substr(5, 2) + "/" +
                        date.substr(8, 2) + "/rollout-" + date + "T00-00-00-" + thread + ".jsonl");
  }

  // Lines `from` to `to` (numbered from 1), stamped `at` (now when none).
  void write(size_t from, size_t to, std::optional<Time> at = std::nullopt) const {
    std::string text;
    for (size_t number = from; number <= to; ++number) {
      std::string line = replaced(replaced(lines_[number - 1], fixtureFolder, project_), fixtureThread, thread);
      line = testing::stamped(std::move(line), at ? internetDateTimeText(*at) : testing::isoStampNow());
      text += line + "\n";
    }
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    std::ofstream(path(), std::ios::app | std::ios::binary) << text;
  }

  const std::string thread;     // Codex's own id of the session
  const std::string sessionID;  // as the watch names it

 private:
  static inline const std::string fixtureFolder = "/home/u/project/work";
  static inline const std::string fixtureThread = "01a271a9-7dea-7221-8297-c3ffe2a746c9";
  const WatchHome& home_;
  std::string project_;
  std::vector<std::string> lines_;
};

// The statuses the watch has shown the session in, in order, each once.
inline std::vector<std::string> shownStatuses(const std::string& output, const std::string& id) {
  auto statuses = statusesOf(sessionLines(jsonLines(testing::wholeLines(output)), id));
  statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
  return statuses;
}

}  // namespace vessamire::testing
